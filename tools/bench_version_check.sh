#!/usr/bin/env bash
# Requests a second for the version check ("/client/version") against a
# static answer of nginx on the same machine, side by side in one run, both
# on 127.0.0.1 with the same wrk load and the same number of network threads.
# Run by hand; it installs wrk and nginx-light (Debian) when they are missing.
#   tools/bench_version_check.sh [build preset, default release] [seconds per side, default 10]
# SERVICE_BIN=path measures another build of the service instead.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
seconds="${2:-10}"
threads=2           # network threads of the service, nginx workers
connections=64
[[ "$seconds" =~ ^[0-9]+$ ]] && ((seconds >= 1 && seconds <= 60)) || { echo "seconds: 1 to 60" >&2; exit 2; }
PATH="$PATH:/usr/sbin"
if ! command -v wrk >/dev/null 2>&1 || ! command -v nginx >/dev/null 2>&1 || ! command -v curl >/dev/null 2>&1; then
  SUDO=(); [[ $(id -u) -ne 0 ]] && SUDO=(sudo)
  "${SUDO[@]}" apt-get update -qq </dev/null
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends wrk nginx-light curl </dev/null >/dev/null
fi
service_bin="${SERVICE_BIN:-}"
if [[ -z "$service_bin" ]]; then
  [[ -d "build/$preset" ]] || cmake --preset "$preset"
  cmake --build --preset "$preset" --target vornglade-service >/dev/null
  service_bin="build/$preset/vornglade-service"
fi

work=$(mktemp -d)
service_pid=""
nginx_pid=""
cleanup() {
  [[ -n "$service_pid" ]] && kill "$service_pid" 2>/dev/null || true
  [[ -n "$nginx_pid" ]] && kill "$nginx_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# The service, with the per-address allowances opened up: every request comes from 127.0.0.1.
"$service_bin" --bind 127.0.0.1 --port 0 --db "$work/service.sqlite3" --quiet \
  --threads "$threads" --requests-per-second 1000000 --connections-per-address 100000 \
  >"$work/service.out" 2>"$work/service.err" &
service_pid=$!
for _ in $(seq 100); do
  grep -q "listening on" "$work/service.out" 2>/dev/null && break
  sleep 0.1
done
service_url=$(grep -o "http://[0-9.]*:[0-9]*" "$work/service.out" | head -1 || true)
[[ -n "$service_url" ]] || { echo "the service did not start:" >&2; cat "$work/service.err" >&2; exit 1; }

# nginx answering the same body from its configuration, nothing read from disk.
body=$(curl -s --max-time 5 "$service_url/client/version" || true)
[[ -n "$body" ]] || { echo "the service gave no version answer" >&2; exit 1; }
nginx_port=$(free_port)
escaped=${body//\'/\\\'}
cat >"$work/nginx.conf" <<EOF
daemon off;
worker_processes $threads;
pid $work/nginx.pid;
error_log $work/nginx.err warn;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $work/body;
  proxy_temp_path $work/proxy;
  fastcgi_temp_path $work/fastcgi;
  uwsgi_temp_path $work/uwsgi;
  scgi_temp_path $work/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    location / {
      default_type application/json;
      return 200 '$escaped';
    }
  }
}
EOF
nginx -c "$work/nginx.conf" -p "$work" &
nginx_pid=$!
for _ in $(seq 50); do
  curl -s --max-time 1 "http://127.0.0.1:$nginx_port/" >/dev/null 2>&1 && break
  sleep 0.1
done

run() {  # name url
  local out
  out=$(timeout $((seconds + 15)) wrk -t 2 -c "$connections" -d "${seconds}s" --latency "$2")
  local rps p99 non2xx
  rps=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  non2xx=$(awk '/Non-2xx/ {print $NF}' <<<"$out")
  printf '%-26s %12s req/s   p99 %8s   non-2xx %s\n' "$1" "$rps" "$p99" "${non2xx:-0}" >&2
  echo "$rps"
}
echo "wrk: 2 threads, $connections connections, ${seconds}s each; $threads network threads each side" >&2
nginx_rps=$(run "nginx static answer" "http://127.0.0.1:$nginx_port/client/version")
service_rps=$(run "service /client/version" "$service_url/client/version")
awk -v s="$service_rps" -v n="$nginx_rps" 'BEGIN { printf "service / nginx: %.2f\n", s / n }'
