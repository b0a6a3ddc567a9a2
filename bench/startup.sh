#!/bin/bash
# The editor's start, from the program started to its main window ready (the preview showing
# its first frame), headless:
#   bench/startup.sh [-n RUNS] VELUMO2 [VELUMO2 ...]
# VELUMO2 is a built program (build/rel/app/velumo2 of a Release build). With several
# programs (a build before a change and one after) each round starts each of them in turn,
# so that a busy machine slows them alike. Each program is started RUNS times (default 5)
# on a fresh home and RUNS times on a warm one:
#   fresh: a new, empty XDG_DATA_HOME and XDG_CACHE_HOME, as on a first start: the installed
#          settings, and the graphics driver's shader cache (kept in the cache folder) empty;
#   warm:  the home of the program's previous start, its settings and shader cache kept
#          (one start before the first round fills it).
# The program runs with Qt's offscreen platform and `--quit-when-ready`: once its window is
# ready it prints "ready processor_ms=N peak_kb=N" and ends through its ordinary shut-down.
# Each start prints one line:
#   ready: seconds from the start to that line, and the processor time (user + system, all
#          threads) and peak memory (largest resident set) the program had used by then;
#   whole: the whole process from start to exit (GNU time): wall, processor, peak memory.
# After the last round, the medians of each figure per program and home.
# Needs bash 5 (EPOCHREALTIME) and GNU time as /usr/bin/time (Debian package time).
set -eu
export LC_ALL=C  # decimal points in the figures whatever the user's locale
runs=5
if [ "${1:-}" = "-n" ]; then
  runs=$2
  shift 2
fi
[ $# -ge 1 ] || { echo "usage: $0 [-n RUNS] VELUMO2 [VELUMO2 ...]" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "$0: needs GNU time as /usr/bin/time (Debian package time)" >&2; exit 2; }
[ -n "${EPOCHREALTIME:-}" ] || { echo "$0: needs bash 5 (EPOCHREALTIME)" >&2; exit 2; }
for program in "$@"; do
  [ -x "$program" ] || { echo "$0: $program is not a program" >&2; exit 2; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# One start of program $1 with the home $2; appends
# "ready_s processor_s peak_MB whole_wall_s whole_processor_s whole_peak_MB" to file $3.
start() {
  local program=$1 home=$2 out=$3 began line ended
  mkdir -p "$home/data" "$home/cache"
  began=$EPOCHREALTIME
  line=$(XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" QT_QPA_PLATFORM=offscreen \
    /usr/bin/time -o "$scratch/whole.time" -f '%e %U %S %M' \
    timeout 120 "$program" --quit-when-ready 2>/dev/null |
    { while IFS= read -r text; do
        case $text in
          "ready "*) echo "$EPOCHREALTIME $text"; cat >/dev/null; break ;;
        esac
      done })
  [ -n "$line" ] || { echo "$0: $program did not report its window ready" >&2; exit 1; }
  ended=${line%% *}
  # The ready figures, then the whole process's.
  echo "$line" | awk -v began="$began" -v ended="$ended" '{
      for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
      printf "%.3f %.3f %.1f", ended - began, v["processor_ms"] / 1000, v["peak_kb"] / 1024 }' \
    > "$scratch/ready.fig"
  awk '{ printf " %.2f %.2f %.1f\n", $1, $2 + $3, $4 / 1024 }' "$scratch/whole.time" \
    > "$scratch/whole.fig"
  paste -d '' "$scratch/ready.fig" "$scratch/whole.fig" >> "$out"
}

# The figure in column $2 of the file $1 (one line per start), the median over the starts.
median() {
  awk -v c="$2" '{ print $c }' "$1" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

report() {
  printf '%s %s ready=%.3fs processor=%.3fs peak=%.0fMB whole wall=%.2fs processor=%.2fs peak=%.0fMB\n' \
    "$1" "$2" $(tail -n 1 "$3")
}

# Fills each program's warm home.
index=0
for program in "$@"; do
  start "$program" "$scratch/warm$index" "$scratch/unmeasured"
  index=$((index + 1))
done

round=1
while [ "$round" -le "$runs" ]; do
  index=0
  for program in "$@"; do
    rm -rf "$scratch/fresh"
    start "$program" "$scratch/fresh" "$scratch/fresh$index.runs"
    report "round $round fresh" "$program" "$scratch/fresh$index.runs"
    start "$program" "$scratch/warm$index" "$scratch/warm$index.runs"
    report "round $round warm " "$program" "$scratch/warm$index.runs"
    index=$((index + 1))
  done
  round=$((round + 1))
done

index=0
for program in "$@"; do
  for home in fresh warm; do
    file="$scratch/$home$index.runs"
    printf 'median of %d %s starts, %s: ready=%.3fs processor=%.3fs peak=%.0fMB whole wall=%.2fs processor=%.2fs peak=%.0fMB\n' \
      "$runs" "$home" "$program" "$(median "$file" 1)" "$(median "$file" 2)" \
      "$(median "$file" 3)" "$(median "$file" 4)" "$(median "$file" 5)" "$(median "$file" 6)"
  done
  index=$((index + 1))
done
