#!/usr/bin/env bash
# Takes the README's pictures of the Servers tab under Xvfb in both idioms: the add list with the cloud kinds,
# the Dropbox login form, the Kanbox authorization page, and a Kanbox and a Google Docs folder served by the fake services.
#   tools/screenshots-cloud.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
out=$(mkdir -p "${2:-docs}" && cd "${2:-docs}" && pwd)
cmake --build "$build" --target marlow-shoot-cloud -j "${JOBS:-2}" >/dev/null
shooter=$(find "$build" -name marlow-shoot-cloud -type f -perm -u+x | head -1)
for idiom in 0 1; do
  if [ "$idiom" = 0 ]; then size=320x480; else size=768x1024; fi
  MARLOW_IDIOM=$idiom MARLOW_RESOURCES="$build/share/marlow/resources" QTWEBENGINE_DISABLE_SANDBOX=1 \
    xvfb-run -a -s "-screen 0 1100x1100x24" "$shooter" "$out"
done
echo "screenshots in $out"
