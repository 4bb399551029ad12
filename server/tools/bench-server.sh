#!/usr/bin/env bash
# Server figures: settled rounds/s, /user/getQuest vs bare /health, p99 at half of peak.
# The server runs on two cores (taskset; SERVER_CORES, default 0,1), the load tool on others
# (LOAD_CORES, default 2-7). On a shared machine pick idle cores. Usage:
#   [SERVER_CORES=a,b LOAD_CORES=list] server/tools/bench-server.sh [build dir, default build/release] [seconds per run, default 5]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${1:-$ROOT/build/release}"
SECONDS_PER_RUN="${2:-5}"
# shellcheck source=bench-start-server.sh
source "$ROOT/server/tools/bench-start-server.sh"
run() { taskset -c "${LOAD_CORES:-2-7}" "$LOAD" --port "$PORT" --seconds "$SECONDS_PER_RUN" "$@" 2>/dev/null; }
echo "== settled rounds (start + settle, durable), 16 clients"; run --clients 16 --scenario rounds
echo "== bare /health, 16 clients"; run --clients 16 --scenario health
echo "== /user/getQuest, 16 clients"; run --clients 16 --scenario quest
PEAK=$(run --clients 16 --scenario rounds | sed -n 's/.*: \([0-9]*\) requests\/s/\1/p')
echo "== rounds at half of peak ($((PEAK / 2)) requests/s)"; run --clients 16 --scenario rounds --rate $((PEAK / 2))
echo "== mixed (rounds, purchases, free chips, quests), 16 clients"; run --clients 16 --scenario mixed
