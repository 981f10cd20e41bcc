#!/usr/bin/env bash
# Load and faults on loopback, each bounded in count and time:
#   1. 200 clients with wrk against a folder page and a file (LOAD_SECONDS, default 60, split
#      between the two): requests per second, errors other than refusals, the server's peak memory;
#   2. a client that breaks off in the middle of each of 100 uploads;
#   3. kill -9 of `marlow --headless` in the middle of uploads, three times, each followed by a
#      restart: confirmed uploads intact, no partial file under a real name, no temporary left;
#   4. kill -9 of a catalog writer in the middle of re-keying 10,000 records, five times: the
#      catalog opens, passes PRAGMA integrity_check and holds every record in one place.
# The slow clients are bench/slowclients. Usage: bash bench/reliability/run.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
seconds=${LOAD_SECONDS:-60}
for target in marlow-bench-server marlow-catalog-writer marlow; do
  cmake --build "$build" --target "$target" -j "${JOBS:-2}" >/dev/null
done
work=$(mktemp -d /tmp/marlow-reliability.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
status=0

# --- 1. load
mkdir -p "$work/files"
for i in $(seq 1 200); do head -c 2048 /dev/urandom > "$work/files/entry-$i.bin"; done
head -c 102400 /dev/urandom > "$work/files/file.bin"
"$build/bench/marlow-bench-server" "$work/files" > "$work/server.out" 2> "$work/server.err" &
server=$!
pids+=("$server")
port=""
for _ in $(seq 1 200); do
  port=$(sed -n 's/^PORT //p' "$work/server.out"); [ -n "$port" ] && break; sleep 0.05
done
[ -n "$port" ] || { echo "the bench server did not start" >&2; exit 1; }
half=$((seconds / 2))
for target in "/" "/file.bin"; do
  out=$(wrk -t2 -c200 -d"${half}s" --timeout 10s "http://127.0.0.1:$port$target" 2>&1)
  rps=$(echo "$out" | sed -n 's/^Requests\/sec: *//p')
  errors=$(echo "$out" | sed -n 's/^ *Socket errors: *//p')
  non2xx=$(echo "$out" | sed -n 's/^ *Non-2xx or 3xx responses: *//p')
  read_errors=$(echo "$errors" | sed -n 's/.*read \([0-9]*\).*/\1/p')
  echo "wrk 200 clients on $target for ${half} s: ${rps} requests/s; non-2xx: ${non2xx:-0}; socket errors: ${errors:-none}"
  [ -z "$non2xx" ] || status=1
done
peak=$(sed -n 's/^VmHWM: *//p' /proc/$server/status)
echo "server peak memory after the load: $peak (goal under 64 MiB)"
kill "$server"; wait "$server" 2>/dev/null || true

# --- 2. uploads broken off
"$build/bench/marlow-bench-server" "$work/files" > "$work/server2.out" 2> "$work/server2.err" &
server=$!
pids+=("$server")
port=""
for _ in $(seq 1 200); do
  port=$(sed -n 's/^PORT //p' "$work/server2.out"); [ -n "$port" ] && break; sleep 0.05
done
python3 "$here/faults.py" disconnects "$port" "$work/files" || status=1
kill "$server"; wait "$server" 2>/dev/null || true

# --- 3. kill -9 in the middle of uploads
home="$work/home"
root="$home/Library/Caches/MarlowData"
start_marlow() {
  : > "$work/marlow.out"
  MARLOW_HOME="$home" MARLOW_WIFI_INTERFACE=lo QT_QPA_PLATFORM=offscreen \
    "$build/bin/marlow" --headless > "$work/marlow.out" 2> "$work/marlow.err" &
  marlow=$!
  pids+=("$marlow")
  line=""
  for _ in $(seq 1 400); do
    line=$(grep -m1 '^Http://' "$work/marlow.out" || true); [ -n "$line" ] && break; sleep 0.05
  done
  [ -n "$line" ] || { echo "marlow did not start" >&2; cat "$work/marlow.err" >&2; exit 1; }
  mport=${line##*:}
  case "$line" in Http://*:*) ;; *) mport=80 ;; esac
}
for round in 1 2 3; do
  start_marlow
  python3 "$here/faults.py" uploads "$mport" "$work/done.txt" &
  client=$!
  sleep "0.$((RANDOM % 9 + 1))"; sleep 1
  kill -9 "$marlow"; wait "$marlow" 2>/dev/null || true
  wait "$client" || true
  start_marlow # clears what the killed one left
  echo -n "round $round: "
  python3 "$here/faults.py" verify "$root" "$work/done.txt" || status=1
  kill "$marlow"; wait "$marlow" 2>/dev/null || true
done

# --- 4. kill -9 in the middle of catalog writes
export MARLOW_HOME="$work/catalog-home"
"$build/bench/marlow-catalog-writer" fill
for round in 1 2 3 4 5; do
  "$build/bench/marlow-catalog-writer" rekey > "$work/rekey.out" &
  writer=$!
  pids+=("$writer")
  sleep "0.$((RANDOM % 9 + 1))"
  kill -9 "$writer"; wait "$writer" 2>/dev/null || true
  echo -n "catalog round $round, killed after $(grep -c rekey "$work/rekey.out" || true) re-keys: "
  "$build/bench/marlow-catalog-writer" check || status=1
done
exit $status
