# Shared by the speed scripts: runs `big.par` through zevan in the current directory, checks
# that the program ended normally, prints the whole run's time and leaves it in $zevan_seconds.
# Usage: timed_zevan_run PROGRAM [LABEL_WIDTH]
timed_zevan_run() {
  local program=$1 width=${2:-35} start end
  start=$(date +%s.%N)
  "$zevan" -R big.par >/dev/null
  end=$(date +%s.%N)
  grep -q "FIN NORMALE DU PROGRAMME $program" big.lis || { echo "zevan run failed"; exit 1; }
  zevan_seconds=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }')
  printf "%-${width}s %s s\n" "zevan $program, whole run:" "$zevan_seconds"
}
