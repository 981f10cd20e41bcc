#!/usr/bin/env bash
# make fuzz: builds the fuzz targets with clang as libFuzzer programs under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-fuzz/), then runs each for FUZZ_SECONDS (default 60) from
# its seed corpus. New inputs collect in build-fuzz/corpus/<target>; a crash leaves its input in
# build-fuzz/crashes/ and fails the run: copy it into tests/fuzz/corpus/<target>/ with the fix,
# so `make test` replays it from then on. FUZZ_TARGETS picks targets (default: all). A target with
# tests/fuzz/dict/<target>.dict gets that dictionary.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARLOW_FUZZ=ON >/dev/null
cmake --build "$build" --target marlow_fuzzers -j "${JOBS:-2}"
targets=${FUZZ_TARGETS:-$(ls tests/fuzz/corpus)}
mkdir -p "$build/crashes"
export MARLOW_RESOURCES="$PWD/$build/share/marlow/resources" QT_QPA_PLATFORM=offscreen
status=0
printf '%-16s %12s %10s %10s %8s\n' target executions exec/s coverage crashes
for target in $targets; do
  mkdir -p "$build/corpus/$target"
  log="$build/fuzz-$target.log"
  set +e
  dict=()
  if [ -f "tests/fuzz/dict/$target.dict" ]; then dict=(-dict="tests/fuzz/dict/$target.dict"); fi
  "$build/bin/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 "${dict[@]}" \
    -rss_limit_mb=4096 -artifact_prefix="$build/crashes/$target-" \
    "$build/corpus/$target" "tests/fuzz/corpus/$target" >"$log" 2>&1
  result=$?
  set -e
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  crashes=$(ls "$build/crashes" | grep -c "^$target-" || true)
  printf '%-16s %12s %10s %10s %8s\n' "$target" "${runs:-?}" "${speed:-?}" "${cov:-?}" "$crashes"
  if [ "$result" -ne 0 ]; then
    status=1
    grep -m3 -E 'ERROR|SUMMARY|Test unit written' "$log" || true
  fi
done
exit $status
