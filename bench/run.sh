#!/usr/bin/env bash
# make bench: builds the benchmark programs and runs every bench/<folder>/run.sh, each of which
# prints its figures and its ratios against a peer measured in the same run.
# Usage: bash bench/run.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
targets=$(cmake --build "$build" --target help 2>/dev/null | sed -n 's/^\(marlow-bench-[a-z-]*\):.*/\1/p' | sort -u)
for target in $targets; do
  cmake --build "$build" --target "$target" -j "${JOBS:-2}" >/dev/null
done
for script in "$here"/*/run.sh; do
  [ -f "$script" ] || continue
  echo "== $(basename "$(dirname "$script")")"
  bash "$script" "$build"
done
