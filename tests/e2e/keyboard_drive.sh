#!/usr/bin/env bash
# Drives the launcher with the keyboard in a real X window, as a user would: to the settings
# page, two settings stepped (each written to graphics.ini at once), back, and QUIT.
# Usage: keyboard_drive.sh <launcher> <tree> [emulator...]; runs itself on an X display of its
# own (with_xvfb.sh). Needs xdotool and Python 3 with PIL (for reading the screen).
set -euo pipefail
launcher=$1
tree=$2
shift 2

if [ -z "${KEYBOARD_DRIVE_INNER:-}" ]; then
  rm -rf "$tree"
  mkdir -p "$tree/port/build/work"
  cp "$launcher" "$tree/port/build/work/"
  unset SDL_VIDEO_DRIVER
  KEYBOARD_DRIVE_INNER=1 exec bash "$(dirname "$0")/with_xvfb.sh" "$0" "$launcher" "$tree" "$@"
fi

ini="$tree/port/build/config/graphics.ini"
cd "$tree"
"$@" "$tree/port/build/work/$(basename "$launcher")" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$ini" ] && { echo "graphics.ini:" >&2; cat -A "$ini" >&2; }
  exit 1
}

# Waits (at most 30 s) until the command succeeds.
wait_until() {
  local what=$1
  shift
  for _ in $(seq 300); do
    if "$@"; then return 0; fi
    kill -0 $pid 2>/dev/null || fail "the launcher ended while waiting for $what"
    sleep 0.1
  done
  fail "no $what within 30 s"
}

ini_has() { [ -f "$ini" ] && grep -qxF "$1"$'\r' "$ini"; }

window=""
# Keys sent before the loop runs would be lost: wait for the first frame (the blue of the
# gradient's top-right corner; a window not yet drawn is black or white). The window is looked
# up each time, since a renderer may make its window again.
frame_drawn() {
  window=$(xdotool search --onlyvisible --name '^Vorrin$' 2>/dev/null | head -n 1)
  [ -n "$window" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)" || return 1
  /usr/bin/python3 - "$X" "$Y" "$WIDTH" <<'PY'
import os, sys
from PIL import ImageGrab
x, y, w = (int(v) for v in sys.argv[1:4])
r, g, b = ImageGrab.grab(xdisplay=os.environ["DISPLAY"]).convert("RGB").getpixel((x + w - 4, y + 4))
sys.exit(0 if b > 100 and r < 90 else 1)
PY
}
wait_until "first frame" frame_drawn
xdotool windowfocus --sync "$window"

keys() { xdotool key --delay 60 "$@"; }

# Home: PLAY, GAME, SETTINGS; Return opens the settings page on DISPLAY.
keys Down Down Return
keys Right
wait_until "window = borderless" ini_has "window = borderless"
# VOLUME is the seventh setting; left from System wraps to 100 %.
keys Down Down Down Down Down Down Left
wait_until "volume = 100" ini_has "volume = 100"
# Back to the home page; up from PLAY wraps to QUIT.
keys Escape Up Return

for _ in $(seq 300); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
kill -0 $pid 2>/dev/null && fail "the launcher did not quit"
trap - EXIT
wait $pid || fail "exit code $?"
[ "$(grep -c . "$ini")" -eq 2 ] || fail "graphics.ini should hold exactly the two settings"
echo "driven: $(tr -d '\r' <"$ini" | paste -sd ' ')"
