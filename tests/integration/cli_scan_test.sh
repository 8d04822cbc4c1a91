#!/bin/bash
# kestrion-cli scan against 50 simulated stations on 127.0.0.x: the network scan
# finds each one once with its modules, writes them as a project that passes
# the check, and says so when nothing answers.
# Usage: cli_scan_test.sh DIST_FOLDER
. "$(dirname "$0")/cli_test_lib.sh" "$1"

# 48 plain stations, one that answers every search three times, one whose
# answers carry a wrong prefix (not an adapter), one that refuses Modbus TCP:
# all on one Modbus port, each on its own address.
start_stations() {
  local port="$1"
  "$dist/stationsim" --discovery 0 \
    --adapter ZX-3140 --io ZX-1204,ZX-3204 --listen "127.0.0.2:$port" --count 48 --by-address \
    --station --adapter ZX-3140 --io ZX-1204 --listen "127.0.0.50:$port" --duplicate-answers 2 \
    --station --adapter ZX-3140 --io ZX-1204 --listen "127.0.0.51:$port" --wrong-prefix \
    --station --adapter ZX-3140 --io ZX-3204 --listen "127.0.0.52:$port" --refuse \
    > "$work/sim.out" 2>&1 &
  sim_pid=$!
  wait_for_simulator "listening on 127.0.0.52"
}
start_on_free_port start_stations
discovery=$(sed -n 's/^discovery on port \([0-9]*\)$/\1/p' "$work/sim.out")
[ -n "$discovery" ] || fail "no discovery port: $(cat "$work/sim.out")"
export TIDEWIRE_SCAN_NET="modbus=$port;discovery=$discovery;local=0;broadcast=127.255.255.255"

cli="$dist/kestrion-cli"
"$cli" scan --bus IDB_ModbusTCP --interface 127.0.0.1 --listen 1500 --save "$work/plant.kpj" \
  > "$work/out.txt" 2> "$work/err.txt"
code=$?
[ "$code" -eq 0 ] || fail "scan: exit $code: $(tail -5 "$work/err.txt")"
adapters=$(grep -c '^NA ' "$work/out.txt")
[ "$adapters" -eq 50 ] || fail "scan listed $adapters adapters, not 50: $(head -20 "$work/out.txt")"
for n in 2 27 49; do
  grep -q "^NA .*  Name: ZX-3140  IP Address: 127.0.0.$n:$port  MAC Address: 02:00:00:$(printf %02X "$n"):.*  IO No.: 2$" \
    "$work/out.txt" || fail "station 127.0.0.$n: $(grep "127.0.0.$n " "$work/out.txt")"
done
[ "$(grep -c "IP Address: 127.0.0.50:$port " "$work/out.txt")" -eq 1 ] || fail "duplicate answers listed more than once"
grep -q "IP Address: 127.0.0.51:" "$work/out.txt" && fail "an answer with a wrong prefix was listed"
grep -q "IP Address: 127.0.0.52:$port .*IO No.: 0$" "$work/out.txt" || fail "the refusing station: $(grep 127.0.0.52 "$work/out.txt")"
grep -q "Cannot open connection. NA: 127.0.0.52" "$work/err.txt" || fail "no line for the refusing station"
modules=$(grep -c '^    [0-9][0-9]: ' "$work/out.txt")
[ "$modules" -eq $((48 * 2 + 1)) ] || fail "$modules module rows"
grep -q "^Auto scan is successfully completed.$" "$work/out.txt" || fail "no summary: $(tail -2 "$work/out.txt")"
grep -q "^Saved .*plant.kpj: 50 adapter(s), 97 module(s)$" "$work/out.txt" || fail "$(tail -1 "$work/out.txt")"

"$cli" check "$work/plant.kpj" > "$work/check.txt" 2>&1 || fail "check: $(cat "$work/check.txt")"
"$cli" show "$work/plant.kpj" > "$work/show.txt" 2>&1 || fail "show: $(cat "$work/show.txt")"
grep -q "IpAddress=127.0.0.27:$port " "$work/show.txt" || fail "the project lacks 127.0.0.27: $(head -5 "$work/show.txt")"

# The file exists now: refused without --overwrite.
"$cli" scan --bus tcp --interface 127.0.0.1 --listen 200 --save "$work/plant.kpj" > /dev/null 2>&1
[ $? -eq 1 ] || fail "an existing file was replaced without --overwrite"

# Nothing answers: the warning line and exit 4.
kill "$sim_pid"; wait "$sim_pid" 2>/dev/null; sim_pid=""
"$cli" -v scan --bus tcp --interface 127.0.0.1 --listen 300 > "$work/out.txt" 2> "$work/err.txt"
code=$?
[ "$code" -eq 4 ] || fail "without stations the exit code is $code, not 4"
grep -q "Scan result is none. You must first set IP address of network adapters" "$work/err.txt" \
  || fail "no warning: $(cat "$work/err.txt")"
grep -q "^Scanned NA does not exist.$" "$work/out.txt" || fail "$(cat "$work/out.txt")"
echo "ok"
