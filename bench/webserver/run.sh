#!/usr/bin/env bash
# The web server against nginx on loopback, in one run:
#   download of 1 GiB; upload of 1 GiB (multipart POST against nginx PUT and a raw socket-to-file
#   copy with socat); 1,000 uploads of 4 KiB; folder page of 10,000 entries against nginx
#   autoindex and against 1,000 entries; CPU of an idle server over 10 s; peak memory with 15
#   connections; chunked upload against the plain POST, broken off and resumed; a folder of
#   1,000 files as ZIP against the plain download; GET / beside a trickling upload (round2.py);
#   GET / from one address beside 40 slow connections of another (one_address.py); WebDAV's PUT
#   and GET of 1 GiB against the page's, its PROPFIND of 10,000 entries against autoindex (dav.py).
#   Usage: bash bench/webserver/run.sh BUILD_DIR
set -euo pipefail

readonly GIB=${BENCH_BYTES:-1073741824} # BENCH_BYTES: a smaller file for a quick look
readonly SMALL_FILES=1000
readonly SMALL_SIZE=4096
readonly LIST_BIG=10000
readonly LIST_SMALL=1000
readonly LIST_FETCHES=20
readonly REPEATS=5
readonly IDLE_SECONDS=10
readonly CONNECTIONS=15
readonly CONNECTION_UPLOAD=$((8 * 1024 * 1024))
readonly RAW_BUFFER=1048576 # socat's copy buffer, as large as the server's chunks

build=$(cd "${1:-build}" && pwd)
server="$build/bench/marlow-bench-server"
[ -x "$server" ] || cmake --build "$build" --target marlow-bench-server >/dev/null
work=$(mktemp -d /tmp/marlow-bench.XXXXXX)
files="$work/files"
mkdir -p "$files" "$work/nginx" "$work/small"
pids=()

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
now() { date +%s.%N; }
ratio() { python3 -c "import sys; a, b = float(sys.argv[1]), float(sys.argv[2]); print(f'{a / b:.2f}' if b else 'n/a')" "$1" "$2"; }
fmt() { python3 -c "import sys; print(f'{float(sys.argv[1]):.3f}')" "$1"; }
min_of() { python3 -c "import sys; print(min(float(x) for x in sys.argv[1:]))" "$@"; }
mib_per_s() { python3 -c "import sys; print(f'{float(sys.argv[1]) / 1048576 / float(sys.argv[2]):.0f}')" "$1" "$2"; }

wait_port() {
  for _ in $(seq 1 200); do
    if curl -s -o /dev/null "http://127.0.0.1:$1/" 2>/dev/null; then return 0; fi
    sleep 0.05
  done
  echo "nothing listens on $1" >&2
  return 1
}

marlow_pid=""
marlow_port=""
start_marlow() {
  local out="$work/marlow.out"
  : > "$out"
  "$server" "$files" > "$out" 2> "$work/marlow.err" &
  marlow_pid=$!
  pids+=("$marlow_pid")
  for _ in $(seq 1 200); do
    marlow_port=$(sed -n 's/^PORT //p' "$out")
    [ -n "$marlow_port" ] && return 0
    sleep 0.05
  done
  echo "the bench server did not start" >&2
  return 1
}
stop_marlow() {
  kill "$marlow_pid" 2>/dev/null || true
  wait "$marlow_pid" 2>/dev/null || true
}

start_nginx() {
  nginx_port=$(free_port)
  cat > "$work/nginx/nginx.conf" <<CONF
user root;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  client_max_body_size 0;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $files;
    location / {
      autoindex on;
      dav_methods PUT;
      create_full_put_path on;
    }
  }
}
CONF
  nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" -g 'daemon off;' &
  pids+=($!)
  wait_port "$nginx_port"
}

echo "preparing files in $work"
head -c "$GIB" /dev/urandom > "$files/big.bin"
mkdir -p "$files/list$LIST_BIG" "$files/list$LIST_SMALL" "$files/up" "$files/nup" "$files/up4k" "$files/nup4k"
(cd "$files/list$LIST_BIG" && seq -f "entry %05g.txt" 1 "$LIST_BIG" | xargs -d '\n' touch)
(cd "$files/list$LIST_SMALL" && seq -f "entry %05g.txt" 1 "$LIST_SMALL" | xargs -d '\n' touch)
for i in $(seq 1 "$SMALL_FILES"); do head -c "$SMALL_SIZE" /dev/urandom > "$work/small/f$i.bin"; done
head -c "$CONNECTION_UPLOAD" /dev/urandom > "$work/conn.bin"
sync # no write-back of the new files during the measurements

start_marlow
start_nginx
echo "marlow on $marlow_port, nginx on $nginx_port"

# --- download of 1 GiB ---
download() { curl -s -o /dev/null -w '%{time_total}' "http://127.0.0.1:$1/big.bin"; }
download "$marlow_port" >/dev/null # page cache
m=(); n=()
for _ in $(seq 1 "$REPEATS"); do m+=("$(download "$marlow_port")"); n+=("$(download "$nginx_port")"); done
mt=$(min_of "${m[@]}"); nt=$(min_of "${n[@]}")
echo "download 1 GiB: marlow $(fmt "$mt") s ($(mib_per_s $GIB "$mt") MiB/s), nginx $(fmt "$nt") s ($(mib_per_s $GIB "$nt") MiB/s); ratio marlow/nginx throughput $(ratio "$nt" "$mt") (goal >= 0.9)"

# --- upload of 1 GiB ---
upload_marlow() {
  rm -f "$files/up/"*
  curl -s -o /dev/null -H 'Expect:' -w '%{time_total}' -F "file=@$files/big.bin;filename=upload.bin" "http://127.0.0.1:$marlow_port/up/"
}
upload_nginx() {
  rm -f "$files/nup/"*
  curl -s -o /dev/null -H 'Expect:' -w '%{time_total}' -T "$files/big.bin" "http://127.0.0.1:$nginx_port/nup/upload.bin"
}
upload_raw() {
  local port; port=$(free_port)
  rm -f "$work/raw.bin"
  socat -u -b "$RAW_BUFFER" "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr" "CREATE:$work/raw.bin" &
  local receiver=$!
  for _ in $(seq 1 200); do
    ss -ltnH "sport = :$port" | grep -q LISTEN && break
    sleep 0.02
  done
  local start; start=$(now)
  socat -u -b "$RAW_BUFFER" "OPEN:$files/big.bin" "TCP:127.0.0.1:$port"
  wait "$receiver"
  python3 -c "import sys; print(float(sys.argv[2]) - float(sys.argv[1]))" "$start" "$(now)"
}
m=(); n=(); r=()
for _ in $(seq 1 "$REPEATS"); do m+=("$(upload_marlow)"); n+=("$(upload_nginx)"); r+=("$(upload_raw)"); done
size=$(stat -c %s "$files/up/upload.bin")
[ "$size" = "$GIB" ] || echo "warning: marlow stored $size bytes"
cmp -s "$files/big.bin" "$files/up/upload.bin" || echo "warning: the uploaded file differs"
mt=$(min_of "${m[@]}"); nt=$(min_of "${n[@]}"); rt=$(min_of "${r[@]}")
echo "upload 1 GiB: marlow POST $(fmt "$mt") s ($(mib_per_s $GIB "$mt") MiB/s), nginx PUT $(fmt "$nt") s ($(mib_per_s $GIB "$nt") MiB/s), raw socat copy $(fmt "$rt") s ($(mib_per_s $GIB "$rt") MiB/s)"
echo "  ratio marlow/nginx throughput $(ratio "$nt" "$mt") (goal >= 1.0); marlow/raw copy $(ratio "$rt" "$mt") (goal >= 0.7)"
rm -f "$files/up/"* "$files/nup/"* "$work/raw.bin"

# --- 1,000 uploads of 4 KiB, one after another ---
marlow_config="$work/marlow-4k.curl"
nginx_config="$work/nginx-4k.curl"
: > "$marlow_config"; : > "$nginx_config"
for i in $(seq 1 "$SMALL_FILES"); do
  [ "$i" = 1 ] || { echo next >> "$marlow_config"; echo next >> "$nginx_config"; }
  printf 'url = "http://127.0.0.1:%s/up4k/"\nform = "file=@%s"\nheader = "Expect:"\noutput = "/dev/null"\nsilent\n' \
    "$marlow_port" "$work/small/f$i.bin" >> "$marlow_config"
  printf 'url = "http://127.0.0.1:%s/nup4k/f%s.bin"\nupload-file = "%s"\nheader = "Expect:"\noutput = "/dev/null"\nsilent\n' \
    "$nginx_port" "$i" "$work/small/f$i.bin" >> "$nginx_config"
done
elapsed_config() {
  local start; start=$(now)
  curl -K "$1"
  python3 -c "import sys; print(float(sys.argv[2]) - float(sys.argv[1]))" "$start" "$(now)"
}
m=(); n=()
for _ in 1 2; do # two rounds, turn about, the better of each
  rm -rf "$files/up4k" "$files/nup4k"; mkdir -p "$files/up4k" "$files/nup4k"
  m+=("$(elapsed_config "$marlow_config")")
  [ "$(ls "$files/up4k" | wc -l)" = "$SMALL_FILES" ] || echo "warning: marlow stored $(ls "$files/up4k" | wc -l) files"
  n+=("$(elapsed_config "$nginx_config")")
done
mt=$(min_of "${m[@]}"); nt=$(min_of "${n[@]}")
mf=$(python3 -c "import sys; print(f'{$SMALL_FILES / float(sys.argv[1]):.0f}')" "$mt")
nf=$(python3 -c "import sys; print(f'{$SMALL_FILES / float(sys.argv[1]):.0f}')" "$nt")
echo "1,000 uploads of 4 KiB: marlow $mf files/s, nginx PUT $nf files/s; ratio $(ratio "$mf" "$nf") (goal >= 1.0)"
rm -rf "$files/up4k" "$files/nup4k"
# The multiple-file page's own path: marked requests, each file as the body itself (act=put),
# short JSON answers, one kept connection.
script_config="$work/marlow-4k-script.curl"
: > "$script_config"
for i in $(seq 1 "$SMALL_FILES"); do
  [ "$i" = 1 ] || echo next >> "$script_config"
  printf 'url = "http://127.0.0.1:%s/up4k/?act=put&name=f%s.bin"\ndata-binary = "@%s"\nheader = "X-Marlow-Upload: 1"\nheader = "Content-Type: application/octet-stream"\nheader = "Expect:"\noutput = "/dev/null"\nsilent\n' \
    "$marlow_port" "$i" "$work/small/f$i.bin" >> "$script_config"
done
# Turn about with nginx PUT again (five rounds each, the best of each): on a shared machine
# a peer measured a minute earlier may have had the cores to itself.
k=(); p=()
for _ in 1 2 3 4 5; do
  rm -rf "$files/up4k" "$files/nup4k"; mkdir -p "$files/up4k" "$files/nup4k"
  k+=("$(elapsed_config "$script_config")")
  [ "$(ls "$files/up4k" | wc -l)" = "$SMALL_FILES" ] || echo "warning: marlow stored $(ls "$files/up4k" | wc -l) files"
  p+=("$(elapsed_config "$nginx_config")")
done
kt=$(min_of "${k[@]}"); pt=$(min_of "${p[@]}")
kf=$(python3 -c "import sys; print(f'{$SMALL_FILES / float(sys.argv[1]):.0f}')" "$kt")
pf=$(python3 -c "import sys; print(f'{$SMALL_FILES / float(sys.argv[1]):.0f}')" "$pt")
echo "  through the page's script (raw bodies, JSON answers, one connection): marlow $kf files/s, nginx PUT beside it $pf files/s; ratio $(ratio "$kf" "$pf") (goal >= 1.0)"
rm -rf "$files/up4k" "$files/nup4k"
# The same uploads each into a folder of its own: the folder page that answers every upload
# stays small, so this shows the request path without the growing listing.
spread_config="$work/marlow-4k-spread.curl"
: > "$spread_config"
for i in $(seq 1 "$SMALL_FILES"); do
  mkdir -p "$files/spread/d$i"
  [ "$i" = 1 ] || echo next >> "$spread_config"
  printf 'url = "http://127.0.0.1:%s/spread/d%s/"\nform = "file=@%s"\nheader = "Expect:"\noutput = "/dev/null"\nsilent\n' \
    "$marlow_port" "$i" "$work/small/f$i.bin" >> "$spread_config"
done
st=$(elapsed_config "$spread_config")
sf=$(python3 -c "import sys; print(f'{$SMALL_FILES / float(sys.argv[1]):.0f}')" "$st")
echo "  the same into 1,000 folders (each answer lists one file): marlow $sf files/s; ratio to nginx PUT $(ratio "$sf" "$nf")"
rm -rf "$files/spread"

# --- folder pages ---
list_time() {
  local config="$work/list.curl"
  : > "$config"
  for i in $(seq 1 "$LIST_FETCHES"); do
    [ "$i" = 1 ] || echo next >> "$config"
    printf 'url = "http://127.0.0.1:%s/%s/"\noutput = "/dev/null"\nsilent\n' "$1" "$2" >> "$config"
  done
  local start; start=$(now)
  curl -K "$config"
  python3 -c "import sys; print((float(sys.argv[2]) - float(sys.argv[1])) / $LIST_FETCHES)" "$start" "$(now)"
}
marlow_big=$(list_time "$marlow_port" "list$LIST_BIG")
marlow_small=$(list_time "$marlow_port" "list$LIST_SMALL")
nginx_big=$(list_time "$nginx_port" "list$LIST_BIG")
bytes_big=$(curl -s "http://127.0.0.1:$marlow_port/list$LIST_BIG/" | wc -c)
bytes_nginx=$(curl -s "http://127.0.0.1:$nginx_port/list$LIST_BIG/" | wc -c)
echo "folder page of 10,000 entries: marlow $(fmt "$marlow_big") s ($bytes_big bytes), nginx autoindex $(fmt "$nginx_big") s ($bytes_nginx bytes); ratio marlow/nginx time $(ratio "$marlow_big" "$nginx_big")"
echo "folder page of 1,000 entries: marlow $(fmt "$marlow_small") s; 10,000 against 1,000: $(ratio "$marlow_big" "$marlow_small") times (goal <= 12)"

# --- WebDAV: PUT and GET against the page's transfers, PROPFIND against autoindex ---
python3 "$(dirname "$0")/dav.py" "$marlow_port" "$nginx_port" "$files" "$files/big.bin" "list$LIST_BIG"

# --- the second round: chunked uploads, folders as ZIP, a trickling client beside a GET ---
python3 "$(dirname "$0")/round2.py" "$marlow_port" "$files" "$files/big.bin" "$marlow_pid"

# --- the third round: 40 slow connections of one address beside a GET / from another ---
python3 "$(dirname "$0")/one_address.py" "$marlow_port" "$files" || true

# --- idle CPU over 10 s ---
stop_marlow
start_marlow
sleep 1
ticks() { awk '{print $14 + $15}' "/proc/$marlow_pid/stat"; }
before=$(ticks); sleep "$IDLE_SECONDS"; after=$(ticks)
hz=$(getconf CLK_TCK)
echo "idle server over ${IDLE_SECONDS} s: $(python3 -c "print(f'{($after - $before) / $hz:.3f}')") s of CPU (goal < 0.05)"

# --- peak memory with 15 connections ---
clients=()
for i in $(seq 1 "$CONNECTIONS"); do
  # Each from an address of its own (all loopback): one address holds at most its share of records.
  curl -s -o /dev/null -H 'Expect:' --interface "127.0.1.$i" -F "file=@$work/conn.bin;filename=c$i.bin" "http://127.0.0.1:$marlow_port/up/" &
  clients+=($!)
done
for client in "${clients[@]}"; do wait "$client" || true; done
peak=$(awk '/VmHWM/ {print $2}' "/proc/$marlow_pid/status")
stored=$(ls "$files/up" | wc -l)
echo "peak memory with $CONNECTIONS connections each uploading 8 MiB at once: $((peak / 1024)) MiB (VmHWM; $stored of $CONNECTIONS files stored)"
stop_marlow
