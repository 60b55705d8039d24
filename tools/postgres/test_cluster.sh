#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests and the load test.
#
#   tools/postgres/test_cluster.sh start STATE_FILE   # prints the URL, writes STATE_FILE
#   tools/postgres/test_cluster.sh stop STATE_FILE
#
# start: initdb in a new temporary folder, pg_ctl on a free loopback port
# (127.0.0.1 only, trust for the local user "vg": nothing else can reach it),
# no fsync (the data are thrown away). STATE_FILE's lines: the base URL
# (postgresql://vg@127.0.0.1:PORT/), the binaries' folder, the data folder.
# When PostgreSQL is not installed or cannot start, start prints one line
# saying so, writes no STATE_FILE and exits 0: the tests that need it skip.
# As root (initdb refuses root) the cluster runs as the "postgres" user.
set -uo pipefail

cmd=${1:-}
state=${2:-}
[[ -n "$cmd" && -n "$state" ]] || { echo "usage: $0 start|stop STATE_FILE" >&2; exit 2; }

unavailable() {
  echo "PostgreSQL is not available here ($1): the PostgreSQL runs are skipped"
  rm -f "$state"
  exit 0
}

as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

stop_cluster() {
  [[ -f "$state" ]] || return 0
  local bindir data
  bindir=$(sed -n 2p "$state")
  data=$(sed -n 3p "$state")
  if [[ -n "$data" && -d "$data" ]]; then
    as_owner "$bindir/pg_ctl" -D "$data/db" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$data"
  fi
  rm -f "$state"
}

case "$cmd" in
  stop)
    stop_cluster
    exit 0
    ;;
  start) ;;
  *) echo "usage: $0 start|stop STATE_FILE" >&2; exit 2 ;;
esac

stop_cluster
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[[ -n "$bindir" && -x "$bindir/initdb" ]] || unavailable "no initdb"
if [[ $(id -u) -eq 0 ]]; then
  id postgres >/dev/null 2>&1 || unavailable "running as root without a postgres user"
fi

data=$(mktemp -d /tmp/vornglade-pg-XXXXXX) || unavailable "no temporary folder"
chmod 755 "$data"
[[ $(id -u) -eq 0 ]] && chown postgres "$data"
if ! as_owner "$bindir/initdb" -D "$data/db" -U vg --auth=trust -E UTF8 --locale=C --no-sync >"$data/initdb.log" 2>&1; then
  rm -rf "$data"
  unavailable "initdb failed"
fi

for attempt in 1 2 3 4 5 6 7 8; do
  port=$((20000 + (RANDOM * 7 + attempt) % 40000))
  if as_owner "$bindir/pg_ctl" -D "$data/db" -l "$data/server.log" -w -t 30 \
      -o "-p $port -k $data -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=600 -c shared_buffers=128MB" \
      start >/dev/null 2>&1; then
    printf 'postgresql://vg@127.0.0.1:%s/\n%s\n%s\n' "$port" "$bindir" "$data" >"$state"
    echo "PostgreSQL test cluster on 127.0.0.1:$port"
    exit 0
  fi
done
tail -n 5 "$data/server.log" 2>/dev/null
rm -rf "$data"
unavailable "pg_ctl could not start it"
