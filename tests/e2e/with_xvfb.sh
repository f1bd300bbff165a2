#!/usr/bin/env bash
# Runs a command on an X display of its own. Xvfb picks a free display number itself and says
# which (-displayfd), so runs that start together never share one; xvfb-run -a guesses a number
# and races. Passes the command's output and exit code through; the server ends with it, after
# the Wine of $WINEPREFIX when VORRIN_WAIT_FOR_WINE is set.
# Usage: with_xvfb.sh command...
set -u
if [ ! -w /tmp ]; then
  # Xvfb makes its socket and lock file in /tmp, and nowhere else; ctest counts this line as
  # a skip.
  echo "skipped: /tmp is not writable, and an X server needs it" >&2
  exit 77
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/vorrin-xvfb.XXXXXX")
Xvfb -displayfd 3 -nolisten tcp -screen 0 1920x1080x24 3>"$dir/display" >"$dir/log" 2>&1 &
server=$!
end_server() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$dir"
}
trap end_server EXIT
for _ in $(seq 200); do
  [ -s "$dir/display" ] && break
  kill -0 "$server" 2>/dev/null || { cat "$dir/log" >&2; echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
[ -s "$dir/display" ] || { echo "Xvfb gave no display in 10 s" >&2; exit 1; }
DISPLAY=":$(head -n 1 "$dir/display")"
export DISPLAY
"$@"
code=$?
# A Windows program's Wine processes (its desktop among them) end while their display is still
# there, so the prefix is free for the next display test.
if [ -n "${VORRIN_WAIT_FOR_WINE:-}" ] && [ -n "${WINEPREFIX:-}" ]; then
  timeout 60 /usr/lib/wine/wineserver -w
fi
exit $code
