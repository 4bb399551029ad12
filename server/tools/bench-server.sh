#!/usr/bin/env bash
# Server figures: settled rounds/s, /user/getQuest vs bare /health, p99 at half of peak.
# The server runs on two cores (taskset; SERVER_CORES, default 0,1), the load tool on others
# (LOAD_CORES, default 2-7). On a shared machine pick idle cores. Usage:
#   [SERVER_CORES=a,b LOAD_CORES=list] server/tools/bench-server.sh [build dir, default build/release] [seconds per run, default 5]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${1:-$ROOT/build/release}"
SECONDS_PER_RUN="${2:-5}"
SERVER="$BUILD/server/corvella-server"
LOAD="$BUILD/server/tools/corvella-load"
[ -x "$SERVER" ] && [ -x "$LOAD" ] || { echo "build corvella-server and corvella-load in $BUILD first"; exit 1; }
DIR="$(mktemp -d)"
PORT=$((20000 + RANDOM % 20000))
trap 'kill "$PID" 2>/dev/null || true; rm -rf "$DIR"' EXIT
cd "$ROOT"
taskset -c "${SERVER_CORES:-0,1}" "$SERVER" --settings server/dev-settings.json --listen-port "$PORT" \
  --database-path "$DIR/bench.db" --access-log-path off >"$DIR/server.log" 2>&1 &
PID=$!
sleep 0.5
run() { taskset -c "${LOAD_CORES:-2-7}" "$LOAD" --port "$PORT" --seconds "$SECONDS_PER_RUN" "$@" 2>/dev/null; }
echo "== settled rounds (start + settle, durable), 16 clients"; run --clients 16 --scenario rounds
echo "== bare /health, 16 clients"; run --clients 16 --scenario health
echo "== /user/getQuest, 16 clients"; run --clients 16 --scenario quest
PEAK=$(run --clients 16 --scenario rounds | sed -n 's/.*: \([0-9]*\) requests\/s/\1/p')
echo "== rounds at half of peak ($((PEAK / 2)) requests/s)"; run --clients 16 --scenario rounds --rate $((PEAK / 2))
echo "== mixed (rounds, purchases, free chips, quests), 16 clients"; run --clients 16 --scenario mixed
