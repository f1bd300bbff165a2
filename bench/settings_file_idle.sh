#!/usr/bin/env bash
# The idle home page in a visible window under Xvfb (10 s, the GAME row focused, whose subline
# shows the game folder) with a launcher.ini whose `game = …` value is 50 MB, against the same launcher with a one-line launcher.ini, started in the same
# run: processor time as a share of one core (/proc/<pid>/stat) and the peak resident memory
# (VmHWM). The settings reader refuses a file over 1 MiB, so nothing of it stays in memory or
# is looked at per frame. Targets: processor time at most 1.5 times the reference (plus one
# tick), peak memory at most 20 MB over it.
# Usage: bench/settings_file_idle.sh [launcher, default build/linux-release/bin/VorrinLauncher.exe]
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=${1:-build/linux-release/bin/VorrinLauncher.exe}
scratch=$(mktemp -d)
exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 >/dev/null 2>&1 &
xvfb=$!
app=""
trap 'kill $xvfb $app 2>/dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 50); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$scratch/display")"
bash tools/demo/make-demo "$(dirname "$(dirname "$launcher")")" "$scratch/Vorrin" >/dev/null
cp "$launcher" "$scratch/Vorrin/build/work/VorrinLauncher.exe"
# A built game, so that the home page shows the game folder (its row, its subline).
touch "$scratch/Vorrin/build/work/vorrin_native.exe" "$scratch/Vorrin/build/work/vorrin_game.dll"
config="$scratch/Vorrin/build/config"
mkdir -p "$config"
hz=$(getconf CLK_TCK)

# run <label>: starts the launcher on the launcher.ini in place, prints "<ticks> <peak kB>".
run() {
  (cd "$scratch/Vorrin/build/work" && exec ./VorrinLauncher.exe) >/dev/null 2>&1 &
  app=$!
  sleep 3
  local window
  window=$(xdotool search --name Vorrin 2>/dev/null | head -1 || true)
  if [ -n "$window" ]; then
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key --window "$window" Down
  fi
  sleep 1
  local a b
  a=$(awk '{print $14 + $15}' "/proc/$app/stat")
  sleep 10
  b=$(awk '{print $14 + $15}' "/proc/$app/stat")
  local peak
  peak=$(awk '/VmHWM/ {print $2}' "/proc/$app/status")
  kill "$app"
  wait "$app" 2>/dev/null || true
  app=""
  echo "$((b - a)) $peak"
}

printf 'game = /nowhere\r\n' >"$config/launcher.ini"
read -r ref_ticks ref_peak < <(run)
{ printf 'game = '; head -c 50000000 /dev/zero | tr '\0' 'd'; printf '\n'; } >"$config/launcher.ini"
read -r big_ticks big_peak < <(run)

share() { awk -v t="$1" -v hz="$hz" 'BEGIN { printf "%.1f", t * 100 / hz / 10 }'; }
echo "one-line launcher.ini: $(share "$ref_ticks")% of one core, peak ${ref_peak} kB"
echo "50 MB game value:      $(share "$big_ticks")% of one core, peak ${big_peak} kB"
ok=1
[ "$big_ticks" -le $((ref_ticks * 3 / 2 + 1)) ] || ok=0
[ "$big_peak" -le $((ref_peak + 20000)) ] || ok=0
[ $ok = 1 ] && echo "within the targets" || { echo "over a target"; exit 1; }
