#!/usr/bin/env bash
# The story step and the story load side by side with inkjs on the same generated story: N parts of
# ten heroine lines, a condition and two or three answers (ink-story-gen.js for ink, velna-story-gen.js
# for the game's own source format, both drawn with the same generator). For every size and run the
# two engines take turns; the figures are medians over the runs. Not a test; it installs inkjs with
# npm into a cache folder the first time (never in CI).
#   bench/story/vs-inkjs.sh [BUILD_DIR] [RUNS] [SIZES...]
# Environment: VELNA_BENCH_CPUS=0,1 pins both engines to those cores (taskset); VELNA_BENCH_TMP sets
# the folder of velna's working database (default: the system's temporary folder, on disk; /dev/shm
# for RAM); VELNA_BENCH_NPM the inkjs cache folder.
# velna's figures come from velna-sim --timing: the playthrough after the load, per heroine line, in
# main-thread CPU and in the CPU of all threads (the database worker included); inkjs's from its
# playthrough per line shown (wall, and CPU of the process).
# Targets: main thread per line >= 10x lower than inkjs's, all threads below inkjs's, flat in size
# (8000 within 1.2x of 500); loading 2000 parts <= 0.5x inkjs's.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/../.."
build="$(cd "${1:-$root/build}" && pwd)"
runs="${2:-5}"
shift $(( $# > 2 ? 2 : $# ))
sizes=("$@"); [ ${#sizes[@]} -gt 0 ] || sizes=(500 2000 8000)
npmdir="${VELNA_BENCH_NPM:-${XDG_CACHE_HOME:-$HOME/.cache}/velna-bench/inkjs}"
pin=(); [ -n "${VELNA_BENCH_CPUS:-}" ] && pin=(taskset -c "$VELNA_BENCH_CPUS")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
key=$(sed -n 's/.*"db_key" *: *"\([^"]*\)".*/\1/p' "$root/content/config/velna.json")

if [ ! -f "$npmdir/node_modules/inkjs/package.json" ]; then
  echo "installing inkjs into $npmdir ..." >&2
  mkdir -p "$npmdir"
  (cd "$npmdir" && { [ -f package.json ] || npm init -y >/dev/null; } && npm install --no-audit --no-fund inkjs@2.4 >/dev/null)
fi
inkver=$(node -p "require('$npmdir/node_modules/inkjs/package.json').version")

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

for n in "${sizes[@]}"; do
  node "$here/ink-story-gen.js" "$n" 10 >"$work/story$n.ink"
  mkdir -p "$work/src$n"
  cp "$root"/content/story/{setup,interface,reminders,shop}.story "$work/src$n/"
  node "$here/velna-story-gen.js" "$n" 10 >"$work/src$n/knots.story"
  "$build/bin/velna-story" build --source "$work/src$n" --config "$root/content/config/velna.json" \
    --out "$work/story$n.db" >/dev/null 2>&1 || { echo "velna-story could not build the $n-part story" >&2; exit 1; }
done

for r in $(seq "$runs"); do
  for n in "${sizes[@]}"; do
    NODE_PATH="$npmdir/node_modules" "${pin[@]}" node "$here/ink-play.js" "$work/story$n.ink" >"$work/ink.out"
    awk '/^Story load ms/ {for (i = 6; i <= NF; ++i) print $i}' "$work/ink.out" | median >>"$work/ink-load-$n"
    sed -n 's/^playthrough: \([0-9]*\) lines.*=> \([0-9.]*\) us\/line$/\2/p' "$work/ink.out" >>"$work/ink-wall-$n"
    sed -n 's/^playthrough cpu: .*=> \([0-9.]*\) us\/line$/\1/p' "$work/ink.out" >>"$work/ink-cpu-$n"
    sed -n 's/^playthrough: \([0-9]*\) lines.*/\1/p' "$work/ink.out" >"$work/ink-lines-$n"
    TMPDIR="${VELNA_BENCH_TMP:-${TMPDIR:-/tmp}}" "${pin[@]}" "$build/bin/velna-sim" --db "$work/story$n.db" --key "$key" \
      --seed "$r" --timing >/dev/null 2>"$work/velna.err" || { cat "$work/velna.err" >&2; exit 1; }
    line=$(grep '^timing seed' "$work/velna.err")
    sed -n 's/.* load \([0-9.]*\) ms,.*/\1/p' <<<"$line" >>"$work/v-load-$n"
    sed -n 's/.*lines: \([0-9.]*\) us main.*/\1/p' <<<"$line" >>"$work/v-main-$n"
    sed -n 's/.* us main, \([0-9.]*\) us all per line/\1/p' <<<"$line" >>"$work/v-all-$n"
    sed -n 's/.*, \([0-9]*\) heroine lines.*/\1/p' <<<"$line" >"$work/v-lines-$n"
  done
done

for n in "${sizes[@]}"; do
  for f in ink-load ink-wall ink-cpu v-load v-main v-all; do
    [ "$(wc -l <"$work/$f-$n")" -eq "$runs" ] || { echo "vs-inkjs.sh: a run gave no $f figure for $n parts" >&2; exit 1; }
  done
done

echo "story step and load, inkjs $inkver against velna, medians of $runs interleaved runs"
echo "($(nproc) cores${VELNA_BENCH_CPUS:+, pinned to cores $VELNA_BENCH_CPUS}, load average $(cut -d' ' -f1-3 /proc/loadavg)," \
  "velna's database in ${VELNA_BENCH_TMP:-${TMPDIR:-/tmp}})"
printf "%6s %7s %9s %9s %10s %10s %8s %8s %9s %9s %6s\n" parts lines "ink us" "ink cpu" "velna main" "velna all" \
  "ink/main" "all/ink" "ink load" "v load" "load"
for n in "${sizes[@]}"; do
  il=$(median <"$work/ink-load-$n"); iw=$(median <"$work/ink-wall-$n"); ic=$(median <"$work/ink-cpu-$n")
  vl=$(median <"$work/v-load-$n"); vm=$(median <"$work/v-main-$n"); va=$(median <"$work/v-all-$n")
  awk -v n="$n" -v lines="$(cat "$work/v-lines-$n")/$(cat "$work/ink-lines-$n")" -v il="$il" -v iw="$iw" -v ic="$ic" \
      -v vl="$vl" -v vm="$vm" -v va="$va" 'BEGIN {
    printf "%6d %7s %9.1f %9.1f %10.2f %10.2f %7.1fx %7.2fx %7.0f ms %6.0f ms %5.2fx\n", n, lines, iw, ic, vm, va, iw / vm, va / iw, il, vl, vl / il }'
done
first=${sizes[0]}; last=${sizes[${#sizes[@]}-1]}
awk -v a="$(median <"$work/v-main-$first")" -v b="$(median <"$work/v-main-$last")" \
    -v c="$(median <"$work/v-all-$first")" -v d="$(median <"$work/v-all-$last")" -v f="$first" -v l="$last" \
    'BEGIN { printf "velna per line, %d against %d parts: %.2fx main thread, %.2fx all threads\n", l, f, b / a, d / c }'
echo "lines: velna's heroine lines / inkjs's lines (the two draw their answers differently)"
echo "targets: ink/main >= 10x, all/ink < 1x, flat within 1.2x, load of 2000 parts <= 0.5x"
