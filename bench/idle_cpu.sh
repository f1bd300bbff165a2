#!/usr/bin/env bash
# The launcher's processor time (every thread, /proc/<pid>/task/*/schedstat) as a share of one
# core, in its real window under Xvfb, against bench/bare_window in the same go:
#   idle home page, visible (the pulse and the drifting picture move it now and then), against
#     the bare SDL program's --idle window, which draws only when asked;
#   minimised (the window state a window manager would set), against the same idle window;
#   an install started from the window with its progress moving, against the bare program
#     drawing every frame at the display's rate (what a window that always moves costs).
# Each pair runs launcher then reference, `pairs` times; medians.
# Targets: idle under 5 % of a core, minimised under 1 %, the install under 1.5x the bare
# program drawing every frame.
# Usage: bench/idle_cpu.sh [build folder, default build/linux-release] [pairs, default 3]
#        [seconds a measure, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux-release}
pairs=${2:-3}
seconds=${3:-5}
source bench/window_common.sh
start_xvfb 1920x1080
bare="$build/bench/bare_window"
hz=$(getconf CLK_TCK)

share() {  # share <pid> <seconds>: % of one core over that time
  local a b
  a=$(cpu_ns "$1"); sleep "$2"; b=$(cpu_ns "$1")
  awk -v n=$((b - a)) -v s="$2" 'BEGIN { printf "%.2f", n / 1e7 / s }'
}
launch() {  # launch <out> <command...>: starts it in its own demo tree, prints the pid
  local out=$1
  shift
  "$@" >"$out" 2>/dev/null &
  echo $!
}
window_of() {
  local w=""
  for _ in $(seq 100); do
    w=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$w" ] && break
    sleep 0.05
  done
  echo "$w"
}

idle=() minimised=() installing=() bare_idle=() bare_drawing=()
for i in $(seq "$pairs"); do
  tree="$bench_scratch/tree$i"
  bash tools/demo/make-demo "$build" "$tree/Vorrin" >/dev/null
  export VESK_SEARCH_ROOTS="$tree/inputs" REFERENCE_INSTALL_DELAY=0.3
  app=$(cd "$tree/Vorrin/build/work" && launch /dev/null ./VorrinLauncher.exe)
  bench_pids+=("$app")
  window=$(window_of "$app")
  sleep 2
  idle+=("$(share "$app" "$seconds")")
  xprop -id "$window" -f _NET_WM_STATE 32a -set _NET_WM_STATE _NET_WM_STATE_HIDDEN || true
  sleep 1
  minimised+=("$(share "$app" "$seconds")")
  xprop -id "$window" -remove _NET_WM_STATE || true
  sleep 1
  # PLAY opens the install page; once the game files are found, INSTALL is focused.
  xdotool key --window "$window" Return
  sleep 3
  xdotool key --window "$window" Return
  sleep 1
  installing+=("$(share "$app" "$seconds")")
  kill "$app"; wait "$app" 2>/dev/null || true

  ref=$(launch /dev/null "$bare" 1344 756 software --idle)
  bench_pids+=("$ref")
  sleep 2
  bare_idle+=("$(share "$ref" "$seconds")")
  kill "$ref"; wait "$ref" 2>/dev/null || true
  ref=$(launch /dev/null "$bare" 1344 756 software)
  bench_pids+=("$ref")
  sleep 2
  bare_drawing+=("$(share "$ref" "$seconds")")
  kill "$ref"; wait "$ref" 2>/dev/null || true
done
i=$(median "${idle[@]}") m=$(median "${minimised[@]}") n=$(median "${installing[@]}")
bi=$(median "${bare_idle[@]}") bd=$(median "${bare_drawing[@]}")
echo "idle home page, visible: $i % of a core; bare idle window: $bi % (pairs: ${idle[*]} / ${bare_idle[*]})"
verdict "idle home page" "$i %" "under 5 %" "$(less_than "$i" 5)"
echo "minimised: $m % of a core (pairs: ${minimised[*]})"
verdict "minimised" "$m %" "under 1 %" "$(less_than "$m" 1)"
echo "install running, visible: $n % of a core; bare program drawing every frame: $bd % (pairs: ${installing[*]} / ${bare_drawing[*]})"
r=$(ratio "$n" "$bd")
verdict "install running, against a window drawing every frame" "${r}x" "at most 1.5x" \
  "$(less_than "$r" 1.5001)"
last_line
