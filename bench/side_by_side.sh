#!/bin/sh
# The performance figures of bench/README.md, ours and FFmpeg's measured in the same run,
# round after round, so that a busy machine slows both alike and the ratios stay comparable:
#   bench/side_by_side.sh BUILD_DIR SAMPLE_DIR [ROUNDS]
# BUILD_DIR is a Release build directory with velumo_export_bench and velumo_render_bench
# built; SAMPLE_DIR is what `velumo_export_bench --make-sample SAMPLE_DIR` wrote. Needs the
# ffmpeg program. Each round prints one line:
#   export: FFmpeg seconds, ours, and FFmpeg / ours (1 is as fast, the goal is >= 0.75);
#   movie: FFmpeg decoding the movie to nowhere in fps, ours drawing it alone, and the ratio;
#   four_layers, hundred_objects: our milliseconds a frame.
set -eu
[ $# -ge 2 ] || { echo "usage: $0 BUILD_DIR SAMPLE_DIR [ROUNDS]" >&2; exit 2; }
build=$1
sample=$2
rounds=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

seconds() { date +%s.%N; }
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }

round=1
while [ "$round" -le "$rounds" ]; do
  start=$(seconds)
  "$here/export/ffmpeg_equivalent.sh" "$sample" "$scratch/reference.avi"
  reference=$(echo "$(seconds) - $start" | bc)
  rm -f "$scratch/reference.avi"
  ours=$("$build/bench/velumo_export_bench" "$sample/export_scene.vlp2" "$scratch/ours.avi" \
    --video YUY2 --audio PCM16 | tail -n 1 | field seconds)
  rm -f "$scratch/ours.avi"

  start=$(seconds)
  ffmpeg -loglevel error -i "$sample/export_movie.mp4" -f null -
  decode=$(echo "300 / ($(seconds) - $start)" | bc -l)
  movie=$("$build/bench/velumo_render_bench" "$sample/movie_scene.vlp2" | tail -n 1 | field fps)

  four=$("$build/bench/velumo_render_bench" "$here/data/four_layers.vlp2" | tail -n 1 |
    field ms_per_frame)
  hundred=$("$build/bench/velumo_render_bench" "$here/data/hundred_objects.vlp2" | tail -n 1 |
    field ms_per_frame)

  printf 'round %d export ffmpeg=%.2fs ours=%.2fs ratio=%.2f movie ffmpeg=%.0ffps ours=%.1ffps ratio=%.2f four_layers=%.1fms hundred_objects=%.1fms\n' \
    "$round" "$reference" "$ours" "$(echo "$reference / $ours" | bc -l)" "$decode" "$movie" \
    "$(echo "$movie / $decode" | bc -l)" "$four" "$hundred"
  round=$((round + 1))
done
