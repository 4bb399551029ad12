#!/usr/bin/env bash
# Scale-out figures in one run: durable settled rounds/s and /user/getQuest reads/s with 1, 2 and 4
# corvella-server processes on one PostgreSQL database behind HAProxy, beside the single SQLite process.
# Each server process is pinned to cores of its own, the database, the balancer and the load tool to
# others (pick idle cores on a shared machine):
#   PG_CORES (default 0-3)  SERVER_CORES (one core list per process, default "4 5 6 7")
#   LB_CORES (default 8-9)  LOAD_CORES (default 10-14)  CLIENTS (default 64)
# Usage: bench/server-scale.sh [build dir, default build/release] [seconds per run, default 5] [repeats, default 3]
# Prints every run, then the medians and the scaling factors against one process.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build/release}"
SECONDS_PER_RUN="${2:-5}"
REPEATS="${3:-3}"
PG_CORES="${PG_CORES:-0-3}"
read -r -a CORE_SETS <<<"${SERVER_CORES:-4 5 6 7}"
LB_CORES="${LB_CORES:-8-9}"
LOAD_CORES="${LOAD_CORES:-10-14}"
CLIENTS="${CLIENTS:-64}"
# shellcheck source=../server/deploy/scaled-shape.sh
source "$ROOT/server/deploy/scaled-shape.sh"
PORT=$(free_port)

# Processor time (user + system, clock ticks) the given processes have used so far.
ticks() {
  local t=0 p
  for p in "$@"; do t=$((t + $(awk '{print $14 + $15}' "/proc/$p/stat" 2>/dev/null || echo 0))); done
  echo "$t"
}
# The database's processes: the postmaster and its children (one backend per connection).
db_pids() {
  local pm
  pm=$(head -n 1 "$(sed -n 2p "$SHAPE_DIR/postgres.txt")/data/postmaster.pid")
  echo "$pm $(pgrep -P "$pm" | tr '\n' ' ')"
}
# One load run against PORT; prints its rate (settled rounds/s or requests/s) and the processor time
# per request of the servers, the database and the balancer (us), steadier than rates on a busy machine.
rate() { # scenario
  local out s0 d0 b0 requests us
  local -a dbs
  read -r -a dbs <<<"$(db_pids)"
  s0=$(ticks "${SERVER_PIDS[@]}") d0=$(ticks "${dbs[@]}") b0=$(ticks ${LB_PID:+"$LB_PID"})
  # Backends opened during the run count whole: they are in the list taken at its end.
  out=$(taskset -c "$LOAD_CORES" "$LOAD" --port "$PORT" --clients "$CLIENTS" --seconds "$SECONDS_PER_RUN" \
    --scenario "$1" 2>/dev/null || true)
  requests=$(echo "$out" | sed -n 's/^requests \([0-9]*\) .*/\1/p')
  requests=${requests:-0}
  us() { echo $(( ($1 - $2) * 1000000 / $(getconf CLK_TCK) / (requests > 0 ? requests : 1) )); }
  if [ "$1" = rounds ]; then
    printf '%s' "$(echo "$out" | sed -n 's/^settled rounds .*: \([0-9]*\) rounds\/s/\1/p')"
  else
    printf '%s' "$(echo "$out" | sed -n 's/.*: \([0-9]*\) requests\/s/\1/p')"
  fi
  read -r -a dbs <<<"$(db_pids)"
  echo " $(us "$(ticks "${SERVER_PIDS[@]}")" "$s0") $(us "$(ticks "${dbs[@]}")" "$d0")" \
    "$(us "$(ticks ${LB_PID:+"$LB_PID"})" "$b0")"
}
median() { tr ' ' '\n' | grep . | sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : int((v[NR/2]+v[NR/2+1])/2)}'; }

start_postgres "$PG_CORES"
echo "cores: database $PG_CORES, servers ${CORE_SETS[*]} (one set each), balancer $LB_CORES, load $LOAD_CORES;" \
  "$CLIENTS clients, $SECONDS_PER_RUN s a run, $REPEATS repeats"
declare -A ROUNDS QUEST
SHAPES="sqlite 1 2 4"
for r in $(seq "$REPEATS"); do
  for shape in $SHAPES; do
    LB_PID=""
    if [ "$shape" = sqlite ]; then
      (cd "$ROOT" && exec taskset -c "${CORE_SETS[0]}" "$SERVER" --settings server/dev-settings.json \
        --listen-port "$PORT" --database-path "$SHAPE_DIR/sqlite-$r.db" --access-log-path off) \
        >"$SHAPE_DIR/sqlite.log" 2>&1 &
      SHAPE_PIDS+=($!)
      for _ in $(seq 1 100); do grep -q "listening on" "$SHAPE_DIR/sqlite.log" && break; sleep 0.1; done
      SERVER_PIDS=("${SHAPE_PIDS[@]}")
    else
      start_servers "$shape" "${CORE_SETS[@]}"
      SERVER_PIDS=("${SHAPE_PIDS[@]}")
      start_balancer "$PORT" "$LB_CORES"
      LB_PID="${SHAPE_PIDS[-1]}"
    fi
    read -r rounds rs rd rb <<<"$(rate rounds)"
    read -r quest qs qd qb <<<"$(rate quest)"
    echo "run $r, $shape: settled rounds ${rounds:-0}/s (us a request: servers $rs, database $rd," \
      "balancer $rb), getQuest ${quest:-0}/s (servers $qs, database $qd, balancer $qb)"
    [ "$shape" = sqlite ] && echo "  (SQLite: the database works inside the server process)"
    ROUNDS[$shape]="${ROUNDS[$shape]:-} ${rounds:-0}"
    QUEST[$shape]="${QUEST[$shape]:-} ${quest:-0}"
    stop_servers
  done
done

echo
echo "| shape | settled rounds/s | getQuest reads/s |"
echo "| --- | ---: | ---: |"
for shape in $SHAPES; do
  label="$shape PostgreSQL process(es) behind HAProxy"
  [ "$shape" = sqlite ] && label="1 SQLite process (no balancer)"
  echo "| $label | $(echo "${ROUNDS[$shape]}" | median) | $(echo "${QUEST[$shape]}" | median) |"
done
r1=$(echo "${ROUNDS[1]}" | median) q1=$(echo "${QUEST[1]}" | median)
for n in 2 4; do
  rn=$(echo "${ROUNDS[$n]}" | median) qn=$(echo "${QUEST[$n]}" | median)
  echo "scaling $n/1: settlements $(awk -v a="$rn" -v b="$r1" 'BEGIN {printf "%.2f", b ? a / b : 0}') x," \
    "reads $(awk -v a="$qn" -v b="$q1" 'BEGIN {printf "%.2f", b ? a / b : 0}') x"
done
