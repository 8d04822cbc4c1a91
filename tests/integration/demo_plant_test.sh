#!/bin/bash
# The shipped demo plant: it is what scripts/make-demo-plant.sh writes and it
# passes the check; stationsim --project serves it so that a network scan finds
# its three stations with their modules, the scanned project compares equal
# with them, monitoring the demo project sees all three and its parameters and
# outputs download.
# Usage: demo_plant_test.sh DIST_FOLDER
. "$(dirname "$0")/cli_test_lib.sh" "$1"
repo="$(cd "$(dirname "$0")/../.." && pwd)"
shipped="$repo/data/Samples/Demo Plant.kpj"
cli="$dist/kestrion-cli"

# The shipped file is the generator's output, byte for byte.
bash "$repo/scripts/make-demo-plant.sh" "$dist" "$work/Demo Plant.kpj" > "$work/make.txt" 2>&1 \
  || fail "make-demo-plant.sh: $(cat "$work/make.txt")"
cmp -s "$shipped" "$work/Demo Plant.kpj" || fail "data/Samples/Demo Plant.kpj is not what make-demo-plant.sh writes"

# The plant on a free port instead of 1502, so that a demo running on this
# computer does not get in the way.
start_plant() {
  sed "s/:1502\"/:$1\"/" "$shipped" > "$work/Demo Plant.kpj"
  "$dist/stationsim" --project "$work/Demo Plant.kpj" --discovery 0 > "$work/sim.out" 2>&1 &
  sim_pid=$!
  wait_for_simulator "^serving project"
}
start_on_free_port start_plant
grep -q "^serving project Demo Plant: 3 station(s)$" "$work/sim.out" || fail "$(cat "$work/sim.out")"
for n in 1 2 3; do
  grep -q "^station $n ZX-3140 \".*\" listening on 127.0.0.1$n:$port$" "$work/sim.out" \
    || fail "station $n: $(cat "$work/sim.out")"
done
discovery=$(sed -n 's/^discovery on port \([0-9]*\)$/\1/p' "$work/sim.out")
[ -n "$discovery" ] || fail "no discovery port: $(cat "$work/sim.out")"
export TIDEWIRE_SCAN_NET="modbus=$port;discovery=$discovery;local=0;broadcast=127.255.255.255"

"$cli" scan --bus tcp --interface 127.0.0.1 --listen 1000 --save "$work/scanned.kpj" > "$work/scan.txt" 2>&1 \
  || fail "scan: $(cat "$work/scan.txt")"
for n in 1 2 3; do
  grep -q "IP Address: 127.0.0.1$n:$port " "$work/scan.txt" || fail "127.0.0.1$n not found: $(cat "$work/scan.txt")"
done
grep -q "^Saved .*scanned.kpj: 3 adapter(s), 13 module(s)$" "$work/scan.txt" || fail "$(tail -3 "$work/scan.txt")"

"$cli" compare "$work/scanned.kpj" > "$work/compare.txt" 2>&1
code=$?
[ "$code" -eq 0 ] || fail "compare of the scanned project: exit $code: $(cat "$work/compare.txt")"

# Polled and shown every 100 ms, one second shows every station's state.
sed -i 's|CommInterval="500" MonUpdateTime="500"|CommInterval="100" MonUpdateTime="100"|' "$work/Demo Plant.kpj"
"$cli" monitor "$work/Demo Plant.kpj" --seconds 1 --format csv > "$work/monitor.csv" 2> "$work/monitor.err"
code=$?
[ "$code" -eq 0 ] || fail "monitor: exit $code: $(tail -5 "$work/monitor.err")"
for n in 1 2 3; do
  grep -q "^[0-9.]*,$n,0,status,OK," "$work/monitor.csv" || fail "station $n not OK: $(grep ",$n,0,status," "$work/monitor.csv" | tail -2)"
done

# Parameters of every station, the outputs of the first one's output module.
for what in "--parameters" "--adapter 1 --module 2 --outputs"; do
  "$cli" download "$work/Demo Plant.kpj" $what > "$work/download.txt" 2>&1 \
    || fail "download $what: $(cat "$work/download.txt")"
done

# The simulator says what to do when the plant's addresses are taken.
"$dist/stationsim" --project "$work/Demo Plant.kpj" > "$work/second.out" 2>&1
code=$?
[ "$code" -eq 1 ] || fail "a second simulator on the same addresses: exit $code"
grep -q "cannot listen on 127.0.0.11:$port: .*another program" "$work/second.out" || fail "$(cat "$work/second.out")"

# The shipped plant as scripts/run.sh starts it, scanned as a new user would:
# no environment setting, the fixed discovery port 8000 and the project's
# Modbus port 1502.
kill "$sim_pid"; wait "$sim_pid" 2>/dev/null; sim_pid=""
unset TIDEWIRE_SCAN_NET
"$dist/stationsim" --project "$shipped" --discovery 8000 > "$work/sim.out" 2>&1 &
sim_pid=$!
wait_for_simulator "^discovery on port 8000$" \
  || fail "the demo plant does not start on its own ports (is a demo running?): $(cat "$work/sim.out")"
"$cli" scan --bus tcp --interface 127.0.0.1 --port 1502 --listen 1000 > "$work/scan.txt" 2>&1 \
  || fail "scan of the demo plant: $(cat "$work/scan.txt")"
for n in 1 2 3; do
  grep -q "IP Address: 127.0.0.1$n:1502 " "$work/scan.txt" || fail "127.0.0.1$n not found: $(cat "$work/scan.txt")"
done
echo "ok"
