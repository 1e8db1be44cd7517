#!/usr/bin/env bash
# Fuzzes each harness of fuzz/ for a given time with libFuzzer (clang).
# Usage: scripts/fuzz.sh SECONDS [HARNESS...]     (default: all of them)
#   FUZZ_JOBS=4   how many harnesses run at once
#   FUZZ_FORK=1   processes per harness (libFuzzer -fork=N when above 1), for
#                 the slow harnesses (dtt_load, converter)
# Each harness starts from its seed corpus (fuzz/corpus/NAME) and keeps what
# it finds in build-fuzz/corpus/NAME; a crashing input lands in
# build-fuzz/artifacts/NAME: copy it to fuzz/regressions/NAME so that the
# ordinary test suite replays it. Prints the executions of every harness.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/deps.sh
telvora_install_deps

seconds=${1:?usage: scripts/fuzz.sh SECONDS [HARNESS...]}
shift
harnesses=("$@")
if [ "${#harnesses[@]}" -eq 0 ]; then
  harnesses=(dtt_load front_sort hex_code hex_format)
fi
jobs=${FUZZ_JOBS:-4}
fork=${FUZZ_FORK:-1}
fork_args=()
[ "$fork" -gt 1 ] && fork_args=(-fork="$fork")

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTELVORA_FUZZ=ON >/dev/null
targets=()
for h in "${harnesses[@]}"; do targets+=("fuzz_$h"); done
cmake --build build-fuzz -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target "${targets[@]}"

run_one() {
  local h=$1 out=build-fuzz/logs/$1.log
  mkdir -p "build-fuzz/corpus/$h" "build-fuzz/artifacts/$h" build-fuzz/logs
  QT_QPA_PLATFORM=offscreen \
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "build-fuzz/fuzz/fuzz_$h" "${fork_args[@]}" -max_total_time="$seconds" -print_final_stats=1 \
      -max_len=90000 -rss_limit_mb=4096 -timeout=20 \
      -artifact_prefix="build-fuzz/artifacts/$h/" \
      "build-fuzz/corpus/$h" "fuzz/corpus/$h" "fuzz/regressions/$h" >"$out" 2>&1 || true
  local execs
  # The final statistics; in fork mode the last progress line, "#N: ...".
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$out" | grep -o '[0-9]*$' || true)
  [ -n "$execs" ] || execs=$(grep -o '^#[0-9]*' "$out" | tail -n 1 | tr -d '#' || true)
  [ -n "$execs" ] || execs='?'

  local found
  found=$(find "build-fuzz/artifacts/$h" -type f | wc -l)
  printf '%-12s %6s s x %s  %12s executions  %s faulty inputs\n' "$h" "$seconds" "$fork" "$execs" "$found"
}

running=0
for h in "${harnesses[@]}"; do
  run_one "$h" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait
