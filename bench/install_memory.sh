#!/usr/bin/env bash
# Peak resident memory of the launcher (/usr/bin/time -v) while an installer script floods it:
# 2 GB of 100-byte lines, and one line of 200 MB. Unattended, install.py floods it; in the window
# (started with --play, so that it stays hidden), find_inputs.py does, and the launcher is ended
# once the flood has reached the install log. Every byte must reach the log (and the echo,
# unattended). Reference in the same go: the flood's own bytes, as the log's size shows them.
# Target: under 100 MB in each run.
# Usage: bench/install_memory.sh [build folder, default build/linux-release]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux-release}
source bench/verdicts.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bash tools/demo/make-demo "$build" "$scratch/Vorrin" >/dev/null
port="$scratch/Vorrin"
log="$port/build/logs/launcher_install.log"
export VESK_SEARCH_ROOTS="$scratch/inputs" SDL_VIDEO_DRIVER=dummy

flood() {  # flood <kind> <script path>: a Python script that prints the flood, then fails
  if [ "$1" = lines ]; then
    cat >"$2" <<'PY'
import sys
block = (b"x" * 99 + b"\n") * 10486
for _ in range(2048):
    sys.stdout.buffer.write(block)
sys.exit(1)
PY
  else
    cat >"$2" <<'PY'
import sys
block = b"y" * (1 << 20)
for _ in range(200):
    sys.stdout.buffer.write(block)
sys.stdout.buffer.write(b"\n")
sys.exit(1)
PY
  fi
}

measure() {  # measure <mode> <kind>
  local mode=$1 kind=$2 echo_bytes
  cp tools/reference-installer/*.py "$port/scripts/"
  rm -f "$log"
  if [ "$mode" = unattended ]; then
    flood "$kind" "$port/scripts/install.py"
    (cd "$port/build/work" && /usr/bin/time -v ./VorrinLauncher.exe --auto-install "$scratch/inputs/Vorrin dump" \
      2>"$scratch/time.txt" | wc -c >"$scratch/echo.txt") || true
    echo_bytes=$(cat "$scratch/echo.txt")
  else
    flood "$kind" "$port/scripts/find_inputs.py"
    (cd "$port/build/work" && exec /usr/bin/time -v ./VorrinLauncher.exe --play \
      >/dev/null 2>"$scratch/time.txt") &
    local runner=$!
    local want=$([ "$kind" = lines ] && echo $((2048 * 10486 * 100)) || echo $((200 * 1048576 + 1)))
    while [ "$(stat -c %s "$log" 2>/dev/null || echo 0)" -lt "$want" ]; do sleep 0.2; done
    sleep 1
    pkill -TERM -P "$runner" || true
    wait "$runner" || true
    echo_bytes=-
  fi
  local peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$scratch/time.txt")
  printf '%-10s %-12s peak %6d MB, log %s bytes, echo %s bytes\n' "$mode" "$kind" \
    $((peak / 1024)) "$(stat -c %s "$log")" "$echo_bytes"
  verdict "$mode $kind peak" "$((peak / 1024)) MB" "under 100 MB" "$(less_than $((peak / 1024)) 100)"
}

measure unattended lines
measure unattended one-line
measure window lines
measure window one-line
last_line
