#!/usr/bin/env bash
# The WebDAV client on its own, then the same transfers through the queues of the Servers
# tab's screens as the window runs them. Usage: bash bench/remote/run.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
"$build/bench/marlow-bench-remote"
"$build/bench/marlow-bench-remote-queue"
