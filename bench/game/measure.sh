#!/usr/bin/env bash
# Measures the windowed game as a whole process under the software renderer (off screen): the CPU it
# uses over an idle minute and its peak resident memory. The player is a returning one (start screen
# done, animated background off) whose chat, after the first messages, waits at the name input with
# its caret blinking and the music playing. The CPU time of the process (all its threads) is read
# from /proc at 30 s and at 90 s of one run; the peak comes from /usr/bin/time. Not a test.
#   bench/game/measure.sh [BUILD_DIR]
# MEASURE_ONLY="dummy xvfb" (any of dummy, disk, alsa, xvfb) takes only those runs, e.g. for before
# and after builds taken in turns; the others are reported as not measured.
# Targets: idle <= 0.5 % of one core off screen, <= 1 % in an X server (Xvfb); peak resident memory
# <= 150 MB with a sound device.
#
# The dummy audio driver throws the sound away, so the game neither decodes nor mixes for it; a
# second run therefore plays into SDL's disk driver (written to /dev/null), which decodes and mixes
# as a sound card would, for the CPU and memory a player's machine sees, and a third into ALSA's
# "null" device through SDL's ALSA backend (libasound loaded and mixing, as on a desktop; no card
# and no sound server are needed). When Xvfb is installed, a fourth run (dummy audio) shows the
# window in an Xvfb server of its own on a free display number: there the window's back buffer has
# no known age after a swap (no buffer-age extension), unlike the off-screen driver's pbuffer. The
# server's own CPU over the same minute is printed beside it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
velna="$build/bin/velna"
ticks=$(getconf CLK_TCK)

# The process's user and system ticks; fails (and with it the script) when the process is gone, so a
# sample that was missed is never taken for an idle minute.
cpu_ticks() {
  local stat
  if ! stat=$(cat "/proc/$1/stat" 2>/dev/null) || [ -z "$stat" ]; then
    echo "measure.sh: the game (pid $1) ended before its $2 sample; no figure" >&2
    return 1
  fi
  awk '{print $14 + $15}' <<<"$stat"
}

run() {  # audio-driver [x-display x-server-pid] -> "idle_percent peak_kb [server_percent]"
  local data; data=$(mktemp -d)
  "$here/make-data.sh" "$data" 0 "$build"
  local video=(SDL_VIDEODRIVER=offscreen)
  [ -n "${2:-}" ] && video=(SDL_VIDEODRIVER=x11 "DISPLAY=$2")
  env SDL_AUDIODRIVER="$1" AUDIODEV=null SDL_DISKAUDIOFILE=/dev/null "${video[@]}" /usr/bin/time -o "$data/time" -f "%M" \
    "$velna" --offline --data-dir "$data" --window 640x1136 --screenshot "$data/shot.png" --after 90000 \
    >/dev/null 2>&1 &
  local timer=$! pid=""
  while [ -z "$pid" ]; do sleep 0.1; pid=$(pgrep -P "$timer" || true); done
  local s1=0 s2=0
  sleep 30; local c1; c1=$(cpu_ticks "$pid" 30s) || { kill "$timer" 2>/dev/null; return 1; }
  [ -n "${3:-}" ] && s1=$(cpu_ticks "$3" 30s)
  sleep 60; local c2; c2=$(cpu_ticks "$pid" 90s) || { wait "$timer" || true; return 1; }
  [ -n "${3:-}" ] && s2=$(cpu_ticks "$3" 90s)
  wait "$timer"
  awk -v a="$c1" -v b="$c2" -v t="$ticks" -v m="$(cat "$data/time")" -v sa="$s1" -v sb="$s2" \
    'BEGIN { printf "%.2f %d %.2f\n", (b - a) * 100 / t / 60, m, (sb - sa) * 100 / t / 60 }'
  rm -rf "$data"
}

# shellcheck source=bench/game/xvfb.sh
. "$here/xvfb.sh"
run_xvfb() {  # -> the same as run, with the server's CPU (runs in a subshell of its own)
  trap stop_xvfb EXIT
  start_xvfb measure.sh || return 1
  run dummy "$xvfb_display" "$xvfb_pid"
}

only="${MEASURE_ONLY:-dummy disk alsa xvfb}"
wanted() { [[ " $only " == *" $1 "* ]]; }
out1="- 0" out2="- 0" out3="- 0" out4=""
if wanted dummy; then out1=$(run dummy) || exit 1; fi
if wanted disk; then out2=$(run disk) || exit 1; fi
if wanted alsa; then out3=$(run alsa) || exit 1; fi
if wanted xvfb && command -v Xvfb >/dev/null; then out4=$(run_xvfb) || exit 1; fi
read -r idle1 peak1 _ <<<"$out1"
read -r idle2 peak2 _ <<<"$out2"
read -r idle3 peak3 _ <<<"$out3"
mb() { [ "$1" = 0 ] && { echo "not measured"; return; }; awk -v k="$1" 'BEGIN { printf "%d MiB (%d MB)", k / 1024, k * 1024 / 1e6 }'; }
echo "windowed game, off screen, llvmpipe, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg):"
echo "  idle CPU from 30 s to 90 s:  ${idle1} % of one core (dummy audio), ${idle2} % (mixing into the disk driver), ${idle3} % (ALSA null device, whose mixing thread never waits); target <= 0.5 %"
echo "  peak resident memory:        $(mb "$peak1") (dummy audio), $(mb "$peak2") (disk driver), $(mb "$peak3") (ALSA null device); target <= 150 MB"
if [ -n "$out4" ]; then
  read -r idle4 peak4 server4 <<<"$out4"
  echo "in Xvfb (dummy audio):"
  echo "  idle CPU from 30 s to 90 s:  ${idle4} % of one core; the X server ${server4} %; target <= 1 %"
  echo "  peak resident memory:        $(mb "$peak4")"
fi
