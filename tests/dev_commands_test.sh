#!/usr/bin/env bash
# The developer script's own answers: help and usage errors, and `run` refusing to build without a
# display. None of these builds or installs anything.
set -uo pipefail
DEV="$(cd "$(dirname "$0")/.." && pwd)/dev"
failures=0
check() { # description expected-status expected-text command...
  local what="$1" want="$2" text="$3"
  shift 3
  local out status
  out=$("$@" 2>&1)
  status=$?
  if [ "$status" -ne "$want" ] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL: $what: exit $status (want $want), output:"
    echo "$out" | sed 's/^/  /'
    failures=$((failures + 1))
  fi
}
for help in "" help --help -h; do
  check "dev $help" 0 "fuzz [seconds]" "$DEV" $help
done
check "unknown command" 2 "unknown command 'nosuch'" "$DEV" nosuch
check "unknown preset" 2 "the presets are: debug release asan fuzz" "$DEV" build nosuchpreset
check "fuzz time" 2 "not 'soon'" "$DEV" fuzz soon
check "run without a display" 1 "no display found" env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$DEV" run
[ "$failures" -eq 0 ] && echo "dev commands: all answers as expected"
exit "$failures"
