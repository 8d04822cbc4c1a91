#!/bin/bash
# kestrion-cli special against a simulated station: restart sends Modbus
# diagnostics sub-function 0x0001 and reset-counters 0x000A, both with data
# 0x0000, as the station's request log shows; without a station both fail.
# kestrion-cli send reads the station's slot count.
. "$(dirname "$0")/cli_test_lib.sh" "$1"

start_station --adapter ZX-3140 --io ZX-1204 --log "$work/requests.log"

"$dist/kestrion-cli" new "$work/plant.kpj" --bus tcp --na "ZX-3140:Station@127.0.0.1:$port" --io ZX-1204 \
  > /dev/null 2>&1 || fail "new"

out=$("$dist/kestrion-cli" special "$work/plant.kpj" --adapter 1 restart 2> "$work/err.txt") \
  || fail "restart: $(cat "$work/err.txt")"
[ "$out" = "Network adapter is restarted. " ] || fail "restart printed: $out"
out=$("$dist/kestrion-cli" special "$work/plant.kpj" --adapter 1 reset-counters 2> "$work/err.txt") \
  || fail "reset-counters: $(cat "$work/err.txt")"
[ "$out" = "Error counters of network adapter is reseted. " ] || fail "reset-counters printed: $out"
sleep 0.2
grep -q "fc=8 addr=0x0001 .*data=0000 reply=ok" "$work/requests.log" || fail "no restart request: $(cat "$work/requests.log")"
grep -q "fc=8 addr=0x000A .*data=0000 reply=ok" "$work/requests.log" || fail "no reset request: $(cat "$work/requests.log")"
restart_line=$(grep -n "fc=8 addr=0x0001 " "$work/requests.log" | head -1 | cut -d: -f1)
reset_line=$(grep -n "fc=8 addr=0x000A " "$work/requests.log" | head -1 | cut -d: -f1)
[ "$restart_line" -lt "$reset_line" ] || fail "the commands arrived out of order"

# send: the slot count as the station holds it by default, in the raw order
# with --raw-order; the slot list sized from the slot count; values written in
# wire order; and a refused request.
out=$("$dist/kestrion-cli" send --tcp "127.0.0.1:$port" --unit 1 --fc 4 --address 1110 --quantity 1 \
  --format wordunsigned 2> "$work/err.txt") || fail "send: $(cat "$work/err.txt")"
[ "$out" = " 1" ] || fail "send: the slot count printed is '$out'"
grep -q "Log: Success." "$work/err.txt" || fail "send: no success line: $(cat "$work/err.txt")"
out=$("$dist/kestrion-cli" send --tcp "127.0.0.1:$port" --unit 1 --fc 4 --address 1110 --quantity 1 \
  --format wordunsigned --raw-order 2> "$work/err.txt") || fail "send --raw-order: $(cat "$work/err.txt")"
[ "$out" = " 256" ] || fail "send --raw-order: the slot count printed is '$out'"
out=$("$dist/kestrion-cli" send --tcp "127.0.0.1:$port" --unit 1 --fc 4 --address 1113 --quantity '[1110]+1' \
  2> "$work/err.txt") || fail "send slot list: $(cat "$work/err.txt")"
[ "$out" = " 1204 3140" ] || fail "send: the slot list printed is '$out'"
# (the station may refuse the write; what went on the wire counts here)
"$dist/kestrion-cli" send --tcp "127.0.0.1:$port" --unit 1 --fc 16 --address 2811 --values 1,0x1234 \
  > /dev/null 2> "$work/err.txt"
sleep 0.2
grep -q "fc=16 addr=0x2811 qty=2 data=00011234 " "$work/requests.log" \
  || fail "send --values: $(grep 'fc=16' "$work/requests.log")"
"$dist/kestrion-cli" send --tcp "127.0.0.1:$port" --unit 1 --fc 5 --address 0 --data 1234 > /dev/null 2> "$work/err.txt"
[ $? -eq 2 ] || fail "send: FC5 1234 is not refused"
grep -q "The send data of 5 function must have 'FF00' or '0000'" "$work/err.txt" || fail "send: $(cat "$work/err.txt")"

"$dist/kestrion-cli" special "$work/plant.kpj" --adapter 2 restart > /dev/null 2>&1
[ $? -eq 2 ] || fail "a missing adapter is not a usage error"

kill "$sim_pid"; wait "$sim_pid" 2>/dev/null; sim_pid=""
"$dist/kestrion-cli" special "$work/plant.kpj" --adapter 1 reset-counters > /dev/null 2> "$work/err.txt"
[ $? -eq 1 ] || fail "without a station reset-counters does not fail"
grep -q "Reset is failed." "$work/err.txt" || fail "no failure text: $(cat "$work/err.txt")"
echo "ok"
