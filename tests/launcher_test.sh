#!/usr/bin/env bash
# The launcher as a player meets it: --help starts nothing, a server that dies closes the game with
# a message, and a second launcher gets a data folder of its own.
#   tests/launcher_test.sh build/release/app/corvella-play
set -uo pipefail
PLAY="$1"
TMP="$(mktemp -d "${TMPDIR:-/tmp}/corvella-launcher-XXXXXX")"
started=()
cleanup() {
  for pid in "${started[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$TMP"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
unset WAYLAND_DISPLAY

# Starts a windowed launcher (the dummy video driver stands in for a display) that runs until
# stopped; sets $launcher and waits for its "server on" line in $1.
start_windowed() { # log data-folder
  CORVELLA_DATA_DIR="$2" DISPLAY=:99 "$PLAY" >"$1" 2>&1 &
  launcher=$!
  started+=("$launcher")
  for _ in $(seq 1 300); do  # the launcher itself gives its server 15 s
    grep -q "server on" "$1" && return 0
    sleep 0.1
  done
  fail "no server line from the launcher in 30 s; its output, then its server's log:"
  cat "$1"
  cat "$2/server.log" 2>&1
  return 1
}
# Waits at most 15 s for a launcher to end; sets $status.
wait_end() { # pid
  for _ in $(seq 1 150); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$1" 2>/dev/null; then
    fail "the launcher did not end"
    status=-1
    return
  fi
  wait "$1"
  status=$?
}
# True when nothing holds the game's settings lock in that folder (the game is gone, or it was
# stopped before it made one).
game_gone() { [ ! -e "$1/client/prefs.lock" ] || flock -n "$1/client/prefs.lock" true; }

# --help says where things live and starts nothing.
out=$(CORVELLA_DATA_DIR="$TMP/help" "$PLAY" --help 2>&1)
[ $? -eq 0 ] || fail "--help exit status"
grep -q "$TMP/help" <<<"$out" && grep -q "server.log" <<<"$out" && grep -q -- "--window WxH" <<<"$out" ||
  fail "--help text: $out"
[ ! -e "$TMP/help" ] || fail "--help made the data folder"

# A mistyped game option is named before anything starts.
out=$(CORVELLA_DATA_DIR="$TMP/typo" DISPLAY=:99 "$PLAY" --window 800x600 --sead 3 2>&1)
status=$?
[ $status -eq 2 ] && grep -q "unknown option '--sead'" <<<"$out" || fail "mistyped option: exit $status: $out"
[ ! -e "$TMP/typo" ] || fail "a mistyped option still started the launcher"

# A server that dies takes the game down with a message.
if start_windowed "$TMP/dies.log" "$TMP/dies"; then
  server=$(sed -n 's/.*server on [^ ]* (process \([0-9]*\),.*/\1/p' "$TMP/dies.log")
  kill -KILL "$server"
  wait_end "$launcher"
  [ "$status" -eq 1 ] || fail "exit status $status after the server died"
  grep -q "the server stopped while the game was running" "$TMP/dies.log" || fail "no message: $(cat "$TMP/dies.log")"
  game_gone "$TMP/dies" || fail "the game still runs after its server died"
fi

# Two at once: the second plays in a folder of its own; Ctrl-C's signal stops the first and its game.
if start_windowed "$TMP/first.log" "$TMP/two"; then
  printf 'wait-for 10 "IntroView/Login/Guest Button"\ntap "IntroView/Login/Guest Button"\nwait-for 10 MainView\n' \
    >"$TMP/guest.script"
  out=$(CORVELLA_DATA_DIR="$TMP/two" "$PLAY" --headless --script "$TMP/guest.script" 2>&1)
  [ $? -eq 0 ] || fail "the second launcher failed: $out"
  grep -q "this one keeps its data in $TMP/two/play-2" <<<"$out" || fail "no word of the second folder: $out"
  [ -s "$TMP/two/play-2/server.db" ] && [ -s "$TMP/two/play-2/server.log" ] || fail "the second server's files"
  grep -q "play-2" "$TMP/two/server.log" && fail "the first server's log names the second's folder"
  kill -TERM "$launcher"
  wait_end "$launcher"
  [ "$status" -eq 130 ] || fail "exit status $status after SIGTERM"
  game_gone "$TMP/two" || fail "the first game still runs after its launcher stopped"
fi

[ "$failures" -eq 0 ] && echo "launcher: all as expected"
exit "$failures"
