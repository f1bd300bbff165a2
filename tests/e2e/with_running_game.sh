#!/usr/bin/env bash
# Runs a command while the stand-in game runs as <folder>/vorrin_native.exe (or under the second
# name of LAUNCHER_TEST_GAME_PROGRAMS), outside the launcher; passes the command's output through
# and ends with its exit code. The game is stopped and waited for afterwards, also when the
# command fails.
# Usage: with_running_game.sh <fake_game> <folder> [emulator...] -- command...
set -u
fake_game=$1
folder=$2
shift 2
emulator=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  emulator+=("$1")
  shift
done
shift

name=vorrin_native.exe
if [ -n "${LAUNCHER_TEST_GAME_PROGRAMS:-}" ]; then
  IFS=, read -r _ second _ <<<"$LAUNCHER_TEST_GAME_PROGRAMS"
  name=${second:-$name}
fi
mkdir -p "$folder"
cp "$fake_game" "$folder/$name"
printf 'ELF' >"$folder/main.elf"
rm -f "$folder/stop" "$folder/fake_game_run.txt"
# Waits for the file "stop" (at most a minute, then it ends by itself).
printf 'wait-file stop\n' >"$folder/fake_game_control.txt"
(cd "$folder" && exec "${emulator[@]}" "./$name" main.elf >/dev/null 2>&1) &
game=$!
stop_game() {
  touch "$folder/stop"
  wait "$game" 2>/dev/null || true
}
trap stop_game EXIT

# The game records its start first thing; by then its process is there to be seen.
for _ in $(seq 600); do
  [ -f "$folder/fake_game_run.txt" ] && break
  kill -0 "$game" 2>/dev/null || { echo "the stand-in game did not start" >&2; exit 1; }
  sleep 0.05
done
[ -f "$folder/fake_game_run.txt" ] || { echo "the stand-in game did not start in 30 s" >&2; exit 1; }

"$@"
code=$?
trap - EXIT
stop_game
exit $code
