#!/bin/bash
# stationsim --project with an RS485 project: the stations sit at their nodes on
# a pseudo-terminal, the printed COM mapping lets kestrion-cli monitor and
# compare the project, and a serial scan of the line finds both stations.
# Usage: project_line_test.sh DIST_FOLDER
. "$(dirname "$0")/cli_test_lib.sh" "$1"
cli="$dist/kestrion-cli"

"$cli" new "$work/line.kpj" --bus rs485 --na "ZX-3173:Dosing@COM3/1" --io ZX-1204,ZX-3204 \
  --na "ZX-3173:Pumps@COM3/2" --io ZX-2204,ZX-1208 > /dev/null 2>&1 || fail "new"
sed -i 's|CommInterval="500"|CommInterval="100"|' "$work/line.kpj"

"$dist/stationsim" --project "$work/line.kpj" > "$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 50); do grep -q "^serving project" "$work/sim.out" && break; sleep 0.1; done
grep -q "^station 2 ZX-3173 \"Pumps\" on COM3 node 2$" "$work/sim.out" || fail "$(cat "$work/sim.out")"
pty=$(sed -n 's|^COM3 is \(/dev/.*\)$|\1|p' "$work/sim.out")
[ -n "$pty" ] || fail "no COM mapping: $(cat "$work/sim.out")"
grep -q "^TIDEWIRE_COM_PORTS=3=$pty$" "$work/sim.out" || fail "$(cat "$work/sim.out")"
export TIDEWIRE_COM_PORTS="3=$pty"

"$cli" monitor "$work/line.kpj" --seconds 3 --format csv > "$work/out.csv" 2> "$work/err.txt"
code=$?
[ "$code" -eq 0 ] || fail "monitor: exit $code: $(tail -5 "$work/err.txt")"
for n in 1 2; do
  grep -q "^[0-9.]*,$n,0,status,OK," "$work/out.csv" || fail "station $n not OK: $(grep ",$n,0,status," "$work/out.csv")"
done
values=$(grep ',1,2,in,Analog Input 0,' "$work/out.csv" | cut -d, -f6 | sort -u | wc -l)
[ "$values" -ge 3 ] || fail "the analog input did not move: $(grep 'Analog Input 0' "$work/out.csv")"

"$cli" compare "$work/line.kpj" > "$work/compare.txt" 2>&1 || fail "compare: $(cat "$work/compare.txt")"
"$cli" scan --bus rs485 --ports 3-3 --nodes 1-3 --serial "115200, 8, NOPARITY, 1" --save "$work/scanned.kpj" \
  > "$work/scan.txt" 2>&1 || fail "scan: $(cat "$work/scan.txt")"
grep -q "^Saved .*scanned.kpj: 2 adapter(s), 4 module(s)$" "$work/scan.txt" || fail "$(cat "$work/scan.txt")"
"$cli" compare "$work/scanned.kpj" > "$work/compare.txt" 2>&1 || fail "compare of the scan: $(cat "$work/compare.txt")"
echo "ok"
