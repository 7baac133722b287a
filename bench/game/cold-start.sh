#!/usr/bin/env bash
# Cold start of the windowed game as a whole process, off screen under the software renderer with
# the dummy audio driver: from exec until the game, run with --exit-when-ready, says it has drawn its
# first frame with the chat ready (history replayed), for a returning player with an empty history
# and with each number of passed messages in ENTRIES (comma-separated). Beside it the floor under
# every start (build/bin/bench_cold_floor: an empty window drawing its first frame while the database
# opens and the start-up pictures are decoded), measured the same way. Each run starts from a fresh
# copy of its storage folder; all cases are taken in turns, RUNS rounds, and the figures are medians,
# with the game's own figure (from main) and the time until the process had ended. Not a test.
#   bench/game/cold-start.sh [BUILD_DIR] [RUNS] [ENTRIES]
# With BEFORE=DIR (a second build folder, or a copy of its bin/ and app/), that build's game is
# taken in the same turns too, for a before/after pair from one run.
# Targets: the game <= 1.3x the floor; the longest history within 1.2x of the empty one.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
runs="${2:-7}"
entries="${3:-2000,10000}"
velna="$build/bin/velna"
floor="$build/bin/bench_cold_floor"
before="${BEFORE:+$BEFORE/bin/velna}"
for bin in "$velna" "$floor" $before; do
  [ -x "$bin" ] || { echo "cold-start.sh: $bin is missing (build the project first)" >&2; exit 1; }
done
IFS=, read -r -a sizes <<<"$entries"
for n in "${sizes[@]}"; do
  case "$n" in '' | *[!0-9]*) echo "cold-start.sh: ENTRIES must be numbers separated by commas" >&2; exit 2 ;; esac
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# One start from a fresh copy of the case's template folder; appends to the case's figure files.
run_once() {  # case template program...
  local case="$1" template="$2"
  shift 2
  rm -rf "$work/run"; cp -r "$work/template-$template" "$work/run"
  local t0 t1 line
  t0=$(date +%s%N)
  # The line comes when the first ready frame has been drawn; the process then tears down.
  while IFS= read -r line; do
    case "$line" in "ready after "*)
      echo $(( ($(date +%s%N) - t0) / 1000000 )) >>"$work/ready-$case"
      sed -n 's/^ready after \([0-9]*\) ms$/\1/p' <<<"$line" >>"$work/inproc-$case" ;;
    esac
  done < <(SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen "$@" --data-dir "$work/run" --window 640x1136 2>/dev/null)
  t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000000 )) >>"$work/exit-$case"
}

"$here/make-data.sh" "$work/template-0" 0 "$build"
for n in "${sizes[@]}"; do "$here/make-data.sh" "$work/template-$n" "$n" "$build"; done
cases=(floor 0 "${sizes[@]}")
[ -z "$before" ] || for n in 0 "${sizes[@]}"; do cases+=("before-$n"); done
# All cases in turns (floor, empty, first size, ..., floor, empty, ...), so that a change in the
# machine's load falls on all alike.
load_before=$(cut -d" " -f1-3 /proc/loadavg)
for _ in $(seq "$runs"); do
  run_once floor 0 "$floor"
  for n in 0 "${sizes[@]}"; do
    run_once "$n" "$n" "$velna" --offline --exit-when-ready
    [ -z "$before" ] || run_once "before-$n" "$n" "$before" --offline --exit-when-ready
  done
done
for c in "${cases[@]}"; do
  [ "$(wc -l <"$work/ready-$c" 2>/dev/null || echo 0)" -eq "$runs" ] || { echo "cold-start.sh: a start ($c) never said it was ready" >&2; exit 1; }
done
echo "cold start to the first ready frame, median of $runs interleaved runs ($(nproc) cores, load $load_before before," \
  "$(cut -d" " -f1-3 /proc/loadavg) after; llvmpipe, off screen):"
floor_ready=$(median <"$work/ready-floor")
empty_ready=$(median <"$work/ready-0")
[ -z "$before" ] || before_empty=$(median <"$work/ready-before-0")
for c in "${cases[@]}"; do
  case "$c" in
    floor) label="floor:" ;; 0) label="empty history:" ;; before-0) label="before, empty:" ;;
    before-*) label="before, ${c#before-}:" ;; *) label="$c entries:" ;;
  esac
  e="$empty_ready"
  case "$c" in before-*) e="$before_empty" ;; esac
  ready=$(median <"$work/ready-$c")
  printf "  %-16s %5s ms from exec (%s ms after main; %s ms until the process had ended)" \
    "$label" "$ready" "$(median <"$work/inproc-$c")" "$(median <"$work/exit-$c")"
  if [ "$c" != floor ]; then
    awk -v r="$ready" -v f="$floor_ready" -v e="$e" 'BEGIN { printf "  %.2fx the floor, %.2fx empty", r / f, r / e }'
  fi
  echo
done
echo "  targets: the game <= 1.3x the floor; ${sizes[-1]} entries <= 1.2x the empty history"
