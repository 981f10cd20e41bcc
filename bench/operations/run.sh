#!/usr/bin/env bash
# Copy and paste, ZIP and unzip through a list, against cp -r, zip -r and unzip in the same run.
# The data (about 5 GiB at the peak) lives in a temporary folder under /tmp, removed at the end.
set -euo pipefail
build=${1:-build}
shift || true
QT_QPA_PLATFORM=offscreen MARLOW_RESOURCES="$build/share/marlow/resources" "$build/bench/marlow-bench-operations" "$@"
