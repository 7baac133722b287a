#!/usr/bin/env bash
# Cold start of the windowed game as a whole process, off screen under the software renderer with
# the dummy audio driver: from exec until the game, run with --exit-when-ready, says it has drawn its
# first frame with the chat ready (history replayed), for a returning player with an empty history
# and with ENTRIES passed messages. Each run starts from a fresh copy of its storage folder. Prints
# the medians of RUNS runs, with the game's own figure (from main) and the time until the process
# had ended (tearing down a long history takes a while). Not a test.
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

measure() {  # entries -> "ready_ms exit_ms inproc_ms" medians
  "$here/make-data.sh" "$work/template" "$1" "$build"
  : >"$work/ready"; : >"$work/exit"; : >"$work/inproc"
  for _ in $(seq "$runs"); do
    rm -rf "$work/run"; cp -r "$work/template" "$work/run"
    local t0 t1 line
    t0=$(date +%s%N)
    # The line comes when the first ready frame has been drawn; the process then tears down.
    while IFS= read -r line; do
      case "$line" in "ready after "*)
        echo $(( ($(date +%s%N) - t0) / 1000000 )) >>"$work/ready"
        sed -n 's/^ready after \([0-9]*\) ms$/\1/p' <<<"$line" >>"$work/inproc" ;;
      esac
    done < <(SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen "$velna" --offline --data-dir "$work/run" \
      --window 640x1136 --exit-when-ready 2>/dev/null)
    t1=$(date +%s%N)
    echo $(( (t1 - t0) / 1000000 )) >>"$work/exit"
  done
  rm -rf "$work/template"
  echo "$(median <"$work/ready") $(median <"$work/exit") $(median <"$work/inproc")"
}

read -r empty_ready empty_exit empty_in < <(measure 0)
read -r full_ready full_exit full_in < <(measure "$entries")
echo "cold start to the first ready chat frame, median of $runs runs ($(nproc) cores, llvmpipe, off screen):"
printf "  %-14s %5s ms from exec (%s ms after main; %s ms until the process had ended)\n" \
  "empty history:" "$empty_ready" "$empty_in" "$empty_exit" "$entries entries:" "$full_ready" "$full_in" "$full_exit"
awk -v e="$empty_ready" -v f="$full_ready" 'BEGIN { printf "  ratio:         %.2fx\n", f / e }'
echo "  targets: <= 400 ms with 2000 entries, <= 1.5x the empty history"
