#!/usr/bin/env bash
# The launcher's processor time for floods of progress events against plain lines of the same
# bytes, each in an unattended install of the demo whose install.py prints the flood and fails.
# Floods: 320,000 step events with new ids; a plan of 100,000 steps, each then started and
# ended. Reference in the same go, interleaved in pairs: plain lines, as many bytes in lines of
# the same lengths. Medians of the pairs (3 by default).
# CPU time is the launcher alone (/proc/<pid>/schedstat, not its children).
# Target: each flood within 3x of its reference.
# Usage: bench/flood_cpu.sh [build folder, default build/linux-release] [pairs, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux-release}
pairs=${2:-3}
source bench/verdicts.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bash tools/demo/make-demo "$build" "$scratch/Vorrin" >/dev/null
port="$scratch/Vorrin"
export VESK_SEARCH_ROOTS="$scratch/inputs" SDL_VIDEO_DRIVER=dummy

script() {  # script <flood> <plain 0|1>: install.py printing the flood (or its plain twin)
  cat >"$port/scripts/install.py" <<PY
import sys
flood, plain = "$1", $2
out = sys.stdout.buffer
def line(text):
    if plain:
        text = "x" * len(text)
    out.write(text.encode() + b"\n")
if flood == "new-ids":
    for i in range(320000):
        line('##vesk {"ev":"step","id":"s%d","state":"start"}' % i)
else:
    steps = ",".join('{"id":"s%d","title":"Step %d","est_s":2}' % (i, i) for i in range(100000))
    line('##vesk {"ev":"plan","steps":[' + steps + ']}')
    for i in range(100000):
        line('##vesk {"ev":"step","id":"s%d","state":"start"}' % i)
        line('##vesk {"ev":"step","id":"s%d","state":"done"}' % i)
out.flush()
sys.exit(1)
PY
}

cpu_ms() {  # the launcher's CPU time for one unattended run, in ms
  cp tools/reference-installer/find_inputs.py "$port/scripts/"
  (cd "$port/build/work" && exec ./VorrinLauncher.exe --auto-install "$scratch/inputs/Vorrin dump" \
    >/dev/null) &
  local launcher=$! last=0 now
  while kill -0 "$launcher" 2>/dev/null; do
    now=$(awk '{print $1}' "/proc/$launcher/schedstat" 2>/dev/null || true)
    [ -n "$now" ] && last=$now
    sleep 0.05
  done
  wait "$launcher" || true
  echo $((last / 1000000))
}

for flood in new-ids plan-walk; do
  plains=() eventses=()
  for _ in $(seq "$pairs"); do
    script "$flood" 1
    plains+=("$(cpu_ms)")
    script "$flood" 0
    eventses+=("$(cpu_ms)")
  done
  plain=$(median "${plains[@]}") events=$(median "${eventses[@]}")
  r=$(ratio "$events" "$plain")
  printf '%-9s events %6s ms CPU, plain lines of the same bytes %6s ms (pairs: %s / %s)\n' \
    "$flood" "$events" "$plain" "${eventses[*]}" "${plains[*]}"
  verdict "$flood flood against plain lines" "${r}x" "at most 3x" "$(less_than "$r" 3.0001)"
done
last_line
