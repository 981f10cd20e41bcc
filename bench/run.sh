#!/usr/bin/env bash
# make bench: builds the benchmark programs and runs each bench/<folder>: its run.sh when it has
# one, else the program marlow-bench-<folder>. Each prints its figures and its ratios against a
# peer measured in the same run. Usage: bash bench/run.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
targets=$(cmake --build "$build" --target help 2>/dev/null | sed -n 's/^\(marlow-bench-[a-z-]*\):.*/\1/p' | sort -u)
for target in $targets; do
  cmake --build "$build" --target "$target" -j "${JOBS:-2}" >/dev/null
done
for folder in "$here"/*/; do
  name=$(basename "$folder")
  if [ -f "$folder/run.sh" ]; then
    echo "== $name"
    bash "$folder/run.sh" "$build"
  elif [ -x "$build/bench/marlow-bench-$name" ]; then
    echo "== $name"
    "$build/bench/marlow-bench-$name"
  fi
done
