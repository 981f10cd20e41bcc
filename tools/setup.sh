#!/usr/bin/env bash
# Installs the Debian packages Marlow needs. Without arguments: what building and running Marlow
# needs (make run). With --test: that and the test peers (make test, bench, fuzz). With
# --package: that and what CPack's Debian packages need (make package).
# Idempotent: does nothing when everything is present. Runs as root or through sudo.
set -euo pipefail

RUN_PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config librsvg2-bin
  # libraries
  libsqlite3-dev libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libopenal-dev libminizip-dev zlib1g-dev libtinyxml-dev libplist-dev libuchardet-dev
  qt6-base-dev qt6-webengine-dev qt6-svg-dev qt6-image-formats-plugins
  libqrencode-dev libarchive-dev
  # office documents shown as PDF
  libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui
  # "Open As..." and mail (xdg-mime, xdg-open, xdg-email)
  xdg-utils
)

TEST_PACKAGES=(
  # unit tests, benchmarks and media fixtures
  libgtest-dev libgmock-dev libbenchmark-dev ffmpeg fonts-dejavu-core xvfb xauth time sqlite3
  # browser tests
  chromium chromium-driver nodejs
  # real WebDAV servers, load and download peers
  apache2 apache2-utils rclone openssl libxml2-utils nginx libnginx-mod-http-dav-ext wrk socat curl procps
  zbar-tools desktop-file-utils
  # WebDAV clients and the server test suite run against the Wi-Fi transfer's WebDAV
  litmus cadaver
  # MPRIS tests on a private session bus (dbus-run-session, dbus-send)
  dbus dbus-bin
  # archives checked by the real tools
  zip unzip
  # the fake cloud services of the remote tests (tools/fake_*.py)
  python3
  # the window's screenshots (tools/screenshots.sh)
  imagemagick xdotool
  # fuzzing (make fuzz): clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-dev
)

# dpkg-shlibdeps finds the package of each linked library; it runs `file` on the program.
PACKAGE_PACKAGES=(dpkg-dev file)

# The tests start private Apache and nginx instances on ports of their own; the distribution's
# services would otherwise hold port 80 and 8080, which Marlow's own server wants.
PEER_SERVICES=(apache2 nginx)

with_tests=0
wanted=("${RUN_PACKAGES[@]}")
case "${1:-}" in
  --test) with_tests=1; wanted+=("${TEST_PACKAGES[@]}") ;;
  --package) wanted+=("${PACKAGE_PACKAGES[@]}") ;;
  "") ;;
  *) echo "usage: $0 [--test | --package]" >&2; exit 2 ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

missing=()
for p in "${wanted[@]}"; do
  installed "$p" || missing+=("$p")
done

# Some Node.js builds carry npm inside; Debian's splits it out.
if ((with_tests)) && ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# Stops a service this script just installed and keeps it from starting at boot.
quiet_service() {
  local s="$1"
  if [ -d /run/systemd/system ]; then
    $SUDO systemctl disable --now "$s" >/dev/null 2>&1 || true
  else
    $SUDO service "$s" stop >/dev/null 2>&1 || true
    $SUDO update-rc.d "$s" disable >/dev/null 2>&1 || true
  fi
}

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
  for s in "${PEER_SERVICES[@]}"; do
    if [[ " ${missing[*]} " == *" $s "* ]]; then quiet_service "$s"; fi
  done
fi

# Browser tests drive Debian's Chromium through playwright-core (no browser download).
here="$(cd "$(dirname "$0")/.." && pwd)"
if ((with_tests)) && [ -f "$here/tests/e2e/package.json" ] &&
   [ ! -d "$here/tests/e2e/node_modules/playwright-core" ]; then
  (cd "$here/tests/e2e" && npm install --no-audit --no-fund --silent)
fi
