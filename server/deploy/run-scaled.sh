#!/usr/bin/env bash
# The scaled shape on loopback: a throwaway PostgreSQL cluster (or --postgres-url), N corvella-server
# processes sharing it, HAProxy in front on one port. Prints the load tool's figures through the
# balancer, then serves until Ctrl-C (or, with --client, plays the game against it and stops after).
#   server/deploy/run-scaled.sh [--processes N] [--port P] [--load SECONDS] [--postgres-url URL]
#                               [--build DIR] [--client [client arguments...]]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="$ROOT/build/release"
PROCESSES=4 PORT=8600 LOAD_SECONDS=5 URL="" CLIENT=0
while [ $# -gt 0 ]; do
  case "$1" in
    --processes) PROCESSES="$2"; shift 2 ;;
    --port) PORT="$2"; shift 2 ;;
    --load) LOAD_SECONDS="$2"; shift 2 ;;
    --postgres-url) URL="$2"; shift 2 ;;
    --build) BUILD="$2"; shift 2 ;;
    --client) CLIENT=1; shift; break ;;
    -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
say() { printf '[run-scaled] %s\n' "$*" >&2; }
# shellcheck source=scaled-shape.sh
source "$ROOT/server/deploy/scaled-shape.sh"

if [ -n "$URL" ]; then
  PG_URL="$URL"
  say "database: the one given (--postgres-url)"
else
  start_postgres
  say "database: throwaway PostgreSQL cluster in $SHAPE_DIR (deleted on exit)"
fi
start_servers "$PROCESSES"
start_balancer "$PORT"
say "$PROCESSES server processes on ports ${SERVER_PORTS[*]}, HAProxy on 127.0.0.1:$PORT"

if [ "$LOAD_SECONDS" != 0 ]; then
  for scenario in rounds quest; do
    say "load through the balancer: $scenario, 32 clients, $LOAD_SECONDS s"
    "$LOAD" --port "$PORT" --clients 32 --seconds "$LOAD_SECONDS" --scenario "$scenario" 2>/dev/null || true
  done
fi

if [ $CLIENT -eq 1 ]; then
  "$BUILD/app/corvella" --server "http://127.0.0.1:$PORT" --data-dir "$SHAPE_DIR/client" "$@"
  exit $?
fi
say "serving on http://127.0.0.1:$PORT (client: $BUILD/app/corvella --server http://127.0.0.1:$PORT); Ctrl-C stops"
# `wait`, unlike a plain sleep, lets Ctrl-C through at once; the sleep is stopped with the rest.
while :; do
  sleep 3600 &
  SHAPE_PIDS+=($!)
  wait $!
done
