#!/usr/bin/env bash
# `cmake --install` into a fresh prefix, moved elsewhere: the installed binaries answer --version,
# and the installed launcher plays a guest into the lobby with nothing from the build tree.
#   tests/install_test.sh build/release
set -uo pipefail
BUILD="$1"
TMP="$(mktemp -d "${TMPDIR:-/tmp}/corvella-install-XXXXXX")"
trap 'rm -rf "$TMP"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$BUILD" --prefix "$TMP/staged" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
mv "$TMP/staged" "$TMP/moved"  # nothing may point back at the place it was installed to
prefix="$TMP/moved"
for file in bin/corvella bin/corvella-server bin/corvella-play share/applications/corvella.desktop \
  share/pixmaps/corvella.png share/corvella/settings.json share/corvella/assets/manifest.json \
  share/corvella/server/catalogue.json; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done
grep -q '^Exec=corvella-play' "$prefix/share/applications/corvella.desktop" || fail "desktop entry's Exec"
for binary in corvella corvella-server corvella-play; do
  "$prefix/bin/$binary" --version | grep -q "^$binary [0-9]" || fail "$binary --version"
done

printf 'wait-for 10 "IntroView/Login/Guest Button"\ntap "IntroView/Login/Guest Button"\nwait-for 10 MainView\n' \
  >"$TMP/guest.script"
# The assets' manifest of the build tree must not be the one used.
out=$(cd "$TMP" && env -u CORVELLA_ASSETS CORVELLA_DATA_DIR="$TMP/data" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  "$prefix/bin/corvella-play" --headless --script "$TMP/guest.script" 2>&1)
[ $? -eq 0 ] || fail "the installed launcher did not reach the lobby: $out"
grep -q "no asset manifest" <<<"$out" && fail "the installed game lacks assets: $out"
[ -s "$TMP/data/server.db" ] || fail "no server database in the data folder"

[ "$failures" -eq 0 ] && echo "install: all as expected"
exit "$failures"
