#!/usr/bin/env bash
# Peak resident memory of the launcher (/usr/bin/time -v) in an unattended install whose
# install.py floods it with progress lines that are hostile to the step list and the JSON
# reader, then fails:
#   step-ids    300 "step" events, each with a distinct id of 1 MB (300 MB of output)
#   wide-array  five 8 MB "progress" lines whose "done" is an array of about 4 million zeros
#   long-number five 8 MB "progress" lines whose "done" is a number of 8 million digits
# Reference in the same run: the same bytes as plain lines. Target: under 100 MB in each run.
# Usage: bench/flood_memory.sh [build folder, default build/linux-release]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux-release}
source bench/verdicts.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bash tools/demo/make-demo "$build" "$scratch/Vorrin" >/dev/null
port="$scratch/Vorrin"
export VESK_SEARCH_ROOTS="$scratch/inputs" SDL_VIDEO_DRIVER=dummy

script() {  # script <flood> <plain 0|1>
  cat >"$port/scripts/install.py" <<PY
import sys
flood, plain = "$1", $2
out = sys.stdout.buffer
def line(data):
    if plain:
        data = b"x" * len(data)
    out.write(data + b"\n")
    out.flush()
if flood == "step-ids":
    for i in range(300):
        ident = (b"%07d" % i) * ((1 << 20) // 7)
        line(b'##vesk {"ev":"step","id":"' + ident + b'","state":"start"}')
elif flood == "wide-array":
    for _ in range(5):
        line(b'##vesk {"ev":"progress","done":[' + b"0," * 4000000 + b'0]}')
else:
    for _ in range(5):
        line(b'##vesk {"ev":"progress","done":0.' + b"1" * 8000000 + b"}")
sys.exit(1)
PY
}

peak_mb() {
  cp tools/reference-installer/find_inputs.py "$port/scripts/"
  local start=$(date +%s%N)
  (cd "$port/build/work" && /usr/bin/time -v ./VorrinLauncher.exe --auto-install \
    "$scratch/inputs/Vorrin dump" >/dev/null 2>"$scratch/time.txt") || true
  local wall=$(( ($(date +%s%N) - start) / 1000000 ))
  echo "$(( $(awk -F': ' '/Maximum resident set size/ {print $2}' "$scratch/time.txt") / 1024 )) $wall"
}

for flood in step-ids wide-array long-number; do
  script "$flood" 1
  read -r plain plain_ms < <(peak_mb)
  script "$flood" 0
  read -r events events_ms < <(peak_mb)
  printf '%-11s peak %4d MB (%6d ms), plain lines of the same bytes %4d MB (%6d ms)\n' \
    "$flood" "$events" "$events_ms" "$plain" "$plain_ms"
  verdict "$flood peak" "$events MB" "under 100 MB" "$(less_than "$events" 100)"
done
last_line
