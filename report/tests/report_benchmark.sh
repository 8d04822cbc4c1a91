#!/usr/bin/env bash
# Whole-process time of pagewright on a project of 64 stations x 16 modules,
# PDF and xlsx. Measures program start, reading the 256 station files, layout
# and writing; leaves out kestrion-cli writing the file set (timed separately
# once) and any viewer. On a shared machine compare user+sys with wall time:
# the load average is printed with the figures.
#
#   bash report/tests/report_benchmark.sh [build/dist] [runs]
set -euo pipefail
DIST=$(cd "${1:-build/dist}" && pwd)
RUNS=${2:-3}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

MODULES=ZX-1208,ZX-2208,ZX-3204,ZX-4204,ZX-1216,ZX-2216,ZX-3208,ZX-1204,ZX-2204,ZX-1208,ZX-2208,ZX-3204,ZX-1216,ZX-2216,ZX-1204,ZX-2204
ARGS=()
for i in $(seq 1 64); do ARGS+=(--na "ZX-3140:Station $i" --io "$MODULES"); done
"$DIST/kestrion-cli" new "$WORK/big.kpj" --bus "Modbus TCP" "${ARGS[@]}" >/dev/null 2>&1
/usr/bin/time -f "kestrion-cli doc: wall %e s, user %U s, sys %S s" \
  "$DIST/kestrion-cli" doc "$WORK/big.kpj" --out "$WORK/docs" 2>"$WORK/doc.err" >"$WORK/main.txt" || {
  cat "$WORK/doc.err"; exit 1; }
tail -1 "$WORK/doc.err"
MAIN=$(head -1 "$WORK/main.txt")
echo "file set: $(ls "$WORK/docs" | wc -l) files; load average: $(cut -d' ' -f1-3 /proc/loadavg)"

for run in $(seq 1 "$RUNS"); do
  /usr/bin/time -f "pdf  run $run: wall %e s, user %U s, sys %S s, max RSS %M KB" \
    "$DIST/pagewright" --pdf "$WORK/report.pdf" "PROJECT*$MAIN" 2>&1 | grep -v XDG_RUNTIME_DIR
done
echo "pdf: $(pdfinfo "$WORK/report.pdf" | grep Pages), $(stat -c %s "$WORK/report.pdf") bytes"
for run in $(seq 1 "$RUNS"); do
  rm -f "$WORK/report.xlsx"
  /usr/bin/time -f "xlsx run $run: wall %e s, user %U s, sys %S s, max RSS %M KB" \
    "$DIST/pagewright" --xlsx "$WORK/report.xlsx" "PROJECT*$MAIN" 2>&1 | grep -v XDG_RUNTIME_DIR
done
echo "xlsx: $(stat -c %s "$WORK/report.xlsx") bytes; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
