#!/usr/bin/env bash
# make test-asan: the unit, media and UI tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/). make test-tsan: the same with ThreadSanitizer
# (build-tsan/). Suppressions for the libraries we call but do not build are in
# tools/sanitizers/; a report from our own code fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:?asan or tsan}
case "$kind" in
  asan) flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined" ;;
  tsan) flags="-fsanitize=thread -fno-omit-frame-pointer" ;;
  *) echo "usage: sanitize.sh asan|tsan" >&2; exit 2 ;;
esac
build="build-$kind"
supp="$PWD/tools/sanitizers"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null
# SANITIZE_TARGETS (test programs) and SANITIZE_TESTS (a ctest regex) narrow a run.
if [ -n "${SANITIZE_TARGETS:-}" ]; then
  for target in $SANITIZE_TARGETS; do cmake --build "$build" --target "$target" -j "${JOBS:-2}"; done
else
  cmake --build "$build" -j "${JOBS:-2}"
fi
# new_delete_type_mismatch=0: Chromium inside Qt WebEngine frees some objects through a base
# class with sized delete, which ASan reports from code we neither build nor call directly.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:new_delete_type_mismatch=0"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# die_after_fork=0: the media tests start ffmpeg to make their clips.
export TSAN_OPTIONS="suppressions=$supp/tsan.supp:halt_on_error=1:second_deadlock_stack=1:die_after_fork=0"
cd "$build"
# Under ThreadSanitizer the web viewer's tests are left out: Qt WebEngine runs Chromium's own
# threads (libevent, udev, its IO thread), none of them built with it.
skip=""
[ "$kind" = tsan ] && skip="viewers_web_tests"
ctest --output-on-failure -j "${JOBS:-2}" -L "unit|media|ui" ${SANITIZE_TESTS:+-R "$SANITIZE_TESTS"} ${skip:+-E "$skip"}
