#!/usr/bin/env bash
# Builds one content update from the story sources: the released story (content/story) with the
# update's own files added (UPDATE_SRC/story/) and its joins applied (UPDATE_SRC/join.sed, a sed
# script run over every story file) is the new story; velna-story compares the two and writes the
# update folder, and also compiles the new story into a database for the simulated runs.
#
# usage: build-update.sh VELNA_STORY RELEASED_STORY UPDATE_SRC CONFIG ASSETS OUT_DIR [velna-story update options]
# Writes OUT_DIR/VERSION (the update folder, named as velna-server publishes it), and beside it
# OUT_DIR/VERSION.story (the new story's sources) and OUT_DIR/VERSION.db (its database).
set -euo pipefail
velna_story=$1 released=$2 update_src=$3 config=$4 assets=$5 out=$6
shift 6

version=$(sed -n 's/^version=//p' "$update_src/update.conf")
datetime=$(sed -n 's/^datetime=//p' "$update_src/update.conf")
[ -n "$version" ] || { echo "build-update: $update_src/update.conf names no version" >&2; exit 1; }

rm -rf "$out/story.new" "$out/$version"
mkdir -p "$out"
cp -r "$released" "$out/story.new"
# The update's files are new files: one that would replace a released file is a mistake.
(cd "$update_src/story" && find . -type f -name '*.story') | while read -r f; do
  if [ -e "$out/story.new/$f" ]; then
    echo "build-update: $update_src/story/$f would replace a released story file" >&2
    exit 1
  fi
  mkdir -p "$(dirname "$out/story.new/$f")"
  cp "$update_src/story/$f" "$out/story.new/$f"
done
if [ -f "$update_src/join.sed" ]; then
  find "$out/story.new" -type f -name '*.story' -exec sed -i -f "$update_src/join.sed" {} +
fi

"$velna_story" update --old "$released" --new "$out/story.new" --version "$version" \
  --out "$out/$version" --assets "$assets" ${datetime:+--datetime "$datetime"} "$@"
"$velna_story" build --source "$out/story.new" --config "$config" --out "$out/$version.db" \
  --assets "$assets" ${datetime:+--modified "$datetime"}

rm -rf "$out/$version.story"
mv "$out/story.new" "$out/$version.story"
