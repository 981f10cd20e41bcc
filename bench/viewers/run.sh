#!/usr/bin/env bash
# The video engine: a generated 60-second 1280 x 720 H.264 + AAC file (key frames 10 s apart)
# played to its end, offscreen with OpenAL's null backend, against FFmpeg decoding and scaling the
# same file to 480 pixels wide RGB on one thread. Prints CPU seconds of both and their ratio (goal
# at most 1.3), frames shown against frames decoded (goal: equal on an idle machine), the drift
# at the last frame (goal under 40 ms), and whether the pictures move on after a pause, jumps
# both ways and a resume on opening, in time with the sound.
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clip="$work/bench.mp4"
ffmpeg -hide_banner -loglevel error -nostdin -y \
  -f lavfi -i testsrc2=size=1280x720:rate=25:duration=60 -f lavfi -i sine=frequency=440:duration=60 \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$clip"

cpu_of() { # runs a command, prints its user + system CPU seconds
  local out="$work/time.txt"
  /usr/bin/time -f "%U %S" -o "$out" "$@" >"$work/stdout.txt" 2>"$work/stderr.txt"
  awk '{ printf "%.3f", $1 + $2 }' "$out"
}

engine_env=(env QT_QPA_PLATFORM=offscreen ALSOFT_DRIVERS=null MARLOW_IDIOM=1)
engine_cpu=$(cpu_of "${engine_env[@]}" "$build/bench/marlow-bench-viewers" "$clip")
engine_report=$(cat "$work/stdout.txt")
decode_cpu=$(cpu_of ffmpeg -hide_banner -loglevel error -nostdin -threads 1 -i "$clip" \
  -vf scale=480:-2 -pix_fmt rgb24 -f null -)

echo "$engine_report"
echo "engine_process_cpu_seconds $engine_cpu"
echo "ffmpeg_decode_and_scale_cpu_seconds $decode_cpu"
awk -v a="$engine_cpu" -v b="$decode_cpu" \
  'BEGIN { printf "cpu_ratio_engine_to_ffmpeg_decode %.2f (goal <= 1.3)\n", a / b }'
echo "$engine_report" | awk '/frames_decoded/ { d = $2 } /frames_shown/ { s = $2 }
  END { printf "frames_shown_to_decoded %.3f (goal 1.000)\n", s / d }'
"${engine_env[@]}" "$build/bench/marlow-bench-viewers" --steps "$clip" 2>/dev/null

# The text reader: a page turn on 2 MB of English and of Chinese against the character rule in
# the same process, and the first page of a 20 MB text.
QT_QPA_PLATFORM=offscreen MARLOW_RESOURCES="$build/share/marlow/resources" "$build/bench/marlow-bench-textpager"

# The image viewer: 50 generated 24-megapixel photos (6000 x 4000 JPEG with grain), paged in a
# tablet window against QImageReader decoding them at the page's size in a plain loop.
photos="$work/photos"
mkdir -p "$photos"
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=6000x4000:rate=1 \
  -vf noise=alls=10:allf=t -frames:v 50 -q:v 3 "$photos/photo%02d.jpg"
QT_QPA_PLATFORM=offscreen MARLOW_RESOURCES="$build/share/marlow/resources" "$build/bench/marlow-bench-photos" "$photos"
rm -rf "$photos"
