#!/usr/bin/env bash
# corvella-sim: usage errors name their option and exit 2; a short run against its own server plays
# every round, finds the server's totals in agreement and writes one CSV line a round and a PNG.
set -u
sim="$1"
dir=$(mktemp -d "${TMPDIR:-/tmp}/corvella-sim-test.XXXXXX")
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$sim" --help | grep -q -- "--miss-rate" || fail "--help lists no options"
while read -r option args; do
  # shellcheck disable=SC2086
  "$sim" $args >"$dir/out" 2>"$dir/err"
  status=$?
  [ "$status" -eq 2 ] || fail "$args: exit $status, not 2"
  grep -q -- "$option" "$dir/err" || fail "$args: the message does not name $option: $(cat "$dir/err")"
done <<'CASES'
--rounds --rounds 0
--rounds --rounds x
--cards --cards 5
--miss-rate --miss-rate 1.5
--reaction --reaction -1
--powerups --powerups sometimes
--server --server ftp://x
--server-db --server-db x.db
--accounts --rounds 1 --accounts 2
--bogus --bogus
--seed --seed
CASES

"$sim" --rounds 3 --accounts 2 --reaction 0.3 --miss-rate 0.1 --no-progress \
  --csv "$dir/run.csv" --plot "$dir/run.png" >"$dir/report" 2>"$dir/err"
status=$?
cat "$dir/report"
[ "$status" -eq 0 ] || fail "short run: exit $status: $(tail -5 "$dir/err")"
grep -q "3 rounds over 2 accounts" "$dir/report" || fail "the report does not count 3 rounds over 2 accounts"
grep -q "agree with the client's" "$dir/report" || fail "no agreement line"
[ "$(wc -l <"$dir/run.csv")" -eq 4 ] || fail "the CSV holds $(wc -l <"$dir/run.csv") lines, not a header and 3 rounds"
# Every round staked the four cards of its room and was charged for them.
awk -F, 'NR > 1 && ($10 <= 0 || $5 != 4) { bad = 1 } END { exit bad }' "$dir/run.csv" || fail "a round without its stake"
[ "$(head -c 8 "$dir/run.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "the plot is not a PNG"

# Ctrl-C stops a long run between rounds with a partial report, the files written and status 130.
"$sim" --rounds 100000 --no-progress --csv "$dir/cut.csv" --plot "$dir/cut.png" >"$dir/cut" 2>&1 &
pid=$!
sleep 2
kill -INT "$pid"
wait "$pid"
status=$?
[ "$status" -eq 130 ] || fail "Ctrl-C: exit $status, not 130: $(tail -5 "$dir/cut")"
grep -q "partial report" "$dir/cut" || fail "Ctrl-C: no partial report"
[ -s "$dir/cut.csv" ] && [ -s "$dir/cut.png" ] || fail "Ctrl-C: no CSV or plot"
echo "ok"
