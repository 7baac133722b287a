#!/usr/bin/env bash
# The cost of the integrity check the game runs when it opens its database: on the shipped database
# and on a returning player's with a long history (make-data.sh).
#   bench/db/open-check.sh [BUILD_DIR] [RUNS] [ENTRIES]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../../build}"
runs="${2:-15}"
entries="${3:-10000}"
key=$(sed -n 's/.*"db_key"[[:space:]]*:[[:space:]]*"\([^"]*\)".*/\1/p' "$build/app/config/velna.json")
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cp "$build/app/assets/db/VelnaDB.db" "$scratch/shipped.db"
"$here/../game/make-data.sh" "$scratch/history" "$entries" "$build"
mv "$scratch/history/assets/db/VelnaDB.db" "$scratch/history-$entries.db"
# The first run reads the file from disk; the medians are of warm runs, as a start after the last.
"$build/bin/bench_db_open_check" "$scratch/shipped.db" "$key" "$runs"
"$build/bin/bench_db_open_check" "$scratch/history-$entries.db" "$key" "$runs"
