#!/bin/sh
# Project files near the size the ini reader opens (System::IniFile::kMaxFileSize): the
# program saves a project of PER_LAYER x 100 figures (bench/data/make-big-project.py) as its
# resume file, then opens that file again, and the open is timed as a whole process with
# its peak memory. Two files the program never writes follow, each as large as the reader
# opens: one of tiny sections and one of tiny keys, the costliest text per byte for the
# reader's store. An empty start is the base.
#   bench/project_size.sh BUILD_DIR [PER_LAYER ...]
# BUILD_DIR is a Release or RelWithDebInfo build directory with velumo2 built; PER_LAYER
# defaults to 1650 (165 000 objects, 67 MB as saved) and 3300. Each case prints one line:
#   NAME bytes=N wall=S peak=MB [note]
set -eu
export LC_ALL=C
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [PER_LAYER ...]" >&2; exit 2; }
build=$1
shift
[ $# -ge 1 ] || set -- 1650 3300
here=$(cd "$(dirname "$0")" && pwd)
program="$build/app/velumo2"
[ -x /usr/bin/time ] || { echo "$0: needs GNU time as /usr/bin/time (Debian package time)" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/data"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_DATA_HOME/velumo2"
settings="$XDG_DATA_HOME/velumo2/velumo2.ini"
limit=$(sed -n 's/.*kMaxFileSize = \([0-9]*\)ull \* 1024 \* 1024;.*/\1/p' "$here/../system/ini_file.h")
limit=$((limit * 1024 * 1024))

# Opens FILE (or nothing) and prints NAME with its size, the wall time and the peak.
measure() {
  name=$1
  file=${2:-}
  bytes=0
  [ -n "$file" ] && bytes=$(stat -c %s "$file")
  printf '[Logger]\r\nFileLogLevel=0\r\nDebuggerLogLevel=1\r\n' > "$settings"
  # shellcheck disable=SC2086
  /usr/bin/time -o "$scratch/time" -f '%e %M' "$program" --quit-when-ready $file \
    > "$scratch/out" 2>&1 || true
  note=""
  grep -q "load failed" "$scratch/out" && note="(refused)"
  grep -q "project file not read whole" "$scratch/out" && note="(damaged)"
  awk -v n="$name" -v b="$bytes" -v note="$note" \
    '{ printf "%s bytes=%d wall=%.2fs peak=%.0fMB %s\n", n, b, $1, $2 / 1024, note }' "$scratch/time"
}

measure empty
for per_layer in "$@"; do
  "$here/data/make-big-project.py" "$scratch/given.vlp2" "$per_layer"
  # The program's own save of it: the resume file of a run that opened it.
  printf '[Logger]\r\nFileLogLevel=0\r\nDebuggerLogLevel=1\r\n[Edit]\r\nEditResume=1\r\n' > "$settings"
  rm -f "$XDG_DATA_HOME/velumo2/resume.vlp2"
  # The save of a large project may take longer than the bound on the orderly end.
  VELUMO_ORDERLY_END_MS=600000 "$program" --quit-when-ready "$scratch/given.vlp2" \
    > "$scratch/out" 2>&1 || true
  if [ -f "$XDG_DATA_HOME/velumo2/resume.vlp2" ]; then
    mv "$XDG_DATA_HOME/velumo2/resume.vlp2" "$scratch/saved.vlp2"
    measure "saved_$((per_layer * 100))_objects" "$scratch/saved.vlp2"
  else
    echo "saved_$((per_layer * 100))_objects: the save was refused:" \
      "$(grep -m1 -o 'File too large' "$scratch/out" || echo 'see the log')"
  fi
  rm -f "$scratch/given.vlp2" "$scratch/saved.vlp2"
done
# Files of the reader's limit that no writer makes.
python3 - "$scratch" "$limit" <<'PY'
import sys
folder, limit = sys.argv[1], int(sys.argv[2])
def fill(name, head, line):
    with open(f"{folder}/{name}", "wb") as f:
        f.write(head)
        size, n = len(head), 0
        while True:
            chunk = b"".join(line(n + i) for i in range(10000))
            if size + len(chunk) > limit:
                break
            f.write(chunk)
            size += len(chunk)
            n += 10000
fill("sections.vlp2", b"[project]\r\n", lambda n: b"[s%d]\r\n" % n)
fill("keys.vlp2", b"[project]\r\n", lambda n: b"k%d=\r\n" % n)
PY
measure tiny_sections "$scratch/sections.vlp2"
measure tiny_keys "$scratch/keys.vlp2"
