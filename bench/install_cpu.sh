#!/usr/bin/env bash
# The launcher's own processor time during an unattended install (--auto-install) of the demo
# with the reference scripts, which take about 15 s and mostly sleep. The window stays hidden
# (on an X display of its own, Xvfb), so the launcher only waits for events and reads the
# installer's output. CPU time is the launcher alone (every thread, not its children).
# Reference in the same go: bench/bare_window --hidden, a bare SDL program with a hidden window
# waiting for events, for the same wall time; and the install's wall time. Pairs, medians.
# Target: the launcher under 2 % of one core over the install.
# Usage: bench/install_cpu.sh [build folder, default build/linux-release] [pairs, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux-release}
pairs=${2:-3}
source bench/window_common.sh
start_xvfb 1920x1080
bare="$build/bench/bare_window"

launcher_ms=() bare_ms=() walls=()
for i in $(seq "$pairs"); do
  tree="$bench_scratch/tree$i"
  bash tools/demo/make-demo "$build" "$tree/Vorrin" >/dev/null
  export VESK_SEARCH_ROOTS="$tree/inputs" REFERENCE_INSTALL_DELAY=0.3
  start=$(date +%s%N)
  (cd "$tree/Vorrin/build/work" && exec ./VorrinLauncher.exe --auto-install "$tree/inputs/Vorrin dump") \
    >/dev/null 2>&1 &
  launcher=$!
  last=0
  while kill -0 "$launcher" 2>/dev/null; do
    now=$(cpu_ns "$launcher")
    [ "$now" -gt 0 ] && last=$now
    sleep 0.1
  done
  wait "$launcher" || true
  wall=$(( ($(date +%s%N) - start) / 1000000 ))
  walls+=("$wall"); launcher_ms+=("$((last / 1000000))")
  "$bare" 1344 756 software --hidden >/dev/null 2>&1 &
  ref=$!
  bench_pids+=("$ref")
  sleep "$(awk -v w="$wall" 'BEGIN { printf "%.2f", w / 1000 }')"
  bare_ms+=("$(($(cpu_ns "$ref") / 1000000))")
  kill "$ref"; wait "$ref" 2>/dev/null || true
done
w=$(median "${walls[@]}") l=$(median "${launcher_ms[@]}") b=$(median "${bare_ms[@]}")
share=$(awk -v c="$l" -v w="$w" 'BEGIN { printf "%.2f", (w > 0) ? c * 100 / w : 0 }')
echo "install wall time $w ms; launcher CPU $l ms ($share % of one core); bare hidden SDL window" \
  "for as long: $b ms (pairs: ${launcher_ms[*]} / ${bare_ms[*]})"
verdict "launcher during an unattended install" "$share %" "under 2 %" "$(less_than "$share" 2)"
last_line
