#!/usr/bin/env bash
# Slow clients: with 1 and with 15 clients trickling a request head a byte every 2 s, a normal
# GET / and a normal upload must each be answered within 12 s. Loopback only, bounded.
# Usage: bash bench/slowclients/run.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
server="$build/bench/marlow-bench-server"
[ -x "$server" ] || cmake --build "$build" --target marlow-bench-server >/dev/null
work=$(mktemp -d /tmp/marlow-slow.XXXXXX)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/files"
"$server" "$work/files" > "$work/out" 2> "$work/err" &
pid=$!
port=""
for _ in $(seq 1 200); do
  port=$(sed -n 's/^PORT //p' "$work/out")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { echo "the bench server did not start" >&2; exit 1; }
status=0
for clients in 1 15; do
  python3 "$here/slow_clients.py" "$port" "$clients" || status=1
done
exit $status
