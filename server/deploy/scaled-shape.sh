# Sourced by run-scaled.sh and bench/server-scale.sh once ROOT and BUILD are set: starts and stops the
# scaled shape on loopback, a throwaway PostgreSQL cluster, N corvella-server processes on it and
# HAProxy in front of them. Everything lives in $SHAPE_DIR and is stopped by stop_shape.
#   start_postgres [core list]                  sets PG_URL (a throwaway cluster, fsync on)
#   start_servers N [core lists...]   N processes, each on its cores and a free port (SERVER_PORTS)
#   start_balancer PORT [cores]        HAProxy on PORT for SERVER_PORTS; waits until it answers
#   free_port                          prints a loopback port nothing listens on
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

start_servers() { # N [core list per process...]
  local n="$1" i
  shift
  SERVER_PORTS=()
  for i in $(seq 1 "$n"); do
    # Port 0: each process takes a free port and prints it. Every connection comes from the balancer's
    # address, so the per-address connection cap is raised to the balancer's own (maxconn 4096).
    (cd "$ROOT" && exec taskset -c "${1:-0-$(($(nproc) - 1))}" "$SERVER" --settings server/dev-settings.json \
      --listen-port 0 --storage postgres --postgres-url "$PG_URL" \
      --postgres-connections "${SERVER_CONNECTIONS:-32}" --trusted-proxies 127.0.0.1 \
      --connections-per-address 4096 --access-log-path off) \
      >"$SHAPE_DIR/server-$i.log" 2>&1 &
    SHAPE_PIDS+=($!)
    [ $# -gt 0 ] && shift
  done
  for i in $(seq 1 "$n"); do
    local port=""
    for _ in $(seq 1 100); do
      port=$(sed -n 's/^corvella-server: listening on [^:]*:\([0-9][0-9]*\)$/\1/p' "$SHAPE_DIR/server-$i.log")
      [ -n "$port" ] && break
      sleep 0.1
    done
    [ -n "$port" ] || { echo "server $i did not start: $(cat "$SHAPE_DIR/server-$i.log")" >&2; exit 1; }
    SERVER_PORTS+=("$port")
  done
}

start_balancer() { # port [core list]
  local port="$1" i=0 p
  {
    sed -e "s/bind 127.0.0.1:8600/bind 127.0.0.1:$port/" -e '/^  server game/d' "$ROOT/server/deploy/haproxy.cfg"
    for p in "${SERVER_PORTS[@]}"; do
      i=$((i + 1))
      echo "  server game$i 127.0.0.1:$p"
    done
  } >"$SHAPE_DIR/haproxy.cfg"
  (exec taskset -c "${2:-0-$(($(nproc) - 1))}" haproxy -f "$SHAPE_DIR/haproxy.cfg") >"$SHAPE_DIR/haproxy.log" 2>&1 &
  SHAPE_PIDS+=($!)
  for _ in $(seq 1 100); do
    [ "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/health" || true)" = 200 ] && return 0
    sleep 0.1
  done
  echo "the load balancer did not answer on port $port: $(cat "$SHAPE_DIR/haproxy.log")" >&2
  exit 1
}

# A loopback port nothing listens on now, from 20000-59999.
free_port() {
  local p
  while :; do
    p=$((20000 + RANDOM % 40000))
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
  done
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
