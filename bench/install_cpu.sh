#!/usr/bin/env bash
# The launcher's own processor time during an unattended install (--auto-install) of the demo
# with the reference scripts, which take about 15 s and mostly sleep. The window stays hidden,
# so the launcher only waits for events and reads the installer's output.
# CPU time is the launcher alone (/proc/<pid>/schedstat, not its children); the reference in the
# same run is the wall time of the install.
# Usage: bench/install_cpu.sh [build folder, default build/linux-release]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build/linux-release}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bash tools/demo/make-demo "$build" "$scratch/Vorrin" >/dev/null
export VESK_SEARCH_ROOTS="$scratch/inputs" REFERENCE_INSTALL_DELAY=0.3 SDL_VIDEO_DRIVER=dummy
cd "$scratch/Vorrin/build/work"
start=$(date +%s%N)
./VorrinLauncher.exe --auto-install "$scratch/inputs/Vorrin dump" >/dev/null &
launcher=$!
last=0
while kill -0 "$launcher" 2>/dev/null; do
  now=$(awk '{print $1}' "/proc/$launcher/schedstat" 2>/dev/null || true)
  [ -n "$now" ] && last=$now
  sleep 0.1
done
wait "$launcher" || true
wall=$(( ($(date +%s%N) - start) / 1000000 ))
echo "install wall time: $wall ms; launcher CPU: $((last / 1000000)) ms ($(( last / 10000 / (wall > 0 ? wall : 1) ))% of one core)"
