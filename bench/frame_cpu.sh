#!/usr/bin/env bash
# Processor time per frame of the launcher's real window under Xvfb while the focus moves (a key
# every 50 ms, Down and Up in turn, on the home page), at 1600 x 900 and 3840 x 2160 window
# pixels (the screen is sized so that the launcher's first window has that size).
# Reference, in the same go and interleaved in pairs: bench/bare_window, a bare SDL program that
# clears and presents in a window of the same size with the renderer the launcher chose, sent
# the same keys. Frames are counted from the "frame" lines both write (the launcher's
# LAUNCHER_BENCH=frames); processor time is every thread's (/proc/<pid>/task/*/schedstat), per
# frame drawn. The launcher does not draw a frame that would look like the one on screen (it
# writes "same" for it): its frames a second are the frames on time, drawn or unchanged, and
# the frames drawn are printed beside them.
# Figures are medians of the pairs (the bare program's figure moves with the machine's load:
# more pairs steady the median). Targets: 1600 x 900 within 1.5x the reference; 3840 x 2160
# within 2x and at least 60 frames a second (57 counted, for the timer's slack).
# Usage: bench/frame_cpu.sh [build folder, default build/linux-release] [pairs, default 9]
#        [seconds of keys per run, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux-release}
pairs=${2:-9}
seconds=${3:-5}
source bench/window_common.sh
bash tools/demo/make-demo "$build" "$bench_scratch/Vorrin" >/dev/null
work="$bench_scratch/Vorrin/build/work"
bare="$build/bench/bare_window"
keys=()
for _ in $(seq $((seconds * 10))); do keys+=(Down Up); done
keys=("${keys[@]:0:$((seconds * 20))}")

# run_one <out file> <command...>: prints "<cpu ms per frame drawn> <frames on time a second>
# <frames drawn a second>"
run_one() {
  local out=$1 pid window c0 c1 f0 f1 s0 s1 t0 t1
  shift
  "$@" >"$out" 2>/dev/null &
  pid=$!
  bench_pids+=("$pid")
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && [ "$(grep -c '^frame' "$out")" -gt 0 ] && break
    sleep 0.05
  done
  sleep 1.5  # past the page's fade-in and the first backdrop
  c0=$(cpu_ns "$pid"); f0=$(grep -c '^frame' "$out"); s0=$(grep -c '^same' "$out" || true)
  t0=$(date +%s%N)
  xdotool key --window "$window" --delay 50 "${keys[@]}"
  c1=$(cpu_ns "$pid"); f1=$(grep -c '^frame' "$out"); s1=$(grep -c '^same' "$out" || true)
  t1=$(date +%s%N)
  kill "$pid"; wait "$pid" 2>/dev/null || true
  awk -v c=$((c1 - c0)) -v f=$((f1 - f0)) -v s=$((s1 - s0)) -v t=$((t1 - t0)) \
    'BEGIN { printf "%.4f %.1f %.1f\n", (f > 0) ? c / f / 1e6 : 0, (t > 0) ? (f + s) * 1e9 / t : 0,
             (t > 0) ? f * 1e9 / t : 0 }'
}

# measure <window WxH> <screen WxH> <target ratio> <frames a second wanted, or 0>
measure() {
  local size=$1 screen=$2 target=$3 want_fps=$4 renderer
  start_xvfb "$screen"
  local launcher_ms=() bare_ms=() launcher_fps=() bare_fps=() launcher_drawn=()
  for _ in $(seq "$pairs"); do
    read -r ms fps drawn < <(cd "$work" && LAUNCHER_BENCH=frames run_one \
      "$bench_scratch/launcher.out" ./VorrinLauncher.exe)
    launcher_ms+=("$ms"); launcher_fps+=("$fps"); launcher_drawn+=("$drawn")
    renderer=$(sed -n 's/^renderer //p' "$bench_scratch/launcher.out")
    read -r ms fps drawn < <(run_one "$bench_scratch/bare.out" "$bare" "${size%x*}" "${size#*x}" \
      "$renderer")
    bare_ms+=("$ms"); bare_fps+=("$fps")
  done
  local l b lf
  l=$(median "${launcher_ms[@]}"); b=$(median "${bare_ms[@]}"); lf=$(median "${launcher_fps[@]}")
  echo "$size ($renderer renderer): launcher ${l} ms of CPU a frame drawn, ${lf} frames a second" \
    "on time ($(median "${launcher_drawn[@]}") drawn); bare SDL program ${b} ms at" \
    "$(median "${bare_fps[@]}") (pairs: ${launcher_ms[*]} / ${bare_ms[*]})"
  local r
  r=$(ratio "$l" "$b")
  # A run that showed no frame counts 0 ms: a figure from one is no figure.
  local met
  met=$(less_than "$r" "$(awk -v t="$target" 'BEGIN { print t + 0.0001 }')")
  [ "$(less_than 0 "$l")" = 1 ] && [ "$(less_than 0 "$b")" = 1 ] || met=0
  verdict "CPU a frame at $size, launcher / bare" "${r}x" "at most ${target}x" "$met"
  if [ "$want_fps" != 0 ]; then
    verdict "frames a second at $size while the focus moves" "$lf" "$want_fps" \
      "$(less_than 57 "$lf")"
  fi
  kill "${bench_pids[0]}" 2>/dev/null || true
  bench_pids=("${bench_pids[@]:1}")
}

measure 1600x900 2286x1286 1.5 0
measure 3840x2160 5486x3086 2 60
last_line
