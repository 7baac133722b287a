#!/usr/bin/env bash
# Cold start of the windowed game as a whole process, off screen under the software renderer with
# the dummy audio driver: from exec until the game, run with --exit-when-ready, says it has drawn its
# first frame with the chat ready (history replayed), for a returning player with an empty history
# and with ENTRIES passed messages. Each run starts from a fresh copy of its storage folder. Prints
# the medians of RUNS runs, the two cases taken in turns, with the game's own figure (from main) and the time until the process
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

# One start from a fresh copy of the template folder; appends to the figure files of the case.
run_once() {  # case
  rm -rf "$work/run"; cp -r "$work/template-$1" "$work/run"
  local t0 t1 line
  t0=$(date +%s%N)
  # The line comes when the first ready frame has been drawn; the process then tears down.
  while IFS= read -r line; do
    case "$line" in "ready after "*)
      echo $(( ($(date +%s%N) - t0) / 1000000 )) >>"$work/ready-$1"
      sed -n 's/^ready after \([0-9]*\) ms$/\1/p' <<<"$line" >>"$work/inproc-$1" ;;
    esac
  done < <(SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen "$velna" --offline --data-dir "$work/run" \
    --window 640x1136 --exit-when-ready 2>/dev/null)
  t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000000 )) >>"$work/exit-$1"
}

# Both cases run in turns (empty, full, empty, full, ...), so that a change in the machine's load
# falls on both alike.
"$here/make-data.sh" "$work/template-empty" 0 "$build"
"$here/make-data.sh" "$work/template-full" "$entries" "$build"
for _ in $(seq "$runs"); do
  run_once empty
  run_once full
done
for c in empty full; do
  [ "$(wc -l <"$work/ready-$c" 2>/dev/null || echo 0)" -eq "$runs" ] || { echo "cold-start.sh: a $c start never said it was ready" >&2; exit 1; }
done
read -r empty_ready empty_exit empty_in < <(echo "$(median <"$work/ready-empty") $(median <"$work/exit-empty") $(median <"$work/inproc-empty")")
read -r full_ready full_exit full_in < <(echo "$(median <"$work/ready-full") $(median <"$work/exit-full") $(median <"$work/inproc-full")")
echo "cold start to the first ready chat frame, median of $runs interleaved runs ($(nproc) cores, load $(cut -d" " -f1-3 /proc/loadavg), llvmpipe, off screen):"
printf "  %-14s %5s ms from exec (%s ms after main; %s ms until the process had ended)\n" \
  "empty history:" "$empty_ready" "$empty_in" "$empty_exit" "$entries entries:" "$full_ready" "$full_in" "$full_exit"
awk -v e="$empty_ready" -v f="$full_ready" 'BEGIN { printf "  ratio:         %.2fx\n", f / e }'
echo "  targets: <= 400 ms with 2000 entries, <= 1.5x the empty history"
