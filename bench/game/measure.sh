#!/usr/bin/env bash
# Measures the windowed game as a whole process under the software renderer (off screen): the CPU it
# uses over an idle minute and its peak resident memory. The player is a returning one (start screen
# done, animated background off) whose chat, after the first messages, waits at the name input with
# its caret blinking and the music playing. The CPU time of the process (all its threads) is read
# from /proc at 30 s and at 90 s of one run; the peak comes from /usr/bin/time. Not a test.
#   bench/game/measure.sh [BUILD_DIR]
# Targets: idle <= 1 % of one core; peak resident memory <= 150 MB with a sound device.
#
# The dummy audio driver throws the sound away, so the game neither decodes nor mixes for it; a
# second run therefore plays into SDL's disk driver (written to /dev/null), which decodes and mixes
# as a sound card would, for the CPU and memory a player's machine sees, and a third into ALSA's
# "null" device through SDL's ALSA backend (libasound loaded and mixing, as on a desktop; no card
# and no sound server are needed).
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

run() {  # audio-driver -> "idle_percent peak_kb"
  local data; data=$(mktemp -d)
  "$here/make-data.sh" "$data" 0 "$build"
  SDL_AUDIODRIVER="$1" AUDIODEV=null SDL_DISKAUDIOFILE=/dev/null SDL_VIDEODRIVER=offscreen /usr/bin/time -o "$data/time" -f "%M" \
    "$velna" --offline --data-dir "$data" --window 640x1136 --screenshot "$data/shot.png" --after 90000 \
    >/dev/null 2>&1 &
  local timer=$! pid=""
  while [ -z "$pid" ]; do sleep 0.1; pid=$(pgrep -P "$timer" || true); done
  sleep 30; local c1; c1=$(cpu_ticks "$pid" 30s) || { kill "$timer" 2>/dev/null; return 1; }
  sleep 60; local c2; c2=$(cpu_ticks "$pid" 90s) || { wait "$timer" || true; return 1; }
  wait "$timer"
  awk -v a="$c1" -v b="$c2" -v t="$ticks" -v m="$(cat "$data/time")" 'BEGIN { printf "%.2f %d\n", (b - a) * 100 / t / 60, m }'
  rm -rf "$data"
}
out1=$(run dummy) || exit 1
out2=$(run disk) || exit 1
out3=$(run alsa) || exit 1
read -r idle1 peak1 <<<"$out1"
read -r idle2 peak2 <<<"$out2"
read -r idle3 peak3 <<<"$out3"
mb() { awk -v k="$1" 'BEGIN { printf "%d MiB (%d MB)", k / 1024, k * 1024 / 1e6 }'; }
echo "windowed game, off screen, llvmpipe, $(nproc) cores:"
echo "  idle CPU from 30 s to 90 s:  ${idle1} % of one core (dummy audio), ${idle2} % (mixing into the disk driver), ${idle3} % (ALSA null device); target <= 1 %"
echo "  peak resident memory:        $(mb "$peak1") (dummy audio), $(mb "$peak2") (disk driver), $(mb "$peak3") (ALSA null device); target <= 150 MB"
