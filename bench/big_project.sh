#!/bin/sh
# The large project loaded and its first frame rendered, timed as whole processes from start
# to exit:
#   bench/big_project.sh BUILD_DIR [ROUNDS]
# BUILD_DIR is a Release build directory with velumo_render_bench built. The project (10 000
# figures on 100 layers, bench/data/make-big-project.py) is written to a scratch folder; each
# round runs `velumo_render_bench PROJECT --frames 0-0` under GNU time (/usr/bin/time,
# Debian package time) with the installed settings (a data folder of the run's own) and
# prints one line:
#   round N wall=S processor=S (user + system) peak=MB
# and after the last round the medians of the three. FFmpeg does no such work: there is no
# figure of its to set beside these.
set -eu
export LC_ALL=C  # decimal points in the figures whatever the user's locale
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [ROUNDS]" >&2; exit 2; }
build=$1
rounds=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
[ -x /usr/bin/time ] || { echo "$0: needs GNU time as /usr/bin/time (Debian package time)" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/data"
mkdir -p "$XDG_DATA_HOME"
"$here/data/make-big-project.py" "$scratch/big.vlp2"

median() {
  awk -v c="$1" '{ print $c }' "$scratch/rounds" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

round=1
while [ "$round" -le "$rounds" ]; do
  /usr/bin/time -o "$scratch/time" -f '%e %U %S %M' \
    "$build/bench/velumo_render_bench" "$scratch/big.vlp2" --frames 0-0 >/dev/null
  # wall processor peak_MB
  awk '{ print $1, $2 + $3, $4 / 1024 }' "$scratch/time" >> "$scratch/rounds"
  tail -n 1 "$scratch/rounds" |
    awk -v r="$round" '{ printf "round %d wall=%.2fs processor=%.2fs peak=%.0fMB\n", r, $1, $2, $3 }'
  round=$((round + 1))
done
printf 'median of %d rounds: wall=%.2fs processor=%.2fs peak=%.0fMB\n' "$rounds" \
  "$(median 1)" "$(median 2)" "$(median 3)"
