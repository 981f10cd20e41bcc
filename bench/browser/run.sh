#!/usr/bin/env bash
# The file list: a folder of 10,000 files opened against `ls -l`, and the main thread's longest
# pause while a grid of 1,000 pictures draws its thumbnails and scrolls.
set -euo pipefail
build=${1:-build}
QT_QPA_PLATFORM=offscreen MARLOW_RESOURCES="$build/share/marlow/resources" "$build/bench/marlow-bench-browser"
# My Files as the user opens it: a folder of 10,000 files of mixed kinds, never opened before.
QT_QPA_PLATFORM=offscreen MARLOW_RESOURCES="$build/share/marlow/resources" "$build/bench/marlow-bench-myfiles"
