# Result lines of the benchmark scripts (sourced):
#   median <numbers...>           the middle value (the mean of the two middle ones)
#   verdict <label> <figure> <target> <met 0|1>   a result line; a miss is remembered
#   last_line                     "all targets met", or the misses
#   less_than <a> <b>             1 when a < b;  ratio <a> <b>: a / b to two places
bench_misses=()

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
