#!/usr/bin/env bash
# The launcher's processor time on an idle home page in a visible window under Xvfb (10 s), and
# minimised (5 s), as a share of one core, from /proc/<pid>/stat. Xvfb has no vsync, so this
# shows the frame pacing. Target: under 5 % idle.
# Usage: bench/idle_cpu.sh [launcher, default build/linux-release/bin/VorrinLauncher.exe]
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=${1:-build/linux-release/bin/VorrinLauncher.exe}
scratch=$(mktemp -d)
exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb $app 2>/dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 50); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$scratch/display")"
bash tools/demo/make-demo "$(dirname "$(dirname "$launcher")")" "$scratch/Vorrin" >/dev/null
cp "$launcher" "$scratch/Vorrin/build/work/VorrinLauncher.exe"
(cd "$scratch/Vorrin/build/work" && exec ./VorrinLauncher.exe) >/dev/null 2>&1 &
app=$!
sleep 3
ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
hz=$(getconf CLK_TCK)
measure() {  # measure <label> <seconds>
  local a b
  a=$(ticks); sleep "$2"; b=$(ticks)
  echo "$1: $(( (b - a) * 100 / hz / $2 ))% of one core over $2 s"
}
measure "idle home page, visible" 10
if command -v xdotool >/dev/null; then
  window=$(xdotool search --pid "$app" | head -1 || true)
  if [ -n "$window" ]; then
    xdotool windowminimize "$window" || true
    sleep 1
    measure "minimised" 5
  fi
fi
