#!/usr/bin/env bash
# The Wi-Fi transfer as a WebDAV server, against real clients: `marlow --headless` on loopback
# with a fresh home, then every litmus suite (-k: on after a failure), rclone copying a tree of
# odd names in and out again (compared byte for byte, and on the disk), and a cadaver session.
# Fails on any litmus failure, difference or failed cadaver step. Stops the server whatever
# happens.   Usage: dav_peers.sh MARLOW_BINARY
set -uo pipefail

marlow=$1
work=$(mktemp -d /tmp/marlow-dav-peers.XXXXXX)
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -INT "$pid"
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

mkdir -p "$work/home"
MARLOW_HOME="$work/home" MARLOW_WIFI_INTERFACE=lo MARLOW_LANGUAGE=en \
  "$marlow" --headless >"$work/address" 2>"$work/log" &
pid=$!
address=
for _ in $(seq 100); do
  address=$(grep -m1 -E '^Http://127\.0\.0\.1(:[0-9]+)?$' "$work/address" 2>/dev/null || true)
  [ -n "$address" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$address" ]; then
  echo "marlow did not listen:"; tail -20 "$work/log"; exit 1
fi
url="http://${address#Http://}/"
disk="$work/home/Library/Caches/MarlowData"
echo "serving $url"

# --- litmus, every suite ---
(cd "$work" && TESTS="basic copymove props locks http" timeout 300 litmus -k "$url") >"$work/litmus" 2>&1
grep -E '^<- summary' "$work/litmus"
suites=$(grep -c '^<- summary' "$work/litmus")
[ "$suites" -eq 5 ] || fail "litmus ran $suites of 5 suites"
if grep -E '^<- summary' "$work/litmus" | grep -qv ' 0 failed'; then
  grep -E 'FAIL' "$work/litmus"
  fail "litmus"
fi

# --- rclone: a tree with nested folders and odd but valid names, in and out ---
tree="$work/tree"
mkdir -p "$tree/in/sub dir/deeper still" "$tree/in/ünïcødé" "$tree/in/#hash ?query" "$tree/out"
printf 'hello\n' >"$tree/in/a.txt"
head -c 3000000 /dev/urandom >"$tree/in/sub dir/big #1 (copy).bin"
printf 'x\n' >"$tree/in/sub dir/deeper still/100%% & more;=+,@.txt"
printf 'y\n' >"$tree/in/ünïcødé/日本語 file's \"quoted\".txt"
printf 'z\n' >"$tree/in/#hash ?query/%41 not an escape.txt"
: >"$tree/in/empty"
remote=(--webdav-url "$url" --webdav-vendor other --config /dev/null -q)
rclone copy "${remote[@]}" "$tree/in" :webdav:rclone || fail "rclone copy in"
rclone copy "${remote[@]}" :webdav:rclone "$tree/out" || fail "rclone copy out"
diff -r "$tree/in" "$tree/out" || fail "the tree came back different"
diff -r "$tree/in" "$disk/rclone" || fail "the tree on the disk differs"

# --- cadaver: a scripted session ---
printf 'cadaver content\n' >"$work/cad.txt"
(cd "$work" && timeout 60 cadaver "$url" >"$work/cadaver" 2>&1 <<'EOF'
mkcol session
cd session
put cad.txt
get cad.txt got.txt
move cad.txt moved.txt
propset moved.txt colour red
propget moved.txt colour
lock moved.txt
unlock moved.txt
ls
delete moved.txt
cd ..
rmcol session
quit
EOF
)
cat "$work/cadaver"
[ "$(grep -c 'succeeded' "$work/cadaver")" -ge 10 ] || fail "cadaver steps"
grep -q 'Value of colour is: red' "$work/cadaver" || fail "cadaver propget"
grep -qiE 'failed|error' "$work/cadaver" && fail "cadaver reported a failure"
cmp -s "$work/cad.txt" "$work/got.txt" || fail "cadaver get"
[ ! -e "$disk/session" ] || fail "cadaver rmcol"

exit $failed
