#!/usr/bin/env bash
# Cold start of the windowed game as a whole process, off screen under the software renderer with
# the dummy audio driver: from exec to the end of a run with --exit-when-ready (which ends after the
# first frame that shows the chat ready, its history replayed), for a returning player with an empty
# history and with ENTRIES passed messages. Each run starts from a fresh copy of its storage folder.
# Prints the median wall time of RUNS runs and the in-process figure ("ready after"). Not a test.
#   bench/game/cold-start.sh [BUILD_DIR] [RUNS] [ENTRIES]
# Target: <= 400 ms with 2 000 entries, and within 1.5x of the empty history.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
runs="${2:-7}"
entries="${3:-2000}"
velna="$build/bin/velna"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

measure() {  # entries -> "wall_ms ready_ms" medians
  "$here/make-data.sh" "$work/template" "$1" "$build"
  : >"$work/wall"; : >"$work/ready"
  for _ in $(seq "$runs"); do
    rm -rf "$work/run"; cp -r "$work/template" "$work/run"
    local t0 t1 out
    t0=$(date +%s%N)
    out=$(SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen "$velna" --offline --data-dir "$work/run" \
      --window 640x1136 --exit-when-ready 2>/dev/null)
    t1=$(date +%s%N)
    echo $(( (t1 - t0) / 1000000 )) >>"$work/wall"
    sed -n 's/^ready after \([0-9]*\) ms$/\1/p' <<<"$out" >>"$work/ready"
  done
  rm -rf "$work/template"
  echo "$(median <"$work/wall") $(median <"$work/ready")"
}

read -r empty_wall empty_ready < <(measure 0)
read -r full_wall full_ready < <(measure "$entries")
echo "cold start, median of $runs runs ($(nproc) cores, llvmpipe, off screen):"
echo "  empty history:        ${empty_wall} ms whole process (chat ready after ${empty_ready} ms)"
echo "  ${entries} entries:         ${full_wall} ms whole process (chat ready after ${full_ready} ms)"
awk -v e="$empty_wall" -v f="$full_wall" 'BEGIN { printf "  ratio:                %.2fx\n", f / e }'
echo "  targets: <= 400 ms with 2000 entries, <= 1.5x the empty history"
