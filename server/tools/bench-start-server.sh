# Sourced by the bench scripts once ROOT and BUILD are set: checks the binaries, starts corvella-server
# on a fresh database and a random port pinned to SERVER_CORES (default 0,1), and stops it on exit.
# Leaves SERVER, LOAD, DIR, PORT and PID set, and the working folder at ROOT.
SERVER="$BUILD/server/corvella-server"
LOAD="$BUILD/server/tools/corvella-load"
[ -x "$SERVER" ] && [ -x "$LOAD" ] || { echo "build corvella-server and corvella-load in $BUILD first"; exit 1; }
DIR="$(mktemp -d)"
PORT=$((20000 + RANDOM % 20000))
trap 'kill "$PID" 2>/dev/null || true; rm -rf "$DIR"' EXIT
cd "$ROOT"
taskset -c "${SERVER_CORES:-0,1}" "$SERVER" --settings server/dev-settings.json --listen-port "$PORT" \
  --database-path "$DIR/bench.db" --access-log-path off ${SERVER_ARGS:-} >"$DIR/server.log" 2>&1 &
PID=$!
sleep 0.5
