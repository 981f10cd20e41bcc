#!/usr/bin/env bash
# Takes the README's screenshots: Marlow's window under Xvfb in both idioms, with Wi-Fi
# transfer on, then My Files (the disks, a folder as rows and as the grid, the item menu, the
# folder dialog and the password prompt) driven by marlow-myfiles-shots on the same sample.
#   tools/screenshots.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
out=$(mkdir -p "${2:-docs}" && cd "${2:-docs}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A sample storage: pictures, a document, a song, a video, an archive and two folders.
sample="$scratch/sample"
mkdir -p "$sample/Holiday" "$sample/Notes"
for i in 1 2 3 4 5 6; do
  convert -size 320x240 plasma:fractal -seed "$i" "$sample/Holiday/beach-$i.jpg"
done
cp "$sample/Holiday/beach-1.jpg" "$sample/sunset.jpg"
cp "$sample/Holiday/beach-2.jpg" "$sample/harbour.jpg"
echo "Shopping list" > "$sample/Notes/list.txt"
echo "Read me first" > "$sample/readme.txt"
ffmpeg -loglevel error -f lavfi -i testsrc=duration=3:size=320x240:rate=10 -y "$sample/clip.mp4"
ffmpeg -loglevel error -f lavfi -i sine=duration=2 -y "$sample/song.mp3"
head -c 150000 /dev/urandom > "$sample/backup.zip"

# One idiom: start Marlow with Wi-Fi on and shoot the Wi-Fi tab; then My Files.
shoot() {
  local idiom=$1 width=$2 height=$3 home="$scratch/home$1"
  mkdir -p "$home/Library/Caches/MarlowData"
  cp -r "$sample"/* "$home/Library/Caches/MarlowData/"
  # A first start makes the catalog; Wi-Fi transfer is then left on, as a user would.
  MARLOW_HOME="$home" "$build/bin/marlow" --headless >/dev/null 2>&1 &
  local pid=$!
  sleep 3; kill "$pid"; wait "$pid" || true
  MARLOW_HOME="$home" MARLOW_IDIOM=$idiom MARLOW_WIFI_INTERFACE=lo \
    xvfb-run -a -s "-screen 0 1100x1100x24" bash -c "
      '$build/bin/marlow' >/dev/null 2>&1 &
      pid=\$!
      sleep 5
      win=\$(for w in \$(xdotool search --name Marlow); do
               eval \$(xdotool getwindowgeometry --shell \$w); [ \$WIDTH -gt 100 ] && echo \$w; done | head -1)
      eval \$(xdotool getwindowgeometry --shell \$win)
      snap() { import -window root '$scratch/full.png'; convert '$scratch/full.png' -crop \${WIDTH}x\${HEIGHT}+\${X}+\${Y} +repage \"\$1\"; }
      click() { xdotool mousemove \$((X + \$1)) \$((Y + \$2)) click 1; sleep 2; }
      snap '$out/wifi-$4.png'
      kill \$pid; wait \$pid || true"
  MARLOW_HOME="$home" ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1100x1100x24" \
    "$build/bin/marlow-myfiles-shots" --idiom "$idiom" --out "$out" >/dev/null 2>&1
}
shoot 0 320 480 phone
shoot 1 768 1024 tablet
# The file operations' screens: the rename bar, a queue run's title, the failures overlay and the
# errors screen.
if [ -x "$build/bin/marlow-operations-shots" ]; then
  for idiom in 0 1; do
    MARLOW_IDIOM=$idiom MARLOW_RESOURCES="$build/share/marlow/resources" \
      xvfb-run -a -s "-screen 0 1100x1100x24" "$build/bin/marlow-operations-shots" "$out" >/dev/null 2>&1
  done
fi
echo "screenshots in $out"
