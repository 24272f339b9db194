# Shared by run_case.sh and fuzz/card_values.sh: copies a protocol case's input files into a
# run folder, leaving out what describes the case rather than feeds the run.
# Usage (sourced): copy_case_inputs CASE_DIR WORK_DIR
copy_case_inputs() {
  local f
  for f in "$1"/* "$1"/.[!.]*; do
    [ -e "$f" ] || continue
    case $(basename "$f") in
      expected|args|stdin|status|clock|test-programs|mask.sed|limit|devices|same) ;;
      *) cp -r "$f" "$2/" ;;
    esac
  done
}
