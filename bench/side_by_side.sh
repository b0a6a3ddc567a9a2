#!/bin/sh
# The performance figures of bench/README.md, ours and FFmpeg's measured in the same run,
# round after round, so that a busy machine slows both alike and the ratios stay comparable:
#   bench/side_by_side.sh BUILD_DIR SAMPLE_DIR [ROUNDS]
# BUILD_DIR is a Release build directory with velumo_export_bench and velumo_render_bench
# built; SAMPLE_DIR is what `velumo_export_bench --make-sample SAMPLE_DIR` wrote. Needs the
# ffmpeg program and GNU time (/usr/bin/time, Debian package time). Each round prints one line:
#   export: FFmpeg seconds, ours, and FFmpeg / ours (1 is as fast, the goal is >= 0.75);
#   movie: FFmpeg decoding the movie to nowhere in fps, ours drawing it alone, and the ratio;
#   four_layers, hundred_objects: our milliseconds a frame.
# and a second line with the exports measured as whole processes, from start to exit:
#   wall, user and system seconds and peak memory (largest resident set) of each side.
# After the last round, the medians of the whole-process figures over the rounds and their
# ratios, ours / FFmpeg's (1 is the same, above 1 ours takes more):
#   wall time, processor time (user + system) and peak memory.
# The export's first figure, `ours`, is the benchmark's own time of the export run (without
# the program's start and end); the whole-process figures include them. Each export starts
# after a `sync`, so that the writing back of the previous run's AVI does not slow it, and
# with the installed settings (a data folder of the run's own).
set -eu
export LC_ALL=C  # decimal points in the figures whatever the user's locale
[ $# -ge 2 ] || { echo "usage: $0 BUILD_DIR SAMPLE_DIR [ROUNDS]" >&2; exit 2; }
build=$1
sample=$2
rounds=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
[ -x /usr/bin/time ] || { echo "$0: needs GNU time as /usr/bin/time (Debian package time)" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Our programs read and write their settings in a data folder of this run's own: every run
# has the installed settings (the picture cache's size among them), whatever an earlier
# run or the user's editor left in theirs.
export XDG_DATA_HOME="$scratch/data"
mkdir -p "$XDG_DATA_HOME"

seconds() { date +%s.%N; }
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
# Runs a command under GNU time; its figures go to the file as "wall user system peak_kB".
measured() {
  out=$1
  shift
  /usr/bin/time -o "$out" -f '%e %U %S %M' "$@"
}
# The figure in column $2 of the file $1 (one line per round), the median over the rounds.
median() {
  awk -v c="$2" '{ print $c }' "$1" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

round=1
while [ "$round" -le "$rounds" ]; do
  sync
  measured "$scratch/reference.time" "$here/export/ffmpeg_equivalent.sh" "$sample" \
    "$scratch/reference.avi"
  reference=$(cut -d' ' -f1 "$scratch/reference.time")
  rm -f "$scratch/reference.avi"
  sync
  ours=$(measured "$scratch/ours.time" "$build/bench/velumo_export_bench" \
    "$sample/export_scene.vlp2" "$scratch/ours.avi" --video YUY2 --audio PCM16 |
    tail -n 1 | field seconds)
  rm -f "$scratch/ours.avi"
  # One line per round and side: wall user system peak_kB processor.
  for side in reference ours; do
    awk '{ print $1, $2, $3, $4, $2 + $3 }' "$scratch/$side.time" >> "$scratch/$side.rounds"
  done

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
  # shellcheck disable=SC2046 # the figures of the round's last line, one argument each
  printf 'round %d process ffmpeg wall=%.2fs user=%.2fs system=%.2fs peak=%.0fMB ours wall=%.2fs user=%.2fs system=%.2fs peak=%.0fMB\n' \
    "$round" $(tail -n 1 "$scratch/reference.rounds" | awk '{ print $1, $2, $3, $4 / 1024 }') \
    $(tail -n 1 "$scratch/ours.rounds" | awk '{ print $1, $2, $3, $4 / 1024 }')
  round=$((round + 1))
done

# Medians of the whole-process figures and ours / FFmpeg's.
wall_f=$(median "$scratch/reference.rounds" 1)
wall_o=$(median "$scratch/ours.rounds" 1)
cpu_f=$(median "$scratch/reference.rounds" 5)
cpu_o=$(median "$scratch/ours.rounds" 5)
peak_f=$(median "$scratch/reference.rounds" 4)
peak_o=$(median "$scratch/ours.rounds" 4)
printf 'median of %d rounds, whole processes, ours / ffmpeg: wall ffmpeg=%.2fs ours=%.2fs ratio=%.2f processor ffmpeg=%.2fs ours=%.2fs ratio=%.2f peak ffmpeg=%.0fMB ours=%.0fMB ratio=%.2f\n' \
  "$rounds" "$wall_f" "$wall_o" "$(echo "$wall_o / $wall_f" | bc -l)" \
  "$cpu_f" "$cpu_o" "$(echo "$cpu_o / $cpu_f" | bc -l)" \
  "$(echo "$peak_f / 1024" | bc -l)" "$(echo "$peak_o / 1024" | bc -l)" \
  "$(echo "$peak_o / $peak_f" | bc -l)"
