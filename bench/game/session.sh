#!/usr/bin/env bash
# Peak resident memory of a scripted session of the drawn game, played through the driver with the
# off-screen GL context (llvmpipe) and its sounds on SDL's audio device, as the windowed game plays
# them. The player is a returning one with ENTRIES messages of history (make-data.sh): the chat
# resumes at the name input, the story then runs on for two hours of its time (the player types,
# takes the second answer where there are two or more, goes on from social offers and says no to
# popups; five pictures arrive) with its pictures, the full-screen viewer, the main menu, the
# currency shop and the call screen open and closed, and the history is scrolled up and down. A
# screenshot after every step draws the stage as the window would. Not a test.
#   bench/game/session.sh [BUILD_DIR] [ENTRIES] [AUDIO_DRIVERS...]
# AUDIO_DRIVERS (default: "dummy disk alsa"): dummy (no sound device: the game runs its sounds
# silently on the clock), disk (SDL's disk driver into /dev/null: decodes and mixes as a sound card
# would), alsa (ALSA's "null" device: SDL's ALSA backend and libasound, as on a desktop, but nothing
# is heard). Each prints the peak (VmHWM) and the resident memory at the end.
# With STEPS_DIR set, each driver's run also writes STEPS_DIR/DRIVER.steps: one line per step of the
# script (its name, the peak resident memory while it ran and the resident memory at its end, in kB),
# the peak being reset between steps (/proc/PID/clear_refs), so that it shows which step raises the
# peak and what stays held after it; the peak printed is then the highest of the steps'.
# Target: peak resident memory <= 150 MB with a sound device.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
entries="${2:-2000}"
shift $(($# > 2 ? 2 : $#))
drivers=("$@")
[ ${#drivers[@]} -gt 0 ] || drivers=(dummy disk alsa)
velna="$build/bin/velna"

# The commands, with real pauses so that sounds play and the session lasts a couple of minutes.
commands() {
  local shots="$1" steps="$2" pidfile="$3" n=0 name=start
  say() { echo "$1"; sleep "${2:-0.2}"; }
  # The step that ends here, with its peak and the resident memory now; the next step's peak starts.
  step() {
    [ -n "$steps" ] || return 0
    local pid; pid=$(cat "$pidfile" 2>/dev/null) || return 0
    awk -v s="$name" '/^VmHWM/ {h = $2} /^VmRSS/ {r = $2} END {print s, h, r}' "/proc/$pid/status" >>"$steps" 2>/dev/null
    echo 5 >"/proc/$pid/clear_refs" 2>/dev/null || true
    name="$1"
  }
  shot() { n=$((n + 1)); step "screenshot-$n"; say "{\"cmd\":\"screenshot\",\"file\":\"$shots/$n.png\"}" 0.3; }
  say '{"cmd":"advance","ms":20000}' 1
  shot
  step type-name
  say '{"cmd":"type","text":"Mila"}'
  for i in $(seq 1 40); do
    step "story-$i"
    say '{"cmd":"advance","ms":180000}'
    say '{"cmd":"popup","answer":false}'
    say '{"cmd":"choose","index":1}'
    say '{"cmd":"choose","index":0}'
    say '{"cmd":"type","text":"ja"}'
    say '{"cmd":"tap","name":"social_*"}'
    say '{"cmd":"skip"}'
    shot
  done
  step viewer
  say '{"cmd":"tap","name":"picture_button","wait_ms":2000}' 0.5
  shot
  step viewer-close
  say '{"cmd":"tap","x":320,"y":568}'
  say '{"cmd":"advance","ms":2000}'
  step menu
  say '{"cmd":"tap","name":"btn_menu","wait_ms":3000}' 0.5
  shot
  step menu-close-shop
  say '{"cmd":"tap","name":"mainmenu_close","wait_ms":3000}'
  say '{"cmd":"tap","name":"currency_button","wait_ms":3000}' 0.5
  shot
  step shop-close-call
  say '{"cmd":"tap","name":"shop_close","wait_ms":3000}'
  say '{"cmd":"tap","name":"phonecall_btn","wait_ms":3000}' 2
  say '{"cmd":"advance","ms":3000}'
  shot
  step hang-up
  say '{"cmd":"tap","name":"phonecall_hangup","wait_ms":30000}' 1
  for i in $(seq 1 6); do
    step "history-up-$i"
    say '{"cmd":"drag","x":320,"y0":300,"y1":1000}'
    say '{"cmd":"advance","ms":1500}'
    shot
  done
  for i in $(seq 1 6); do
    step "history-down-$i"
    say '{"cmd":"drag","x":320,"y0":1000,"y1":300}'
    say '{"cmd":"advance","ms":1500}'
    shot
  done
  step wait
  say '{"cmd":"advance","ms":60000}' 1
  shot
  step quit
  say '{"cmd":"quit"}'
}

run() {  # audio-driver -> "peak_kb end_kb pictures_in_chat errors"
  local data; data=$(mktemp -d)
  "$here/make-data.sh" "$data" "$entries" "$build"
  mkdir -p "$data/shots"
  local fifo="$data/in"; mkfifo "$fifo"
  local steps=""
  if [ -n "${STEPS_DIR:-}" ]; then mkdir -p "$STEPS_DIR"; steps="$STEPS_DIR/$1.steps"; : >"$steps"; fi
  SDL_AUDIODRIVER="$1" AUDIODEV=null SDL_DISKAUDIOFILE=/dev/null \
    "$velna" --driver --gl --sound-device --offline --seed 7 --data-dir "$data" <"$fifo" >"$data/out" 2>"$data/err" &
  local pid=$!
  echo "$pid" >"$data/pid"
  commands "$data/shots" "$steps" "$data/pid" >"$fifo" &
  local feeder=$! peak=0 rss=0
  while kill -0 "$pid" 2>/dev/null; do
    local s; s=$(cat "/proc/$pid/status" 2>/dev/null) || break
    # An exiting process's status has no memory lines any more: keep the last figures then.
    local h r; h=$(awk '/^VmHWM/ {print $2}' <<<"$s"); r=$(awk '/^VmRSS/ {print $2}' <<<"$s")
    [ -z "$h" ] || peak=$h
    [ -z "$r" ] || rss=$r
    sleep 0.2
  done
  wait "$pid" || true
  wait "$feeder" || true
  # The peak was reset between steps: the highest of them is the session's.
  [ -z "$steps" ] || peak=$(awk -v p="$peak" '$2 > p {p = $2} END {print p}' "$steps")
  local pictures errors
  pictures=$(grep -c '"kind":"ChatPicture"' "$data/out" || true)
  errors=$(grep -c '"event":"error"' "$data/out" || true)
  echo "$peak $rss $pictures $errors"
  rm -rf "$data"
}

mb() { awk -v k="$1" 'BEGIN { printf "%d MiB (%d MB)", k / 1024, k * 1024 / 1e6 }'; }
echo "scripted session, driver with off-screen GL (llvmpipe), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg):"
for d in "${drivers[@]}"; do
  read -r peak rss pictures errors <<<"$(run "$d")"
  echo "  $d: peak $(mb "$peak"), at the end $(mb "$rss"); $pictures pictures in the chat, $errors commands refused"
done
