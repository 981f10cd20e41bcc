#!/usr/bin/env bash
# Takes the README's pictures of the Servers tab under Xvfb in both idioms: the login form,
# the tab with an Apache WebDAV account, that account's folder, its pull-to-refresh note, a
# row's menu and edit mode.
#   tools/screenshots-servers.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
out=$(mkdir -p "${2:-docs}" && cd "${2:-docs}" && pwd)
cmake --build "$build" --target marlow-shoot-servers -j "${JOBS:-2}" >/dev/null
shooter=$(find "$build" -name marlow-shoot-servers -type f -perm -u+x | head -1)
for idiom in 0 1; do
  if [ "$idiom" = 0 ]; then size=320x480; else size=768x1024; fi
  MARLOW_IDIOM=$idiom MARLOW_RESOURCES="$build/share/marlow/resources" \
    xvfb-run -a -s "-screen 0 1100x1100x24" "$shooter" "$out"
done
echo "screenshots in $out"
