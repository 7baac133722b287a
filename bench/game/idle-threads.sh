#!/usr/bin/env bash
# What wakes the idle game, thread by thread: the windowed game of measure.sh (off screen, a
# returning player's chat waiting at the name input) is left alone for 30 s, then every thread's
# run time and its context switches over the next SECONDS are read from /proc (schedstat and
# status). A voluntary switch is a sleep, so it counts the thread's wake-ups. Not a test.
#   bench/game/idle-threads.sh [BUILD_DIR] [AUDIO_DRIVER] [SECONDS]
# AUDIO_DRIVER is SDL's (dummy by default; disk writes to /dev/null). Extra environment for the game
# can be given in IDLE_ENV (e.g. IDLE_ENV="LP_NUM_THREADS=4"). With IDLE_VIDEO=xvfb the window is
# shown in an Xvfb server the script starts on a free display number (720x1280x24) instead, whose
# own run time over the same seconds is printed too.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
audio="${2:-dummy}"
secs="${3:-30}"
case "$secs" in '' | *[!0-9]* | 0) echo "idle-threads.sh: SECONDS must be a positive number" >&2; exit 2 ;; esac
data=$(mktemp -d)
# shellcheck source=bench/game/xvfb.sh
. "$here/xvfb.sh"
cleanup() {
  stop_xvfb
  rm -rf "$data"
}
trap cleanup EXIT
"$here/make-data.sh" "$data" 0 "$build"
video=(SDL_VIDEODRIVER=offscreen)
where="off screen"
if [ "${IDLE_VIDEO:-offscreen}" = xvfb ]; then
  start_xvfb idle-threads.sh || exit 1
  video=(SDL_VIDEODRIVER=x11 "DISPLAY=$xvfb_display")
  where="in Xvfb"
fi
# shellcheck disable=SC2086
env SDL_AUDIODRIVER="$audio" AUDIODEV=null SDL_DISKAUDIOFILE=/dev/null "${video[@]}" ${IDLE_ENV:-} \
  "$build/bin/velna" --offline --data-dir "$data" --window 640x1136 --screenshot "$data/shot.png" \
  --after $(((30 + secs + 5) * 1000)) >/dev/null 2>&1 &
pid=$!
# tid name run_ns voluntary involuntary, one line a thread
snapshot() {
  local t
  for t in /proc/"$pid"/task/*; do
    [ -r "$t/schedstat" ] || continue
    printf '%s %s %s %s\n' "${t##*/}" "$(tr ' ' _ <"$t/comm")" "$(cut -d' ' -f1 "$t/schedstat")" \
      "$(awk '/^voluntary_ctxt_switches/ {v = $2} /^nonvoluntary_ctxt_switches/ {n = $2} END {print v, n}' "$t/status")"
  done | sort
}
sleep 30
kill -0 "$pid" 2>/dev/null || { echo "idle-threads.sh: the game ended within 30 s" >&2; exit 1; }
snapshot >"$data/a"
server_ns() { [ -n "$xvfb_pid" ] && cut -d' ' -f1 "/proc/$xvfb_pid/schedstat" || echo 0; }
sa=$(server_ns)
sleep "$secs"
kill -0 "$pid" 2>/dev/null || { echo "idle-threads.sh: the game ended before the second look" >&2; exit 1; }
snapshot >"$data/b"
sb=$(server_ns)
echo "idle game $where ($audio audio), ${secs} s after the first 30 s, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg):"
join "$data/a" "$data/b" | awk -v s="$secs" '
  { ms = ($7 - $3) / 1e6; total += ms; wakes += $8 - $4
    if (ms > 0 || $8 > $4) printf "  %-16s %8.2f ms  %6.3f %% of a core  %6d wake-ups (%5.1f/s)  %5d preempted\n", $2, ms, ms / s / 10, $8 - $4, ($8 - $4) / s, $9 - $5 }
  END { printf "  %-16s %8.2f ms  %6.3f %% of a core  %6d wake-ups\n", "all threads", total, total / s / 10, wakes }' |
  sort -k2 -n -r
if [ -n "$xvfb_pid" ]; then
  awk -v a="$sa" -v b="$sb" -v s="$secs" 'BEGIN { printf "  %-16s %8.2f ms  %6.3f %% of a core\n", "X server", (b - a) / 1e6, (b - a) / 1e6 / s / 10 }'
fi
wait "$pid" || true
