#!/bin/sh
# Frame cost of the real game under Xvfb, for one or more builds side by side:
#   tools/measure_frame.sh [--software] [--runs N] [--memory-runs N] BINARY...
# For each binary: the time of `--autoplay --frames 1260` minus that of
# `--frames 60` (start-up and the first second cancel out), over 1,200 frames,
# without vsync (Xvfb's emulated display would hold every frame to 60 a second),
# in milliseconds (wall and processor time, median of N interleaved runs);
# then the camp screen left idle (processor cores of the game and of Xvfb) and the
# process's resident memory after a 1,260-frame run; with --memory-runs N, also
# the resident memory after each of N autoplayed runs back to back in one process.
set -eu
SOFTWARE=""
RUNS=3
MEMORY_RUNS=0
while [ $# -gt 0 ]; do
  case "$1" in
    --software) SOFTWARE="--software"; shift ;;
    --runs) RUNS="$2"; shift 2 ;;
    --memory-runs) MEMORY_RUNS="$2"; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--software] [--runs N] BINARY..." >&2; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# Runs one command under its own Xvfb and prints "wall cpu" in seconds
# (time's last line: a first one may say how the command ended).
timed() {
  /usr/bin/time -f "%e %U %S" -o "$WORK/t" env VORNGLADE_USER_DIR="$WORK/user" \
    xvfb-run -a -s "-screen 0 1920x1080x24" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$WORK/t" | awk '{printf "%s %.3f\n", $1, $2 + $3}'
}

# Processor ticks (user + system) of a process so far, from /proc.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }

# The camp screen left idle: processor cores used by the game and by Xvfb over
# 6 s, measured after 4 s of start-up.
camp_cores() {
  bin=$1
  shift
  env VORNGLADE_USER_DIR="$WORK/user" xvfb-run -a -s "-screen 0 1920x1080x24" \
    sh -c 'echo $$ >"$0"; exec "$@"' "$WORK/pid" "$bin" --size 1280x720 "$@" >/dev/null 2>&1 &
  runner=$!
  sleep 4
  game=$(cat "$WORK/pid")
  xvfb=$(pgrep -n -x Xvfb -P "$(ps -o ppid= -p "$game" | tr -d ' ')" 2>/dev/null || true)
  [ -n "$xvfb" ] || xvfb=$(pgrep -n -x Xvfb || true)
  g0=$(ticks "$game"); x0=$(ticks "$xvfb")
  sleep 6
  g1=$(ticks "$game"); x1=$(ticks "$xvfb")
  # TERM: a background job of a script ignores INT.
  kill -TERM "$game" 2>/dev/null || true
  wait "$runner" 2>/dev/null || true
  hz=$(getconf CLK_TCK)
  echo "$g0 $g1 $x0 $x1 $hz" | awk '{printf "%.2f cores (Xvfb %.2f)", ($2 - $1) / $5 / 6, ($4 - $3) / $5 / 6}'
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for bin in "$@"; do : >"$WORK/$(echo "$bin" | md5sum | cut -c1-8)"; done
i=0
while [ "$i" -lt "$RUNS" ]; do
  for bin in "$@"; do
    f="$WORK/$(echo "$bin" | md5sum | cut -c1-8)"
    long=$(timed "$bin" --autoplay --frames 1260 --size 1280x720 --no-vsync $SOFTWARE)
    short=$(timed "$bin" --autoplay --frames 60 --size 1280x720 --no-vsync $SOFTWARE)
    echo "$long $short" | awk '{printf "%.2f %.2f\n", ($1 - $3) / 1.2, ($2 - $4) / 1.2}' >>"$f"
  done
  i=$((i + 1))
done
for bin in "$@"; do
  f="$WORK/$(echo "$bin" | md5sum | cut -c1-8)"
  wall=$(cut -d' ' -f1 "$f" | median)
  cpu=$(cut -d' ' -f2 "$f" | median)
  # The camp itself, not the first-run tutorial over it: that profile has seen it.
  id=$(grep -o '"device_id":"[0-9a-f]*"' "$WORK/user/vornglade_profile.json" 2>/dev/null | head -n 1 | cut -d'"' -f4)
  [ -z "$id" ] || printf '[guest:%s]\ncompleted=true\nversion=1\n' "$id" >"$WORK/user/vornglade_tutorial.cfg"
  camp=$(camp_cores "$bin" $SOFTWARE)
  mem=$(env VORNGLADE_USER_DIR="$WORK/user" VORNGLADE_MEMORY_REPORT=1 xvfb-run -a -s "-screen 0 1920x1080x24" \
    "$bin" --autoplay --frames 1260 --size 1280x720 $SOFTWARE 2>&1 | grep '^memory:' || echo "memory: (no report)")
  echo "$bin: run frame ${wall} ms wall, ${cpu} ms processor; camp idle ${camp}; $mem"
  echo "  per run (wall cpu ms): $(tr '\n' ';' <"$f")"
  if [ "$MEMORY_RUNS" -gt 0 ]; then
    env VORNGLADE_USER_DIR="$WORK/user" xvfb-run -a -s "-screen 0 1920x1080x24" "$bin" --autoplay-runs "$MEMORY_RUNS" \
      --frames $((MEMORY_RUNS * 1000)) --size 1280x720 $SOFTWARE 2>&1 | grep '^memory: after run' |
      awk '{print $6}' | tr '\n' ' ' | awk '{n = NF; printf "  resident after each of %d runs (MiB): %s; last/first %.3f\n", n, $0, n ? $n / $1 : 0}'
  fi
done
