# Shared by the window benchmarks (sourced): an X server of their own, the demo installation, and
# the measures they read from /proc.
#   start_xvfb <width>x<height>   sets DISPLAY; the server ends with the script
#   cpu_ns <pid>                  processor time of every thread of the process, in ns
#   median <numbers...>           the middle value (the mean of the two middle ones)
#   verdict <label> <figure> <target> <met 0|1>   a result line; a miss is remembered
#   last_line                     "all targets met", or the misses
bench_scratch=$(mktemp -d)
bench_misses=()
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

median() {
  printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {
    if (NR == 0) { print "nan"; exit }
    if (NR % 2) print v[(NR + 1) / 2]; else printf "%.10g\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

verdict() {
  printf '%s: %s (target %s)%s\n' "$1" "$2" "$3" "$([ "$4" = 1 ] && echo "" || echo " MISSED")"
  [ "$4" = 1 ] || bench_misses+=("$1")
}

last_line() {
  if [ ${#bench_misses[@]} -eq 0 ]; then
    echo "all targets met"
  else
    local IFS=';'
    echo "MISSED: ${bench_misses[*]}"
  fi
}

# less_than <a> <b>: 1 when a < b
less_than() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b) ? 1 : 0 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }
