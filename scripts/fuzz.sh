#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz (clang, its own build folder)
# and runs each: first its regression inputs once each, then fuzzing for a
# fixed time from its seed corpus, printing executions and coverage.
#
#   scripts/fuzz.sh [--seconds N] [--seconds-for HARNESS=N]... [--build DIR] [HARNESS...]
#
# N defaults to 300 (the CI stage passes a short time, and a longer one for
# the harnesses that find most per minute). The corpus that each
# run grows is kept in DIR/corpus/HARNESS for the next run; inputs that
# crash, leak, hang or exceed the memory limit land in DIR/findings/HARNESS.
# Exits non-zero when any harness fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds=300
declare -A seconds_for=()
build="$root/build-fuzz"
harnesses=()
while (($#)); do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --seconds-for) seconds_for["${2%%=*}"]="${2#*=}"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) harnesses+=("$1"); shift ;;
  esac
done

# Limits of every run: memory in all and in one allocation (a picture bomb
# shows up here; the largest picture the player takes needs 192 MB), and time
# per input (a quadratic reader shows up here).
limits=(-rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10)

CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTX_FUZZ=ON -DTX_BUILD_WINDOWS=OFF >/dev/null
cmake --build "$build" --target tx_fuzzers -j "$(nproc)" >/dev/null
rm -rf "$build/inputs"
python3 "$root/tests/fuzz/make_seeds.py" "$build/inputs"
((${#harnesses[@]})) || mapfile -t harnesses < "$build/fuzzers.txt"

failed=()
printf '%-18s %12s %8s %8s %8s  %s\n' harness executions exec/s cov ft result
for name in "${harnesses[@]}"; do
  [ -n "$name" ] || continue
  program="$build/tests/fuzz/fuzz_$name"
  corpus="$build/corpus/$name"
  findings="$build/findings/$name"
  log="$build/logs/$name.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  # The harnesses that write files do so in memory where it can be had:
  # several times the executions of a disk.
  scratch_base="$build"
  [ -d /dev/shm ] && [ -w /dev/shm ] && scratch_base=/dev/shm
  scratch="$(mktemp -d "$scratch_base/tx-fuzz-$name.XXXXXX")"
  seeds="$build/inputs/$name/seeds"
  regressions="$build/inputs/$name/regressions"
  result=ok

  # Scratch files of the harnesses go to a folder of their own.
  export TMPDIR="$scratch"
  if [ -d "$regressions" ] && ! "$program" "${limits[@]}" -artifact_prefix="$findings/" \
      "$regressions"/* >"$log" 2>&1; then
    result="regression failed"
  fi
  if [ "$result" = ok ]; then
    dirs=("$corpus")
    [ -d "$seeds" ] && dirs+=("$seeds")
    if ! "$program" "${limits[@]}" -max_total_time="${seconds_for[$name]:-$seconds}" -print_final_stats=1 \
        -artifact_prefix="$findings/" "${dirs[@]}" >>"$log" 2>&1; then
      result="FOUND (see $findings)"
    fi
  fi
  rm -rf "$scratch"
  unset TMPDIR

  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$( (grep -o "cov: [0-9]*" "$log" || true) | tail -1 | cut -d" " -f2)
  ft=$( (grep -o "ft: [0-9]*" "$log" || true) | tail -1 | cut -d" " -f2)
  printf '%-18s %12s %8s %8s %8s  %s\n' "$name" "${executions:--}" "${rate:--}" "${cov:--}" "${ft:--}" "$result"
  if [ "$result" != ok ]; then
    failed+=("$name")
    (grep -E 'ERROR|fuzz check failed|SUMMARY|Test unit written|Running:' "$log" || true) | tail -12 | sed 's/^/    /'
  fi
done

if ((${#failed[@]})); then
  echo "fuzzing failed: ${failed[*]} (logs in $build/logs)"
  exit 1
fi
