#!/bin/bash
# kestrion-cli monitor against a simulated station: prints changing input values
# for a second and exits 0; its JSON lines parse with jq and match the fields
# README describes; without a station it exits 4.
#   cli_monitor_test.sh DIST_FOLDER README
. "$(dirname "$0")/cli_test_lib.sh" "$1"
readme="$2"

start_station --adapter ZX-3140 --io ZX-1204,ZX-3204

"$dist/kestrion-cli" new "$work/plant.kpj" --bus IDB_ModbusTCP --na ZX-3140:Station --io ZX-1204,ZX-3204 \
  > /dev/null 2>&1 || fail "new"
sed -i "s|IpAddress=\"\"|IpAddress=\"127.0.0.1:$port\"|; s|CommInterval=\"500\" MonUpdateTime=\"500\"|CommInterval=\"100\" MonUpdateTime=\"100\"|" "$work/plant.kpj"

"$dist/kestrion-cli" monitor "$work/plant.kpj" --seconds 1 --format csv > "$work/out.csv" 2> "$work/err.txt"
code=$?
[ "$code" -eq 0 ] || fail "exit code $code: $(tail -5 "$work/err.txt")"
grep -q ",status,OK," "$work/out.csv" || fail "no OK status: $(head -5 "$work/out.csv")"
values=$(grep ',2,in,Analog Input 0,' "$work/out.csv" | cut -d, -f6 | sort -u | wc -l)
[ "$values" -ge 3 ] || fail "the analog input did not move: $(grep 'Analog Input 0' "$work/out.csv")"

# JSON lines: numbers are JSON numbers, the unit bare, the address alone, and
# every field as README's table describes it.
"$dist/kestrion-cli" monitor "$work/plant.kpj" --seconds 1 --format jsonl > "$work/out.jsonl" 2> "$work/err.txt" \
  || fail "jsonl: $(tail -5 "$work/err.txt")"
jq -e -s 'length > 0' "$work/out.jsonl" > /dev/null || fail "jq cannot read: $(head -2 "$work/out.jsonl")"
jq -e -s --arg address "127.0.0.1:$port" '[.[] | select(.state == "ok")] | length > 0 and
    all(.[]; .address == $address and .name == "Station"
        and (.channels | map(select(.name == "Analog Input 0")) | length == 1
             and (.[0].value | type) == "number" and .[0].unit == "V" and .[0].stale == false))' \
  "$work/out.jsonl" > /dev/null || fail "jsonl values: $(grep '"ok"' "$work/out.jsonl" | head -1)"
python3 "$(dirname "$0")/json_fields_check.py" "$readme" monitor-jsonl < "$work/out.jsonl" > "$work/check.txt" \
  || fail "jsonl fields: $(cat "$work/check.txt")"

# No station: exit code 4.
kill "$sim_pid"; wait "$sim_pid" 2>/dev/null; sim_pid=""
"$dist/kestrion-cli" monitor "$work/plant.kpj" --seconds 1 > /dev/null 2>&1
code=$?
[ "$code" -eq 4 ] || fail "without a station the exit code is $code, not 4"
echo "ok"
