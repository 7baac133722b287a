#!/usr/bin/env bash
# Measures the windowed game as a whole process under the software renderer (off screen): CPU used
# over the first seconds and over a later idle minute, and the peak resident memory. The player is a
# returning one (start screen done, animated background off) whose chat waits at the name input with
# its caret blinking and the music playing. Not a test.
#   bench/game/measure.sh [BUILD_DIR]
# Targets: idle <= 1 % of one core; peak resident memory <= 200 MB.
#
# The dummy audio driver throws the sound away, so the game does not decode or mix for it; the last
# run therefore plays into SDL's disk driver (written to /dev/null), which decodes and mixes as a
# sound card would, for the memory a player's machine sees.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
velna="$build/bin/velna"
run() {  # seconds audio-driver -> "user sys peak_kb"
  local data; data=$(mktemp -d)
  "$here/make-data.sh" "$data" 0 "$build"
  SDL_AUDIODRIVER="$2" SDL_DISKAUDIOFILE=/dev/null SDL_VIDEODRIVER=offscreen /usr/bin/time -f "%U %S %M" \
    "$velna" --offline --data-dir "$data" --window 640x1136 --screenshot "$data/shot.png" \
    --after "$(( $1 * 1000 ))" 2>&1 >/dev/null | tail -n 1
  rm -rf "$data"
}
read -r u1 s1 m1 < <(run 30 dummy)
read -r u2 s2 m2 < <(run 90 dummy)
read -r u3 s3 m3 < <(run 20 disk)
echo "windowed game, off screen, llvmpipe, $(nproc) cores:"
awk -v u1="$u1" -v s1="$s1" -v u2="$u2" -v s2="$s2" 'BEGIN {
  printf "  first 30 s:                     %.1f s CPU\n", u1 + s1
  printf "  idle from 30 s to 90 s:         %.2f %% of one core (target <= 1 %%)\n", (u2 + s2 - u1 - s1) * 100 / 60 }'
echo "  peak resident memory (dummy):   $(( m2 / 1024 )) MiB ($(( m2 * 1024 / 1000000 )) MB)"
echo "  peak resident memory (mixing):  $(( m3 / 1024 )) MiB ($(( m3 * 1024 / 1000000 )) MB) (target <= 200 MB)"
