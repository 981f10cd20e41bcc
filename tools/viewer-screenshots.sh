#!/usr/bin/env bash
# Takes the README's pictures of the image viewer (at fit and zoomed) and the music player (a
# song with tags and a cover), phone and tablet, under Xvfb.
#   tools/viewer-screenshots.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
out=$(mkdir -p "${2:-docs}" && cd "${2:-docs}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

# Pictures: a landscape of fractal clouds and two more.
for i in 1 2 3; do
  convert -size 1600x1200 plasma:fractal -seed "$i" -blur 0x2 "$scratch/photo-$i.jpg"
done
# A song with its tags and a cover, and a second song.
convert -size 400x400 gradient:'#f4a259'-'#5b8e7d' -gravity center -pointsize 64 -fill white \
  -annotate 0 'Harbour\nLights' "$scratch/cover.png"
mkdir -p "$scratch/music"
ff -f lavfi -i sine=frequency=330:duration=200 -i "$scratch/cover.png" -map 0:a -map 1:v -c:a libmp3lame \
  -b:a 64k -c:v png -disposition:v attached_pic -id3v2_version 3 -metadata title="Harbour Lights" \
  -metadata artist="The Quay Quartet" -metadata album="Evening Tides" "$scratch/music/harbour-lights.mp3"
ff -f lavfi -i sine=frequency=440:duration=30 -c:a libmp3lame -b:a 64k "$scratch/music/second.mp3"

shots="$build/bin/marlow-viewer-shots"
for idiom in 0 1; do
  name=$([ $idiom = 0 ] && echo phone || echo tablet)
  size=$([ $idiom = 0 ] && echo 320x480 || echo 768x1024)
  run() {
    MARLOW_HOME="$scratch/home" MARLOW_IDIOM=$idiom ALSOFT_DRIVERS=null \
      MARLOW_RESOURCES="$build/share/marlow/resources" xvfb-run -a -s "-screen 0 1100x1100x24" "$shots" "$@"
  }
  run photo "$out/photo-$name.png" "$scratch"/photo-*.jpg
  run photo-zoom "$out/photo-zoom-$name.png" "$scratch"/photo-*.jpg
  run music "$out/music-$name.png" "$scratch/music" harbour-lights.mp3 second.mp3
  echo "$name ($size) done"
done
echo "screenshots in $out"
