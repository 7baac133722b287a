#!/usr/bin/env bash
# Makes a storage folder for the windowed game as a returning player left it: the shipped database
# with the start screen done and the animated background off (batterysave), and ENTRIES messages
# already passed in the heroine's chat (her messages, player answers and status lines over the last
# days, so day separators appear too). The game replays them as its history when it starts.
#   bench/game/make-data.sh DATA_DIR [ENTRIES] [BUILD_DIR]
set -euo pipefail
data="$1"
entries="${2:-0}"
build="${3:-$(dirname "$0")/../../build}"
case "$entries" in '' | *[!0-9]*) echo "make-data.sh: ENTRIES must be a number" >&2; exit 2 ;; esac
key=$(sed -n 's/.*"db_key"[[:space:]]*:[[:space:]]*"\([^"]*\)".*/\1/p' "$build/app/config/velna.json")
mkdir -p "$data/assets/db"
cp "$build/app/assets/db/VelnaDB.db" "$data/assets/db/VelnaDB.db"
# Entry i is a player answer every fourth time, a status line every 97th, else a message of the
# heroine; each shows the text of a story node of its kind (taken from that node's payload). They
# are ten minutes apart and end an hour ago. Passed nodes of the active chat are what the replay shows.
sqlcipher "$data/assets/db/VelnaDB.db" >/dev/null <<SQL
PRAGMA key = '$key';
UPDATE settings SET app_init = 1, batterysave = 1;
CREATE TEMP TABLE texts_of (type TEXT, text_id TEXT);
INSERT INTO texts_of SELECT type, substr(rest, 1, instr(rest, '"') - 1) FROM
  (SELECT type, substr(payload, instr(payload, '"text_id":"') + 11) AS rest FROM nodes
   WHERE type IN ('text', 'textuser', 'textstatus') AND instr(payload, '"text_id":"') > 0 ORDER BY id);
CREATE TEMP TABLE v AS SELECT text_id FROM texts_of WHERE type = 'text';
CREATE TEMP TABLE u AS SELECT text_id FROM texts_of WHERE type = 'textuser';
CREATE TEMP TABLE s AS SELECT text_id FROM texts_of WHERE type = 'textstatus';
WITH RECURSIVE n(i) AS (SELECT 0 WHERE $entries > 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < $entries),
  e(i, type) AS (SELECT i, CASE WHEN i % 4 = 3 THEN 'textuser' WHEN i % 97 = 0 THEN 'textstatus' ELSE 'text' END FROM n)
INSERT INTO nodes (chapter_id, type, payload, status, sort, date_start, date_delay, read, chat_type_id, modified)
SELECT 1, type,
  '{"type":"' || type || '","text_id":"' ||
    CASE type WHEN 'textuser' THEN (SELECT text_id FROM u WHERE rowid = 1 + i % (SELECT count(*) FROM u))
              WHEN 'textstatus' THEN (SELECT text_id FROM s WHERE rowid = 1 + i % (SELECT count(*) FROM s))
              ELSE (SELECT text_id FROM v WHERE rowid = 1 + i % (SELECT count(*) FROM v)) END || '","children":[]}',
  'finished', 0, (CAST(strftime('%s', 'now') AS INTEGER) - 3600 - ($entries - i) * 600) * 1000, 0, 1, 1,
  datetime('now')
FROM e;
SQL
