#!/usr/bin/env bash
# Whole-process start-up and memory of the launcher on the software renderer.
# The screenshot mode saves its picture once 1.2 s of the loop have passed, and the loop starts
# right after the first frame's set-up, so (wall time - 1.2 s) bounds the time from process start
# to the first drawn frame from above. The maximum resident size is the home page's.
# Targets: under 150 ms to the first frame, under 100 MB resident.
# Usage: bench/startup.sh [build folder, default build/linux-release] [runs, default 10]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux-release}
runs=${2:-10}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
bash tools/demo/make-demo "$build" "$tree/Vorrin" >/dev/null
work="$tree/Vorrin/build/work"
export SDL_VIDEO_DRIVER=dummy

best_ms=
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  "$work/VorrinLauncher.exe" --shot "$tree/shot.bmp" >/dev/null
  end=$(date +%s%N)
  ms=$(( (end - start) / 1000000 - 1200 ))
  if [ -z "$best_ms" ] || [ "$ms" -lt "$best_ms" ]; then best_ms=$ms; fi
done
# The reference in the same run: starting and ending a process that does nothing.
start=$(date +%s%N); /bin/true; end=$(date +%s%N)
true_ms=$(( (end - start) / 1000000 ))

rss_kb=$(/usr/bin/time -f %M "$work/VorrinLauncher.exe" --shot "$tree/shot.bmp" 2>&1 >/dev/null | tail -n 1)
echo "start to first frame (upper bound, best of $runs): ${best_ms} ms (target < 150; /bin/true: ${true_ms} ms)"
echo "maximum resident size on the home page: $((rss_kb / 1024)) MB (target < 100)"
