#!/bin/sh
# Installs the build into a fresh prefix and checks what the desktop needs from it.
#   check-install.sh BUILD_DIR PREFIX
set -eu
build=$1
prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "check-install: $*" >&2; exit 1; }
[ -x "$prefix/bin/marlow" ] || fail "no bin/marlow"
for f in ding.wav click_08.wav mainList.html en.lproj/Localizable.strings zh-Hans.lproj/Localizable.strings; do
  [ -s "$prefix/share/marlow/resources/$f" ] || fail "no resource $f"
done
desktop=$prefix/share/applications/marlow.desktop
[ -s "$prefix/share/icons/hicolor/scalable/apps/marlow.svg" ] || fail "no icon"
desktop-file-validate "$desktop" || fail "desktop entry does not validate"
for type in text/plain image/jpeg audio/mpeg video/mp4 application/pdf application/msword \
            application/vnd.openxmlformats-officedocument.wordprocessingml.document application/zip; do
  grep -q "^MimeType=.*$type;" "$desktop" || fail "desktop entry does not open $type"
done
grep -q '^Exec=marlow %F$' "$desktop" || fail "desktop entry does not hand over files"
echo "check-install: ok"
