#!/usr/bin/env bash
# The window's icon as the X server holds it (_NET_WM_ICON, which xprop shows as "Icon (W x H)"): the
# title logo when the work folder has a readable one, else the launcher's drawn 64 x 64 face.
# Under Wine (an emulator given), which scales icons to its own sizes, only that there is one.
# Usage: window_icon.sh <launcher> <tree> <test files folder> [emulator...]; runs itself on an X
# display of its own. Needs xdotool and xprop.
set -uo pipefail
launcher=$1
tree=$2
files=$3
shift 3
if [ -z "${WINDOW_ICON_INNER:-}" ]; then
  unset SDL_VIDEO_DRIVER
  WINDOW_ICON_INNER=1 exec bash "$(dirname "$0")/with_xvfb.sh" bash "$0" "$launcher" "$tree" "$files" "$@"
fi

# check <logo file, or "" for none> <expected width and height>
check() {
  local logo=$1 want=$2 window="" icon="" pid
  shift 2
  rm -rf "$tree"
  mkdir -p "$tree/port/build/work"
  cp "$launcher" "$tree/port/build/work/"
  [ -n "$logo" ] && cp "$files/$logo" "$tree/port/build/work/title-logo.png"
  # The screenshot mode keeps its hidden window for more than a second.
  (cd "$tree" && exec "$@" "port/build/work/$(basename "$launcher")" --shot out.bmp >/dev/null 2>&1) &
  pid=$!
  for _ in $(seq 1200); do
    window=$(xdotool search --name '^Vorrin$' 2>/dev/null | head -n 1)
    if [ -n "$window" ]; then
      icon=$(xprop -id "$window" _NET_WM_ICON 2>/dev/null | head -n 1)
      case $icon in *"Icon ("*) break ;; esac
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  wait "$pid"
  local got
  got=$(sed -nE 's/.*Icon \(([0-9]+) x ([0-9]+)\).*/\1 \2/p' <<<"$icon")
  # Wine hands the X server its own icon sizes: there the icon must be there, whatever its size.
  [ $# -gt 0 ] && [ -n "$got" ] && want=$got
  if [ "$got" != "$want" ]; then
    echo "FAIL: with logo '${logo:-none}' the icon is '${got:-not set}', expected '$want'" >&2
    exit 1
  fi
}

emulator=("$@")
check alpha.png "40 20" "${emulator[@]}"
check "" "64 64" "${emulator[@]}"
check corrupt.png "64 64" "${emulator[@]}"
echo "icons as expected"
