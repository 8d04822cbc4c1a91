#!/usr/bin/env bash
# kestrion-cli from a fresh program folder, as a script would use it.
# Usage: cli_test.sh PATH/TO/kestrion-cli DIST_FOLDER SOURCE_FOLDER
set -u
cli="$1"
dist="$2"
source_folder="$3"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cp -r "$dist/Products" "$dist/Kestrion.xml" "$home/"
export KESTRION_HOME="$home"
work="$home/work"
mkdir -p "$work"
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# expect CODE DESCRIPTION -- command...; keeps stdout in $out and stderr in $err.
expect() {
  local code="$1" what="$2"
  shift 3
  "$@" >"$work/out" 2>"$work/err"
  local got=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
  [ "$got" -eq "$code" ] || fail "$what: exit $got, expected $code; stderr: $err"
}

json_check() {   # json_check DESCRIPTION PYTHON-EXPRESSION-ON-d  (reads $work/out)
  python3 -c "import json,sys; d=json.load(open(sys.argv[1])); sys.exit(0 if ($2) else 1)" "$work/out" \
    || fail "$1: $(head -c 300 "$work/out")"
}

# documented_json TABLE: $work/out has exactly the fields, of the types, that
# README's table TABLE describes.
documented_json() {
  python3 "$source_folder/tests/integration/json_fields_check.py" "$source_folder/README.md" "$1" \
    < "$work/out" > "$work/fields" 2>&1 || fail "$1: $(cat "$work/fields")"
}

# First use: model names, a short bus type and an address; the check is clean
# and silent.
expect 0 "new" -- "$cli" new "$work/plant.kpj" --bus TCP --na ZX-3140@127.0.0.1 --io ZX-1204,ZX-2216,ZX-3204
[ -f "$work/plant.kpj" ] || fail "new did not write plant.kpj"
expect 0 "check" -- "$cli" check "$work/plant.kpj"
[ -z "$err" ] || fail "check wrote to standard error: $err"
expect 0 "check --json" -- "$cli" check "$work/plant.kpj" --json
[ -z "$err" ] || fail "check --json wrote to standard error: $err"
json_check "check --json" 'd["valid"] is True and d["findings"] == []'
documented_json check-json
expect 0 "show --json" -- "$cli" show "$work/plant.kpj" --json
json_check "show --json" 'd["adapters"][0]["ip_address"] == "127.0.0.1" and len(d["adapters"][0]["modules"]) == 3
    and all(v["readable"] for a in d["adapters"] for m in [a] + a["modules"] for v in m["values"])'
documented_json show-json
expect 0 "new -v" -- "$cli" -v new "$work/lower.kpj" --bus TCP --na ZX-3140@127.0.0.2
[[ "$err" == *"$work/lower.kpj"* && "$err" != *"lower.KPJ"* ]] || fail "new: the log does not name the file written: $err"
[ -f "$work/lower.kpj" ] || fail "new did not write lower.kpj"
expect 0 "-v shows General lines" -- "$cli" -v check "$work/plant.kpj"
[[ "$err" == *"configuration is VALID"* ]] || fail "-v: no General line: $err"

# The address map comes from the driver library beside the program; no network.
cp "$dist/libtidewire.so" "$home/"
expect 0 "addrmap --csv" -- "$cli" addrmap "$work/plant.kpj" --csv "$work/map.csv"
[ "$(head -c 3 "$work/map.csv" | od -An -tx1 | tr -d ' ')" = "efbbbf" ] || fail "addrmap: no UTF-8 byte order mark"
expect 0 "addrmap" -- "$cli" addrmap "$work/plant.kpj" --adapter 1
tail -c +4 "$work/map.csv" | cmp -s - "$work/out" || fail "addrmap: standard output differs from the file"
inputs=$(grep -c ',ZX-1204,[^,]*,[0-9]*,Input,0x[0-9A-F]\{4\},[0-9A-F]\{2\},0x[0-9A-F]\{4\},' "$work/out")
[ "$inputs" -eq 4 ] || fail "addrmap: $inputs input rows of ZX-1204, expected 4: $(head -5 "$work/out")"
expect 1 "addrmap --adapter 2" -- "$cli" addrmap "$work/plant.kpj" --adapter 2

# Serial lines: COMn/node is stored; the second adapter of an RS485 line joins it.
expect 0 "new rs485" -- "$cli" new "$work/line.kpj" --bus rs485 --na ZX-3173:first@COM2/5 --na ZX-3173:second@COM2/6
expect 0 "show line" -- "$cli" show "$work/line.kpj" --json
json_check "serial addresses" '[(a["com_port"], a["node_addr"]) for a in d["adapters"]] == [("2", "5"), ("2", "6")]'
expect 0 "check line" -- "$cli" check "$work/line.kpj"

# Mistakes name what is accepted.
expect 1 "unknown bus" -- "$cli" new "$work/x.kpj" --bus can --na ZX-3140
[[ "$err" == *"tcp (IDB_ModbusTCP)"* ]] || fail "unknown bus: accepted names missing: $err"
expect 1 "module of the other product line" -- "$cli" new "$work/x.kpj" --bus tcp --na ZX-3140 --io ZR-1108
accepted=$(grep "accepted:" <<<"$err")
[[ "$accepted" == *"ZX-1204"* && "$accepted" != *"ZR-"* ]] || fail "other line: accepted modules: $err"
expect 1 "adapter of the other product line" -- "$cli" new "$work/x.kpj" --bus tcp --na ZR-3165 --io ZX-1204
expect 1 "serial address for TCP" -- "$cli" new "$work/x.kpj" --bus tcp --na ZX-3140@COM1
[ ! -e "$work/x.kpj" ] || fail "a refused new left x.kpj"

# A hand-edited file with a module of the other line: -112.
sed 's/ID="IO_ZX-1204"/ID="IO_ZR-1108"/; s/Category="SDI"/Category="RDI"/' "$work/plant.kpj" >"$work/mixed.kpj"
expect 3 "check mixed" -- "$cli" check "$work/mixed.kpj"
grep -q '^-112' <<<"$out" || fail "check mixed: no -112 finding: $out"

# A project not fully read is not VALID: check and show exit 3.
sed 's/ID="IO_ZX-2216"/ID="IO_ZX-0000"/' "$work/plant.kpj" >"$work/partial.kpj"
expect 3 "check partial" -- "$cli" check "$work/partial.kpj"
[[ "$out" == *"not read: IO module"* ]] || fail "check partial: no not-read finding: $out"
expect 3 "check partial --json" -- "$cli" check "$work/partial.kpj" --json
json_check "check partial --json" 'not d["valid"] and d["findings"][0]["code"] == -1011'
documented_json check-json
expect 3 "show partial --json" -- "$cli" show "$work/partial.kpj" --json
json_check "show partial --json" 'd["not_read"] and d["not_read"][0]["code"] == -1011'
documented_json show-json
expect 3 "show partial" -- "$cli" show "$work/partial.kpj"
[[ "$out" == *"not read: IO module"* ]] || fail "show partial: $out"

# A folder named like the project file is an open failure, not an abort.
mkdir "$work/folder.kpj"
expect 1 "show a folder" -- "$cli" show "$work/folder.kpj"
[[ "$err" == *"-1027"* ]] || fail "show a folder: no -1027 line: $err"

[ "$failures" -eq 0 ] && echo "all kestrion-cli checks passed"
exit $((failures > 0))
