#!/bin/sh
# Frame cost of the real game under Xvfb, for one or more builds side by side:
#   tools/measure_frame.sh [--software] [--runs N] BINARY...
# For each binary: the time of `--autoplay --frames 1260` minus that of
# `--frames 60` (start-up and the first second cancel out), over 1,200 frames,
# in milliseconds (wall and processor time, median of N interleaved runs);
# then the camp screen left idle for 10 s (processor cores in use) and the
# process's resident memory after a 1,260-frame run.
set -eu
SOFTWARE=""
RUNS=3
while [ $# -gt 0 ]; do
  case "$1" in
    --software) SOFTWARE="--software"; shift ;;
    --runs) RUNS="$2"; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--software] [--runs N] BINARY..." >&2; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# Runs one command under its own Xvfb and prints "wall cpu" in seconds.
timed() {
  /usr/bin/time -f "%e %U %S" -o "$WORK/t" env VORNGLADE_USER_DIR="$WORK/user" \
    xvfb-run -a -s "-screen 0 1920x1080x24" "$@" >/dev/null 2>&1 || true
  awk '{printf "%s %.3f\n", $1, $2 + $3}' "$WORK/t"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for bin in "$@"; do : >"$WORK/$(echo "$bin" | md5sum | cut -c1-8)"; done
i=0
while [ "$i" -lt "$RUNS" ]; do
  for bin in "$@"; do
    f="$WORK/$(echo "$bin" | md5sum | cut -c1-8)"
    long=$(timed "$bin" --autoplay --frames 1260 --size 1280x720 $SOFTWARE)
    short=$(timed "$bin" --autoplay --frames 60 --size 1280x720 $SOFTWARE)
    echo "$long $short" | awk '{printf "%.2f %.2f\n", ($1 - $3) / 1.2, ($2 - $4) / 1.2}' >>"$f"
  done
  i=$((i + 1))
done
for bin in "$@"; do
  f="$WORK/$(echo "$bin" | md5sum | cut -c1-8)"
  wall=$(cut -d' ' -f1 "$f" | median)
  cpu=$(cut -d' ' -f2 "$f" | median)
  # The camp, idle: processor seconds over 10 s of wall time.
  /usr/bin/time -f "%e %U %S" -o "$WORK/t" env VORNGLADE_USER_DIR="$WORK/user" \
    xvfb-run -a -s "-screen 0 1920x1080x24" timeout -s INT 10 "$bin" --size 1280x720 $SOFTWARE >/dev/null 2>&1 || true
  camp=$(awk '{printf "%.2f", ($2 + $3) / $1}' "$WORK/t")
  mem=$(env VORNGLADE_USER_DIR="$WORK/user" VORNGLADE_MEMORY_REPORT=1 xvfb-run -a -s "-screen 0 1920x1080x24" \
    "$bin" --autoplay --frames 1260 --size 1280x720 $SOFTWARE 2>&1 | grep '^memory:' || echo "memory: (no report)")
  echo "$bin: run frame ${wall} ms wall, ${cpu} ms processor; camp idle ${camp} cores (Xvfb included); $mem"
  echo "  per run (wall cpu ms): $(tr '\n' ';' <"$f")"
done
