#!/usr/bin/env bash
# Times the story simulator on the built story as CI's full-coverage content test plays it (20 seeded
# runs with kills and trips to the background), one run at a time and several at a time.
#   bench/sim/sim-runs.sh [build dir] [jobs ...]      (default: build, jobs 1 and 4)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build}"
shift || true
jobs=("$@")
[ ${#jobs[@]} -eq 0 ] && jobs=(1 4)
app="$build/app"
for j in "${jobs[@]}"; do
  start=$(date +%s%N)
  "$build/bin/velna-sim" --runs 20 --jobs "$j" --kill-chance 0.05 --background-chance 0.05 \
    --db "$app/assets/db/VelnaDB.db" --config "$app/config/velna.json" >/dev/null
  end=$(date +%s%N)
  ms=$(( (end - start) / 1000000 ))
  printf 'jobs %s: %d.%01d s for 20 runs\n' "$j" $((ms / 1000)) $((ms % 1000 / 100))
done
