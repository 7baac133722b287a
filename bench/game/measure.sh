#!/usr/bin/env bash
# Measures the windowed game as a whole process under the software renderer (off screen): CPU used
# over the first seconds and over a later idle minute, and the peak resident memory. Not a test.
#   bench/game/measure.sh [BUILD_DIR]
set -euo pipefail
build="${1:-$(dirname "$0")/../../build}"
velna="$build/bin/velna"
key=$(sed -n 's/.*"db_key"[[:space:]]*:[[:space:]]*"\([^"]*\)".*/\1/p' "$build/app/config/velna.json")
run() {  # seconds -> "user sys peak_kb"
  local data; data=$(mktemp -d)
  mkdir -p "$data/assets/db"
  cp "$build/app/assets/db/VelnaDB.db" "$data/assets/db/"
  # A returning player with the animated background switched off.
  printf "PRAGMA key = '%s';\nUPDATE settings SET app_init = 1, batterysave = 1;\n" "$key" | sqlcipher "$data/assets/db/VelnaDB.db" >/dev/null
  SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen /usr/bin/time -f "%U %S %M" "$velna" --offline --data-dir "$data" \
    --window 640x1136 --screenshot "$data/shot.png" --after "$(( $1 * 1000 ))" 2>&1 >/dev/null | tail -n 1
  rm -rf "$data"
}
read -r u1 s1 m1 < <(run 30)
read -r u2 s2 m2 < <(run 90)
awk -v u1="$u1" -v s1="$s1" -v u2="$u2" -v s2="$s2" 'BEGIN {
  printf "first 30 s:            %.1f s CPU\n", u1 + s1
  printf "from 30 s to 90 s:     %.1f %% of one core\n", (u2 + s2 - u1 - s1) * 100 / 60 }'
echo "peak resident memory:  $(( m2 / 1024 )) MiB"
