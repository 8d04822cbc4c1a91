#!/bin/bash
# kestrion-cli download, compare and upload against a simulated station:
# download -> compare equal; a parameter changed by another client -> compare
# differs (exit 3); upload --save -> compare equal; no station -> exit 1.
. "$(dirname "$0")/cli_test_lib.sh" "$1"
cli() { "$dist/kestrion-cli" "$@" > "$work/out.txt" 2> "$work/err.txt"; }

start_station --adapter ZX-3140 --io ZX-1204,ZX-2208,ZX-3204

"$dist/kestrion-cli" new "$work/plant.kpj" --bus IDB_ModbusTCP --na ZX-3140:Station --io ZX-1204,ZX-2208,ZX-3204 \
  > /dev/null 2>&1 || fail "new"
sed -i "s|IpAddress=\"\"|IpAddress=\"127.0.0.1:$port\"|" "$work/plant.kpj"

cli download "$work/plant.kpj" --parameters || fail "download exit $?: $(cat "$work/err.txt")"
cli compare "$work/plant.kpj" --parameters || fail "compare after download exit $?: $(cat "$work/out.txt")"
[ -s "$work/out.txt" ] && fail "an equal station printed differences: $(cat "$work/out.txt")"

# Another client writes the adapter's first parameter (outputs on communication loss) as 0.
python3 - "$port" <<'EOF' || fail "the other client's write"
import socket, struct, sys
pdu = bytes([16, 0x28, 0x11, 0, 1, 2, 0x33, 0x00])
with socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=5) as s:
    s.sendall(struct.pack(">HHHB", 7, 0, len(pdu) + 1, 1) + pdu)
    reply = s.recv(260)
    sys.exit(0 if len(reply) > 7 and reply[7] == 16 else 1)
EOF

cli compare "$work/plant.kpj" --parameters
code=$?
[ "$code" -eq 3 ] || fail "compare after the change: exit $code, not 3: $(cat "$work/err.txt")"
grep -q "$(printf 'parameter\tOutputs on communication loss\tUse the module settings\tClear all outputs\tMismatch value')" \
  "$work/out.txt" || fail "the changed parameter is not listed: $(cat "$work/out.txt")"

cli upload "$work/plant.kpj" --parameters || fail "upload exit $?"
grep -q "$(printf '00\tOutputs on communication loss\tClear all outputs')" "$work/out.txt" \
  || fail "upload does not print the station's value: $(head -5 "$work/out.txt")"
cp "$work/plant.kpj" "$work/before.kpj"
cli upload "$work/plant.kpj" --parameters || fail "upload changed nothing yet it failed"
cmp -s "$work/plant.kpj" "$work/before.kpj" || fail "upload without --save changed the file"

cli upload "$work/plant.kpj" --parameters --save || fail "upload --save exit $?: $(cat "$work/err.txt")"
cmp -s "$work/plant.kpj" "$work/before.kpj" && fail "upload --save did not change the file"
cli compare "$work/plant.kpj" --parameters || fail "compare after upload --save exit $?: $(cat "$work/out.txt")"

cli download "$work/plant.kpj" --parameters --outputs
[ $? -eq 2 ] || fail "--parameters with --outputs is a usage error"

# No station: a communication failure.
kill "$sim_pid"; wait "$sim_pid" 2>/dev/null; sim_pid=""
cli compare "$work/plant.kpj"
code=$?
[ "$code" -eq 1 ] || fail "without a station compare exits $code, not 1"
grep -q "$(printf 'adapter\t')" "$work/out.txt" || fail "no adapter line for the failed station"
echo "ok"
