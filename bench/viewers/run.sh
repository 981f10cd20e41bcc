#!/usr/bin/env bash
# The text reader: a page turn on 2 MB of English and of Chinese against the character rule in
# the same process, and the first page of a 20 MB text.
set -euo pipefail
build=${1:-build}
QT_QPA_PLATFORM=offscreen MARLOW_RESOURCES="$build/share/marlow/resources" "$build/bench/marlow-bench-viewers"
