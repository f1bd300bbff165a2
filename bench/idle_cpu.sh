#!/usr/bin/env bash
# The launcher's processor time on an idle home page in a visible window under Xvfb (10 s),
# minimised (5 s), and during an install started from the window with its progress moving
# (8 s), as a share of one core, from /proc/<pid>/stat (every thread of the launcher, not the
# installer). Xvfb has no vsync, so this shows the frame pacing. Targets: under 5 % idle,
# under 30 % during the install.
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
export VESK_SEARCH_ROOTS="$scratch/inputs" REFERENCE_INSTALL_DELAY=0.3
(cd "$scratch/Vorrin/build/work" && exec ./VorrinLauncher.exe) >/dev/null 2>&1 &
app=$!
sleep 3
ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
hz=$(getconf CLK_TCK)
measure() {  # measure <label> <seconds>
  local a b
  a=$(ticks); sleep "$2"; b=$(ticks)
  echo "$1: $(awk -v t=$((b - a)) -v hz="$hz" -v s="$2" 'BEGIN { printf "%.1f", t * 100 / hz / s }')% of one core over $2 s"
}
measure "idle home page, visible" 10
if command -v xdotool >/dev/null; then
  window=$(xdotool search --pid "$app" | head -1 || true)
  if [ -n "$window" ]; then
    # No window manager runs under Xvfb to minimise it: set the state one would set.
    xprop -id "$window" -f _NET_WM_STATE 32a -set _NET_WM_STATE _NET_WM_STATE_HIDDEN || true
    sleep 1
    measure "minimised" 5
    xprop -id "$window" -remove _NET_WM_STATE || true
    sleep 1
    # PLAY opens the install page; once the game files are found, INSTALL is focused.
    xdotool key --window "$window" Return
    sleep 3
    xdotool key --window "$window" Return
    sleep 1
    measure "install running, visible" 8
  fi
fi
