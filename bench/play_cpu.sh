#!/usr/bin/env bash
# The launcher's own processor time while the game runs: --play with the fake game sleeping for
# 10 s. While the game runs nothing is drawn and the loop wakes every 250 ms to poll it.
# CPU time is read from /proc/<pid>/schedstat (nanoseconds on a CPU, the launcher alone, not its
# children): "start-up" until the game runs, "during the run" from then until the game ends.
# Reference in the same run: the same reading of the fake game, a process that only sleeps.
# Target: under 50 ms for the launcher during the 10 s run.
# Usage: bench/play_cpu.sh [build folder, default build/linux-release]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux-release}
source bench/verdicts.sh
# The dummy video driver has no event wait of its own (SDL then polls every millisecond), so
# the run uses a real X server when xvfb-run is there, as a desktop would.
if command -v xvfb-run >/dev/null && [ -z "${VORRIN_BENCH_INNER:-}" ]; then
  command -v xauth >/dev/null || { echo "play_cpu: xvfb-run needs xauth (scripts/setup-deps installs it)" >&2; exit 1; }
  export VORRIN_BENCH_INNER=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$PWD/bench/play_cpu.sh" "$build"
fi
if [ -n "${VORRIN_BENCH_INNER:-}" ]; then unset SDL_VIDEO_DRIVER; else export SDL_VIDEO_DRIVER=dummy; fi

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
work="$tree/port/build/work"
mkdir -p "$work" "$tree/port/build/config" "$tree/my dump/exefs" "$tree/my dump/romfs"
cp "$build/bin/VorrinLauncher.exe" "$work/"
cp "$build/fakes/fake_game.exe" "$work/vorrin_native.exe"
echo dll > "$work/vorrin_game.dll"
echo ELF > "$tree/my dump/exefs/main.elf"
printf 'game = %s\r\n' "$tree/my dump" > "$tree/port/build/config/launcher.ini"
printf 'sleep 10000\nexit 0\n' > "$work/fake_game_control.txt"
cpu_ns() { awk '{print $1}' "/proc/$1/schedstat" 2>/dev/null || true; }

"$work/VorrinLauncher.exe" --play >/dev/null &
launcher=$!
game=
for _ in $(seq 200); do
  game=$(pgrep -P "$launcher" -f vorrin_play.exe || true)
  [ -n "$game" ] && break
  sleep 0.05
done
[ -n "$game" ] || { echo "the game did not start"; kill "$launcher"; exit 1; }
at_start=$(cpu_ns "$launcher")
last=$at_start
game_last=0
while kill -0 "$game" 2>/dev/null; do
  now=$(cpu_ns "$launcher"); [ -n "$now" ] && last=$now
  g=$(cpu_ns "$game"); [ -n "$g" ] && game_last=$g
  sleep 0.2
done
now=$(cpu_ns "$launcher"); [ -n "$now" ] && last=$now
wait "$launcher"
code=$?
echo "launcher start-up until the game ran: $((at_start / 1000000)) ms of CPU"
echo "launcher during the 10 s run: $(((last - at_start) / 1000000)).$((((last - at_start) / 100000) % 10)) ms of CPU (target < 50)"
echo "reference, the sleeping fake game: $((game_last / 1000000)).$(((game_last / 100000) % 10)) ms of CPU"
echo "launcher exit code after a clean run: $code"
during=$(( (last - at_start) / 1000000 ))
verdict "launcher during the 10 s run" "$during ms of CPU" "under 50 ms" "$(less_than "$during" 50)"
[ "$code" = 0 ] || verdict "exit code after a clean run" "$code" "0" 0
last_line
