# Sourced by run-scaled.sh and bench/server-scale.sh once ROOT and BUILD are set: starts and stops the
# scaled shape on loopback, a throwaway PostgreSQL cluster, N corvella-server processes on it and
# HAProxy in front of them. Everything lives in $SHAPE_DIR and is stopped by stop_shape.
#   start_postgres [core list]                  sets PG_URL (a throwaway cluster, fsync on)
#   start_servers N FIRST_PORT [core lists...]  one process per port FIRST_PORT+1..+N, each on its cores
#   start_balancer PORT N FIRST_PORT [cores]    HAProxy on PORT for those processes; waits until it answers
#   stop_shape                                  stops all of it (also on exit)
SERVER="$BUILD/server/corvella-server"
LOAD="$BUILD/server/tools/corvella-load"
PG_TOOL="$BUILD/tests/e2e/postgres_fixture"
for binary in "$SERVER" "$LOAD" "$PG_TOOL"; do
  [ -x "$binary" ] || { echo "missing $binary; build first: ./dev build release" >&2; exit 1; }
done
command -v haproxy >/dev/null || { echo "haproxy is not installed: ./dev setup" >&2; exit 1; }
SHAPE_DIR="$(mktemp -d)"
chmod 755 "$SHAPE_DIR"
SHAPE_PIDS=()
PG_STARTED=0

pin() { # core list or "", command...
  local cores="$1"; shift
  if [ -n "$cores" ]; then taskset -c "$cores" "$@"; else "$@"; fi
}

start_postgres() {
  pin "${1:-}" "$PG_TOOL" start "$SHAPE_DIR/postgres.txt" --durable --max-connections 300 --strict ||
    { echo "PostgreSQL did not start: $(cat "$SHAPE_DIR/postgres.txt")" >&2; exit 1; }
  PG_STARTED=1
  PG_URL="$(head -n 1 "$SHAPE_DIR/postgres.txt")"
}

start_servers() { # N first_port [core list per process...]
  local n="$1" first="$2" i port
  shift 2
  for i in $(seq 1 "$n"); do
    port=$((first + i))
    (cd "$ROOT" && exec taskset -c "${1:-0-$(($(nproc) - 1))}" "$SERVER" --settings server/dev-settings.json \
      --listen-port "$port" --storage postgres --postgres-url "$PG_URL" \
      --postgres-connections "${SERVER_CONNECTIONS:-32}" --trusted-proxies 127.0.0.1 --access-log-path off) >"$SHAPE_DIR/server-$i.log" 2>&1 &
    SHAPE_PIDS+=($!)
    [ $# -gt 0 ] && shift
  done
  for i in $(seq 1 "$n"); do
    for _ in $(seq 1 100); do
      grep -q "listening on" "$SHAPE_DIR/server-$i.log" && break
      sleep 0.1
    done
    grep -q "listening on" "$SHAPE_DIR/server-$i.log" ||
      { echo "server $i did not start: $(cat "$SHAPE_DIR/server-$i.log")" >&2; exit 1; }
  done
}

start_balancer() { # port N first_port [core list]
  local port="$1" n="$2" first="$3" i
  {
    sed -e "s/bind 127.0.0.1:8600/bind 127.0.0.1:$port/" -e '/^  server game/d' "$ROOT/server/deploy/haproxy.cfg"
    for i in $(seq 1 "$n"); do echo "  server game$i 127.0.0.1:$((first + i))"; done
  } >"$SHAPE_DIR/haproxy.cfg"
  (exec taskset -c "${4:-0-$(($(nproc) - 1))}" haproxy -f "$SHAPE_DIR/haproxy.cfg") >"$SHAPE_DIR/haproxy.log" 2>&1 &
  SHAPE_PIDS+=($!)
  for _ in $(seq 1 100); do
    [ "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/health" || true)" = 200 ] && return 0
    sleep 0.1
  done
  echo "the load balancer did not answer: $(cat "$SHAPE_DIR/haproxy.log")" >&2
  exit 1
}

# Stops the balancer and the servers (not the database).
stop_servers() {
  local pid
  for pid in "${SHAPE_PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${SHAPE_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  SHAPE_PIDS=()
}

stop_shape() {
  stop_servers
  [ "$PG_STARTED" = 1 ] && "$PG_TOOL" stop "$SHAPE_DIR/postgres.txt"
  PG_STARTED=0
  rm -rf "$SHAPE_DIR"
}
trap stop_shape EXIT
trap 'exit 130' INT TERM
