#!/bin/sh
# The playback figures of bench/README.md, round after round:
#   bench/playback/playback_rounds.sh BUILD_DIR SAMPLE_DIR [ROUNDS]
# BUILD_DIR is a Release build directory with velumo_playback_bench and velumo_render_bench
# built; SAMPLE_DIR is what `velumo_export_bench --make-sample SAMPLE_DIR` and
# `velumo_playback_bench --make-scene SAMPLE_DIR` wrote. Needs ffmpeg and GNU time. Each round
# prints three lines:
#   the playback's counts (velumo_playback_bench's last line) and its whole process (wall,
#   user, system seconds, peak memory);
#   FFmpeg playing the movie alone at its rate to nowhere (`-re`), whole process: the
#   processor time real-time decoding takes, the yardstick for ours;
#   the scene rendered as fast as it goes (velumo_render_bench), frames a second: whether the
#   renders can keep up with 30 frames a second at all.
# and the load average before the round, since the counts depend on the machine's load.
set -eu
export LC_ALL=C
[ $# -ge 2 ] || { echo "usage: $0 BUILD_DIR SAMPLE_DIR [ROUNDS]" >&2; exit 2; }
build=$1
sample=$2
rounds=${3:-3}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The installed settings, whatever an earlier run or the user's editor left.
export XDG_DATA_HOME="$scratch/data"
mkdir -p "$XDG_DATA_HOME"
export SDL_AUDIODRIVER=dummy
process() { awk '{ printf "wall=%.2fs user=%.2fs system=%.2fs peak=%.0fMB\n", $1, $2, $3, $4 / 1024 }' "$1"; }

round=1
while [ "$round" -le "$rounds" ]; do
  echo "round $round load $(cut -d' ' -f1-3 /proc/loadavg)"
  counts=$(/usr/bin/time -o "$scratch/ours.time" -f '%e %U %S %M' \
    "$build/bench/velumo_playback_bench" "$sample/playback_scene.vlp2" | tail -n 1)
  echo "  playback $counts $(process "$scratch/ours.time")"
  /usr/bin/time -o "$scratch/ffmpeg.time" -f '%e %U %S %M' \
    ffmpeg -loglevel error -re -i "$sample/export_movie.mp4" -i "$sample/export_sound.wav" -f null -
  echo "  ffmpeg real-time decode $(process "$scratch/ffmpeg.time")"
  echo "  render $("$build/bench/velumo_render_bench" "$sample/playback_scene.vlp2" | tail -n 1)"
  round=$((round + 1))
done
