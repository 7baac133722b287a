#!/usr/bin/env bash
# Chapter 4 reaches a player through the real update path: a game that waits at one of chapter 3's
# endings, the content update the build made from content/updates (build/updates/7, signed), published
# in a scratch data folder of the reference server on a free loopback port, and the game played on
# through the driver, without a restart, until chapter 4's messages show.
#
# usage: chapter4_update.sh BUILD_DIR ENDING_NODE LANGUAGE FIRST_MESSAGE LATER_MESSAGE
set -euo pipefail

build=$(cd "$1" && pwd)
ending=$2 language=$3 first=$4 later=$5
work=$(mktemp -d "${TMPDIR:-/tmp}/velna-chapter4.XXXXXX")
server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
    [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

case "$language" in
    de) locale=de_DE.UTF-8 ;;
    *) locale=en_GB.UTF-8 ;;
esac

# A played game waiting at the ending: a fresh start through the driver (the player types a name),
# then the storage folder is moved on to that ending, as if the player had read chapters 1 to 3.
played="$work/played"
printf '%s\n' '{"cmd":"tap","name":"start","wait_ms":5000}' '{"cmd":"advance","ms":60000}' \
    '{"cmd":"type","text":"Kim"}' '{"cmd":"advance","ms":10000}' '{"cmd":"quit"}' |
    LC_ALL=$locale "$build/bin/velna" --driver --recorder --offline --data-dir "$played" > "$work/first.log"
key=$(sed -n 's/^ *"db_key": *"\([^"]*\)".*/\1/p' "$build/app/config/velna.json")
sqlcipher "$played/assets/db/VelnaDB.db" > /dev/null <<SQL
PRAGMA key = '$key';
UPDATE nodes SET status = 'finished' WHERE status IN ('open', 'waiting');
UPDATE nodes SET status = 'open', chat_type_id = 1, sort = (SELECT node_sort + 1 FROM settings),
    date_start = CAST(strftime('%s', 'now') AS INTEGER) * 1000 WHERE id = $ending;
UPDATE settings SET node_sort = node_sort + 1;
SQL

# The shipped update, published and served as ./scripts/play does.
"$build/bin/velna-server" publish "$build/updates/7" --data "$work/server" > "$work/publish.log"
test -f "$work/server/updates/prod/7/update.json.sig" || { echo "the published update is not signed" >&2; exit 1; }
"$build/bin/velna-server" serve --data "$work/server" --port 0 > "$work/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
    server=$(grep -o 'http://127.0.0.1:[0-9]*' "$work/server.out" || true)
    [ -n "$server" ] && break
    sleep 0.1
done
[ -n "$server" ] || { echo "the server did not start" >&2; cat "$work/server.out" >&2; exit 1; }
sed "s|\"server_url\": \"[^\"]*\"|\"server_url\": \"$server\"|" "$build/app/config/velna.json" > "$work/local.json"

# Ten minutes for the update check, then an hour of the new chapter.
printf '%s\n' '{"cmd":"advance","ms":600000}' '{"cmd":"advance","ms":3600000}' '{"cmd":"quit"}' |
    LC_ALL=$locale "$build/bin/velna" --driver --recorder --config "$work/local.json" --data-dir "$played" \
    > "$work/played.log" 2>&1 || { cat "$work/played.log" >&2; exit 1; }
for message in "$first" "$later"; do
    if ! grep -qF -- "$message" "$work/played.log"; then
        echo "chapter 4 did not show: \"$message\"" >&2
        tail -n 40 "$work/played.log" >&2
        exit 1
    fi
done
echo "ending $ending ($language) went on into chapter 4: \"$first\" … \"$later\""
