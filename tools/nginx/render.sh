#!/usr/bin/env bash
# Writes an nginx configuration for N service nodes from the template.
#
#   tools/nginx/render.sh LISTEN PREFIX NAME=HOST:PORT... > vornglade.conf
#
# e.g. tools/nginx/render.sh 127.0.0.1:8080 /tmp/vg-nginx n1=127.0.0.1:3191 n2=127.0.0.1:3192
# PREFIX is a folder for nginx's pid, log and temporary files.
set -euo pipefail
[[ $# -ge 3 ]] || { echo "usage: $0 LISTEN PREFIX NAME=HOST:PORT..." >&2; exit 2; }
listen=$1
prefix=$2
shift 2
http_nodes=""
match_maps=""
any=""
for node in "$@"; do
  name=${node%%=*}
  addr=${node#*=}
  [[ "$name" =~ ^[A-Za-z0-9_-]{1,32}$ ]] || { echo "bad node name: $name" >&2; exit 2; }
  [[ "$addr" =~ ^[A-Za-z0-9.:-]+$ ]] || { echo "bad node address: $addr" >&2; exit 2; }
  http_nodes+="        server $addr max_fails=1 fail_timeout=2s;"$'\n'
  match_maps+="        \"~^/match/$name\$\" $addr;"$'\n'
  [[ -n "$any" ]] || any=$addr
done
template="$(dirname "$0")/vornglade.conf.template"
while IFS= read -r line; do
  case "$line" in
    @HTTP_NODES@) printf '%s' "$http_nodes" ;;
    @MATCH_MAPS@) printf '%s' "$match_maps" ;;
    *)
      line=${line//@LISTEN@/$listen}
      line=${line//@PREFIX@/$prefix}
      line=${line//@ANY_NODE@/$any}
      printf '%s\n' "$line"
      ;;
  esac
done <"$template"
