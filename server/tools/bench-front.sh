#!/usr/bin/env bash
# The HTTP front against references, side by side in one window, every server pinned to the same two
# cores (SERVER_CORES, default 0,1) and the load on others (LOAD_CORES, default 2-7):
#   - nginx answering a fixed 200 vs corvella-server's /health (wrk, 64 connections)
#   - settled rounds/s with 64 clients, getQuest vs /health (corvella-load), p99 at half of peak
#   - the same for a second build (OTHER_BUILD, e.g. the previous commit's) when given
# Usage: [OTHER_BUILD=dir] server/tools/bench-front.sh [build dir, default build/release] [seconds, default 5]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${1:-$ROOT/build/release}"
SECS="${2:-5}"
CORES="${SERVER_CORES:-0,1}"
LOADC="${LOAD_CORES:-2-7}"
command -v nginx >/dev/null && command -v wrk >/dev/null || { echo "needs nginx and wrk (./dev setup)"; exit 1; }
DIR="$(mktemp -d)"
PIDS=()
trap 'for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$DIR"' EXIT
cd "$ROOT"

NGINX_PORT=$((20000 + RANDOM % 20000))
mkdir -p "$DIR/nginx/logs"
cat >"$DIR/nginx/nginx.conf" <<CONF
worker_processes 2;
pid $DIR/nginx/nginx.pid;
error_log $DIR/nginx/logs/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  keepalive_requests 10000000;
  server {
    listen 127.0.0.1:$NGINX_PORT;
    location / { return 200 "ok"; }
  }
}
CONF
taskset -c "$CORES" nginx -p "$DIR/nginx" -c "$DIR/nginx/nginx.conf" -g "daemon off;" &
PIDS+=($!)
sleep 0.5

# Starts corvella-server of build $1 on a fresh database; sets PORT.
start() {
  PORT=$((20000 + RANDOM % 20000))
  local extra=""
  "$1/server/corvella-server" --help | grep -q refusals-per-minute && extra="--refusals-per-minute 0"
  # shellcheck disable=SC2086
  taskset -c "$CORES" "$1/server/corvella-server" --settings server/dev-settings.json --listen-port "$PORT" \
    --database-path "$DIR/bench-$PORT.db" --access-log-path off $extra >"$DIR/server-$PORT.log" 2>&1 &
  PIDS+=($!)
  for _ in $(seq 50); do curl -fs "http://127.0.0.1:$PORT/health" >/dev/null && return; sleep 0.1; done
  echo "server of $1 did not start"; exit 1
}
wrk_rate() { taskset -c "$LOADC" wrk -t4 -c64 -d"${SECS}s" "$1" | sed -n 's/Requests\/sec: *\([0-9.]*\)/\1/p'; }
load() { taskset -c "$LOADC" "$LOAD" --port "$PORT" --seconds "$SECS" "$@" 2>/dev/null; }

NGINX=$(wrk_rate "http://127.0.0.1:$NGINX_PORT/")
echo "nginx fixed 200 (wrk, 64 connections): $NGINX requests/s"
# Disk: the time of one fsync of a small file in the database's folder, the floor of a durable commit.
FSYNC=$(python3 - "$DIR" <<'PY'
import os, sys, time
path = os.path.join(sys.argv[1], "fsync-probe")
fd = os.open(path, os.O_WRONLY | os.O_CREAT)
times = []
for i in range(50):
    os.write(fd, b"x" * 4096)
    t = time.perf_counter(); os.fsync(fd); times.append(time.perf_counter() - t)
times.sort()
print("%.2f" % (times[len(times) // 2] * 1000))
PY
)
echo "fsync (median of 50, the database's folder): $FSYNC ms"
for B in "$BUILD" ${OTHER_BUILD:-}; do
  LOAD="$BUILD/server/tools/corvella-load"
  start "$B"
  echo "== $B"
  H=$(wrk_rate "http://127.0.0.1:$PORT/health")
  echo "/health (wrk, 64 connections): $H requests/s ($(python3 -c "print('%.2f' % ($NGINX / $H))") x slower than nginx)"
  load --clients 64 --scenario health | sed -n 's/^requests.*: \([0-9]*\) requests\/s/health (corvella-load, 64 clients): \1 requests\/s/p'
  load --clients 64 --scenario quest | sed -n 's/^requests.*: \([0-9]*\) requests\/s/getQuest (corvella-load, 64 clients): \1 requests\/s/p'
  OUT=$(load --clients 64 --scenario rounds)
  echo "$OUT" | grep -E "settled|latency"
  PEAK=$(echo "$OUT" | sed -n 's/.*: \([0-9]*\) requests\/s/\1/p')
  echo "-- rounds at half of peak ($((PEAK / 2)) requests/s, open loop)"
  load --clients 64 --scenario rounds --rate $((PEAK / 2)) | grep -E "settled|latency|errors"
  echo "-- rounds with 1,000 idle or slowly sending connections from 4 other addresses"
  taskset -c "$LOADC" python3 server/tools/slow-clients.py "$PORT" 1000 $((SECS + 3)) 4 &
  SLOW=$!
  sleep 2
  load --clients 64 --scenario rounds | grep -E "settled|latency|errors"
  wait "$SLOW" || true
done
