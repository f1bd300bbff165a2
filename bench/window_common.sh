# Shared by the window benchmarks (sourced): an X server of their own, the demo installation, and
# the measures they read from /proc.
#   start_xvfb <width>x<height>   sets DISPLAY; the server ends with the script
#   cpu_ns <pid>                  processor time of every thread of the process, in ns
# (and the verdict helpers of bench/verdicts.sh)
source "$(dirname "${BASH_SOURCE[0]}")/verdicts.sh"
bench_scratch=$(mktemp -d)
bench_pids=()
bench_end() {
  for pid in "${bench_pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$bench_scratch"
}
trap bench_end EXIT

start_xvfb() {
  local fd_file="$bench_scratch/display.$1"
  rm -f "$fd_file"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 "$1x24" 3>"$fd_file" >/dev/null 2>&1 &
  bench_pids+=($!)
  for _ in $(seq 100); do [ -s "$fd_file" ] && break; sleep 0.05; done
  [ -s "$fd_file" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n 1 "$fd_file")"
  unset SDL_VIDEO_DRIVER WAYLAND_DISPLAY
}

cpu_ns() {
  local total=0 ns
  for f in /proc/"$1"/task/*/schedstat; do
    read -r ns _ <"$f" 2>/dev/null && total=$((total + ns))
  done
  echo "$total"
}

