# The CPUs a benchmark may use: the set it was started in, never more. The
# machine may be shared, and whoever started the benchmark gave it its cores
# (`taskset -c 4-7 make bench`); a run pinned to fewer takes them from that
# set. Sourced by the bench scripts:
#   cpus_list          the set as the kernel writes it (0-3,8)
#   cpus_allowed       the set, one CPU a line
#   cpus_first N       the first N of them as a list for taskset -c (all of
#                      them where the set has fewer)
#   cpus_say           one line naming the set, for the figures' header

cpus_list() {
  list=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status 2>/dev/null)
  if [ -z "$list" ] && command -v taskset >/dev/null 2>&1; then
    list=$(taskset -cp $$ 2>/dev/null | sed 's/.*: *//')
  fi
  if [ -z "$list" ]; then
    # Nothing says: every CPU the system has online.
    list=0-$(($(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 1) - 1))
  fi
  echo "$list"
}

cpus_allowed() {
  cpus_list | tr ',' '\n' | awk -F- 'NF == 1 { print $1 } NF == 2 { for (c = $1; c <= $2; c++) print c }'
}

cpus_first() {
  cpus_allowed | head -n "$1" | paste -sd, -
}

cpus_say() {
  echo "CPUs: $(cpus_list) ($(cpus_allowed | wc -l) of $(getconf _NPROCESSORS_ONLN 2>/dev/null || echo '?') online)"
}
