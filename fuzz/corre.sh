#!/usr/bin/env bash
# Runs each fuzz target for a bounded time on a copy of its seed corpus and
# prints its executions; exits non-zero when a target finds anything.
#   fuzz/corre.sh BUILD_DIR SECONDS [JOBS] [TARGET...]
# JOBS > 1 runs that many independent workers per target on the one corpus
# (libFuzzer -jobs); their executions are added up.
set -u
build=$(cd "$1" && pwd)
segundos=$2
jobs=${3:-1}
shift $(($# < 3 ? $# : 3))
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_bdatos fuzz_diario fuzz_teclas fuzz_pantallas fuzz_hoja fuzz_csv)
aqui=$(cd "$(dirname "$0")" && pwd)
trabajo=$(mktemp -d /tmp/torvenia-fuzz.XXXXXX)
export LSAN_OPTIONS="suppressions=$aqui/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1"
fallos=0
for t in "${targets[@]}"; do
  mkdir -p "$trabajo/$t/corpus" "$trabajo/$t/hallazgos"
  args=(-max_total_time="$segundos" -timeout=20 -rss_limit_mb=2048 -max_len=8192
        -print_final_stats=1 -artifact_prefix="$trabajo/$t/hallazgos/")
  [ "$jobs" -gt 1 ] && args+=(-jobs="$jobs" -workers="$jobs")
  inicio=$(date +%s)
  # -jobs writes each worker's log as fuzz-N.log in the current folder.
  (cd "$trabajo/$t" &&
    "$build/fuzz/$t" "${args[@]}" "$trabajo/$t/corpus" "$aqui/corpus/$t" >"$trabajo/$t/log" 2>&1)
  rc=$?
  fin=$(date +%s)
  execs=$(cat "$trabajo/$t"/log "$trabajo/$t"/fuzz-*.log 2>/dev/null |
    grep -oE 'stat::number_of_executed_units: *[0-9]+' | grep -oE '[0-9]+$' |
    awk '{s += $1} END {print s + 0}')
  hallados=$(find "$trabajo/$t/hallazgos" -type f | wc -l)
  echo "$t: ${execs:-?} executions in $((fin - inicio)) s, $jobs worker(s), $hallados finding(s), exit $rc"
  if [ "$rc" -ne 0 ] || [ "$hallados" -ne 0 ]; then
    fallos=1
    cat "$trabajo/$t"/log "$trabajo/$t"/fuzz-*.log 2>/dev/null |
      grep -E 'ERROR|runtime error|fuzz_[a-z]+:|SUMMARY' | head -20
    ls "$trabajo/$t/hallazgos"
  fi
done
if [ "$fallos" -eq 0 ]; then rm -rf "$trabajo"; else echo "logs and findings in $trabajo"; fi
exit "$fallos"
