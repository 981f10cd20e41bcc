#!/usr/bin/env bash
# Installs every Debian package Marlow builds, runs and tests with. Idempotent: does nothing
# when everything is present. Runs as root or through sudo.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config
  # libraries
  libsqlite3-dev libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libopenal-dev libminizip-dev zlib1g-dev libtinyxml-dev libplist-dev libuchardet-dev
  qt6-base-dev qt6-webengine-dev qt6-svg-dev qt6-image-formats-plugins librsvg2-bin sqlite3
  libqrencode-dev libarchive-dev
  # office documents shown as PDF
  libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui
  # "Open As..." (xdg-mime, xdg-open)
  xdg-utils
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev ffmpeg fonts-dejavu-core xvfb xauth time
  chromium chromium-driver nodejs
  apache2 apache2-utils rclone openssl libxml2-utils nginx libnginx-mod-http-dav-ext wrk socat curl procps
  zbar-tools desktop-file-utils
  # MPRIS tests on a private session bus (dbus-run-session, dbus-send)
  dbus dbus-bin
  # archives checked by the real tools; mail and open-with through the desktop's handlers
  zip unzip xdg-utils
  # the fake cloud services of the remote tests (tools/fake_*.py)
  python3
  # the window's screenshots (tools/screenshots.sh)
  imagemagick xdotool
  # fuzzing (make fuzz): clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# Some Node.js builds carry npm inside; Debian's splits it out.
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# Browser tests drive Debian's Chromium through playwright-core (no browser download).
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ -f "$here/tests/e2e/package.json" ] && [ ! -d "$here/tests/e2e/node_modules/playwright-core" ]; then
  (cd "$here/tests/e2e" && npm install --no-audit --no-fund --silent)
fi
