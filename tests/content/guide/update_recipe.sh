#!/usr/bin/env bash
# The writers' guide's recipe for a content update, run word for word: every shell block that
# docs/CONTENT.md marks with <!-- recipe --> is taken out of the guide and run, in order, in a scratch
# folder that holds a copy of the repository's story and the built tools (as build/). The recipe adds
# a chapter, checks it, builds the update, publishes it, serves it on a free loopback port and plays on
# through the driver in a game that waits at an ending, until the new chapter's first message shows.
# A command of the guide that fails, or a message that never shows, fails this test.
#
# usage: update_recipe.sh SOURCE_DIR BUILD_DIR
set -euo pipefail

src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/velna-recipe.XXXXXX")
cleanup() {
    # Only what this script started: the recipe's server runs as one of its jobs.
    local jobs_left
    jobs_left=$(jobs -p)
    if [ -n "$jobs_left" ]; then kill $jobs_left 2>/dev/null || true; fi
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/content"
cp -r "$src/content/story" "$work/content/story"
mkdir -p "$work/scripts"
cp -r "$src/scripts/dev" "$work/scripts/dev"
ln -s "$build" "$work/build"

# The recipe's blocks, in the order the guide gives them.
awk '
    /^<!-- recipe -->$/ { armed = 1; next }
    armed && /^```sh$/ { inside = 1; armed = 0; next }
    inside && /^```$/ { inside = 0; next }
    inside { print }
    { armed = 0 }
' "$src/docs/CONTENT.md" > "$work/recipe.sh"
blocks=$(grep -c '^<!-- recipe -->$' "$src/docs/CONTENT.md" || true)
if [ "$blocks" -lt 5 ] || [ ! -s "$work/recipe.sh" ]; then
    echo "the guide holds no recipe (found $blocks blocks)" >&2
    exit 1
fi

# A played game that waits at the ending "Der erste Zug": a fresh start through the driver (the player
# types a name), then the storage folder is moved on to that ending, as if the player had read the
# whole story there. Its chapter end is the last node reached and stays open.
export PLAYED="$work/played"
printf '%s\n' '{"cmd":"tap","name":"start","wait_ms":5000}' '{"cmd":"advance","ms":60000}' \
    '{"cmd":"type","text":"Kim"}' '{"cmd":"advance","ms":10000}' '{"cmd":"quit"}' |
    LC_ALL=en_GB.UTF-8 "$build/bin/velna" --driver --recorder --offline --data-dir "$PLAYED" > "$work/first.log"
key=$(sed -n 's/^ *"db_key": *"\([^"]*\)".*/\1/p' "$build/app/config/velna.json")
sqlcipher "$PLAYED/assets/db/VelnaDB.db" > /dev/null <<SQL
PRAGMA key = '$key';
UPDATE nodes SET status = 'finished' WHERE status IN ('open', 'waiting');
UPDATE nodes SET status = 'open', chat_type_id = 1, sort = (SELECT node_sort + 1 FROM settings),
    date_start = CAST(strftime('%s', 'now') AS INTEGER) * 1000 WHERE id = 2590;
UPDATE settings SET node_sort = node_sort + 1;
SQL

cd "$work"
echo "running the guide's recipe in $work:"
sed 's/^/  | /' recipe.sh
# shellcheck disable=SC1091
source ./recipe.sh
echo "the guide's recipe ran to the new chapter's first message"
