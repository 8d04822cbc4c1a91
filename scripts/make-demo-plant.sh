#!/usr/bin/env bash
# Writes the demo plant project with kestrion-cli (the program's own project
# writer and editing rules) and checks it:
#   bash scripts/make-demo-plant.sh PROGRAM_FOLDER [OUT.kpj]
# OUT defaults to data/Samples/Demo Plant.kpj of this repository. Three Modbus
# TCP stations on loopback addresses, all on port 1502 (no root needed, and a
# network scan with one moved Modbus port finds all three: the project's scan
# settings store that port), with digital, analog and power modules.
set -euo pipefail
dist="${1:?usage: make-demo-plant.sh PROGRAM_FOLDER [OUT.kpj]}"
out="${2:-$(cd "$(dirname "$0")/.." && pwd)/data/Samples/Demo Plant.kpj}"
cli="$dist/kestrion-cli"

"$cli" new "$out" --overwrite --bus tcp --scan-port 1502 \
  --na "ZX-3140:Mixing@127.0.0.11:1502" --io ZX-1204,ZX-2204,ZX-3204 \
  --na "ZX-3140:Filling@127.0.0.12:1502" --io ZX-5211,ZX-1208,ZX-2208,ZX-4204 \
  --na "ZX-3140:Packing@127.0.0.13:1502" --io ZX-5201,ZX-3214,ZX-3208,ZX-1204,ZX-5311,ZX-1304
"$cli" check "$out"
