#!/usr/bin/env bash
# Start to first frame and resident memory of the launcher's real window on an X display of its
# own (Xvfb, 1920 x 1080), against bench/bare_window in the same go, interleaved in pairs:
#   start to first frame: from the process's start to its first "frame" line, written once the
#     first frame is shown (the launcher's LAUNCHER_BENCH=first-frame, the bare SDL program's
#     --first-frame; both then end), medians of the pairs;
#   memory: VmRSS of the home page 3 s after start against the bare program's window.
# Both use the renderer the launcher chose (the launcher names it). With "wine" the Windows build
# runs under Wine (a persistent wineserver, as the tests run it).
# Targets: first frame within 1.2x the bare program on Linux, 1.5x under Wine; the home page
# under 60 MB on Linux.
# Usage: bench/startup.sh [build folder, default build/linux-release] [pairs, default 7] [wine]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux-release}
pairs=${2:-7}
wine=${3:-}
source bench/window_common.sh
start_xvfb 1920x1080
run=()
exe=""
if [ "$wine" = wine ]; then
  export WINEPREFIX="$bench_scratch/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1 || true
  /usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1 || true
  run=(/usr/lib/wine/wine64)
  exe=.exe
  bash tools/demo/make-demo "$build" "$bench_scratch/Vorrin" windows >/dev/null
else
  bash tools/demo/make-demo "$build" "$bench_scratch/Vorrin" >/dev/null
fi
work="$bench_scratch/Vorrin/build/work"
bare="$build/bench/bare_window$exe"
# The launcher's window on this screen: 1344 x 756.
size_w=1344 size_h=756

ms_of() {  # ms_of <command...>: ms from the process's start to its first "frame" line
  local start out="$bench_scratch/out" pid at=0
  rm -f "$out"
  start=$(date +%s%N)
  "$@" >"$out" 2>/dev/null </dev/null &
  pid=$!
  # Its own end is not counted: under Wine a window's end alone takes about 2 s.
  while kill -0 "$pid" 2>/dev/null; do
    if grep -q '^frame' "$out" 2>/dev/null; then at=$(date +%s%N); break; fi
    sleep 0.002
  done
  wait "$pid" 2>/dev/null || true
  if [ "$at" = 0 ]; then
    grep -q '^frame' "$out" || { echo "no frame from $1" >&2; echo 0; return; }
    at=$(date +%s%N)
  fi
  echo $(((at - start) / 1000000))
}

renderer=$(cd "$work" && LAUNCHER_BENCH=first-frame "${run[@]}" ./VorrinLauncher.exe 2>/dev/null |
  sed -n 's/^renderer //p' | tr -d '\r')
renderer=${renderer:-default}
# One unmeasured run of each: the file cache and, under Wine, the prefix are warm.
ms_of "${run[@]}" "$bare" "$size_w" "$size_h" "$renderer" --first-frame >/dev/null
launcher_ms=() bare_ms=()
for _ in $(seq "$pairs"); do
  launcher_ms+=("$(cd "$work" && LAUNCHER_BENCH=first-frame ms_of "${run[@]}" ./VorrinLauncher.exe)")
  bare_ms+=("$(ms_of "${run[@]}" "$bare" "$size_w" "$size_h" "$renderer" --first-frame)")
done
l=$(median "${launcher_ms[@]}")
b=$(median "${bare_ms[@]}")
r=$(ratio "$l" "$b")
target=$([ "$wine" = wine ] && echo 1.5 || echo 1.2)
echo "start to first frame ($renderer renderer${wine:+, under Wine}): launcher $l ms, bare SDL" \
  "program $b ms (pairs: ${launcher_ms[*]} / ${bare_ms[*]})"
# A run without a frame counts 0 ms: a figure from one is no figure.
met=$(less_than "$r" "$(awk -v t="$target" 'BEGIN { print t + 0.0001 }')")
[ "$(less_than 0 "$l")" = 1 ] && [ "$(less_than 0 "$b")" = 1 ] || met=0
verdict "start to first frame, launcher / bare" "${r}x" "at most ${target}x" "$met"

if [ "$wine" != wine ]; then
  rss_mb() {  # rss_mb <command...>: VmRSS 3 s after start, in MB
    "$@" >/dev/null 2>&1 &
    local pid=$!
    bench_pids+=("$pid")
    sleep 3
    awk '/^VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status"
    kill "$pid"; wait "$pid" 2>/dev/null || true
  }
  lm=$(cd "$work" && rss_mb ./VorrinLauncher.exe)
  bm=$(rss_mb "$bare" "$size_w" "$size_h" "$renderer")
  echo "resident memory: launcher's home page $lm MB, bare SDL program $bm MB"
  verdict "resident memory of the home page" "$lm MB" "under 60 MB" "$(less_than "$lm" 60)"
fi
[ "$wine" = wine ] && { /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true; }
last_line
