#!/usr/bin/env bash
# On an X server without direct rendering (Xvfb) the window draws with SDL's software renderer
# and no OpenGL library is ever mapped into the launcher (libGL, Mesa's drivers, LLVM).
# Usage: renderer_choice.sh <launcher> <tree> <font file>; runs itself on an X display of its
# own. Linux only (/proc/<pid>/maps).
set -uo pipefail
launcher=$1
tree=$2
font=$3
if [ -z "${RENDERER_CHOICE_INNER:-}" ]; then
  unset SDL_VIDEO_DRIVER SDL_RENDER_DRIVER
  RENDERER_CHOICE_INNER=1 exec bash "$(dirname "$0")/with_xvfb.sh" bash "$0" "$launcher" "$tree" "$font"
fi
rm -rf "$tree"
mkdir -p "$tree/port/build/work/fonts"
cp "$launcher" "$tree/port/build/work/"
cp "$font" "$tree/port/build/work/fonts/launcher.ttf"
out="$tree/out.txt"
(cd "$tree/port/build/work" && LAUNCHER_BENCH=frames exec "./$(basename "$launcher")" >"$out" 2>/dev/null) &
pid=$!
for _ in $(seq 400); do
  grep -q '^frame' "$out" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
fail=""
grep -q '^frame' "$out" || fail="no frame was shown"
renderer=$(sed -n 's/^renderer //p' "$out")
[ -z "$fail" ] && [ "$renderer" != software ] && fail="the renderer is '$renderer', not software"
if [ -z "$fail" ]; then
  mapped=$(grep -oE '/[^ ]*(libGL|libGLX|libEGL|_dri\.so|libLLVM)[^ ]*' "/proc/$pid/maps" | sort -u)
  [ -n "$mapped" ] && fail="OpenGL is mapped: $(echo $mapped)"
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
if [ -n "$fail" ]; then
  echo "FAIL: $fail" >&2
  exit 1
fi
echo "software renderer, no OpenGL mapped"
