#!/usr/bin/env bash
# /user/getQuest against bare /health on the same server, alternated so that load from other work on the
# machine hits both alike; prints each run, the medians and the ratio. The server runs on two cores
# (SERVER_CORES, default 0,1), the load tool on others (LOAD_CORES, default 2-7). Usage:
#   [SERVER_CORES=a,b LOAD_CORES=list] server/tools/bench-quest.sh [build dir] [seconds per run, default 3] [pairs, default 5]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${1:-$ROOT/build/release}"
SECONDS_PER_RUN="${2:-3}"
PAIRS="${3:-5}"
# shellcheck source=bench-start-server.sh
source "$ROOT/server/tools/bench-start-server.sh"
# The server's processor time (user + system, clock ticks) so far.
ticks() { awk '{print $14 + $15}' "/proc/$PID/stat"; }
# Runs one scenario; prints its requests/s and, into $DIR/cost, the server's processor microseconds per
# request (steadier than the rate when other work shares the machine).
rate() {
  local before out
  before=$(ticks)
  out=$(taskset -c "${LOAD_CORES:-2-7}" "$LOAD" --port "$PORT" --seconds "$SECONDS_PER_RUN" --clients 16 \
    --scenario "$1" 2>/dev/null)
  local requests used
  requests=$(echo "$out" | sed -n 's/^requests \([0-9]*\) .*/\1/p')
  used=$(($(ticks) - before))
  echo $((used * 1000000 / $(getconf CLK_TCK) / (requests > 0 ? requests : 1))) >"$DIR/cost"
  echo "$out" | sed -n 's/.*: \([0-9]*\) requests\/s/\1/p'
}
median() { tr ' ' '\n' | grep . | sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : int((v[NR/2]+v[NR/2+1])/2)}'; }
HEALTH="" QUEST="" HCOST="" QCOST=""
for i in $(seq "$PAIRS"); do
  h=$(rate health)
  hc=$(cat "$DIR/cost")
  q=$(rate quest)
  qc=$(cat "$DIR/cost")
  echo "pair $i: /health $h requests/s ($hc us/request), /user/getQuest $q requests/s ($qc us/request)"
  HEALTH="$HEALTH $h" QUEST="$QUEST $q" HCOST="$HCOST $hc" QCOST="$QCOST $qc"
done
MH=$(echo "$HEALTH" | median)
MQ=$(echo "$QUEST" | median)
echo "median /health $MH requests/s, /user/getQuest $MQ requests/s, ratio $((100 * MQ / MH)) %"
echo "median server processor time: /health $(echo "$HCOST" | median) us/request," \
  "/user/getQuest $(echo "$QCOST" | median) us/request"
