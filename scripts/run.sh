#!/usr/bin/env bash
# Installs the dependencies, builds with the default preset and starts Kestrion
# with the demo plant: the station simulator serves "Samples/Demo Plant.kpj"
# of the program folder in the background and Kestrion opens that project, so
# Start Monitoring shows a live plant without hardware. The simulator is
# stopped when Kestrion ends, also on Ctrl+C or an error.
#   bash scripts/run.sh [--no-demo] [KESTRION ARGUMENTS...]
# --no-demo starts Kestrion alone.
set -euo pipefail
cd "$(dirname "$0")/.."
demo=1
if [ "${1:-}" = "--no-demo" ]; then
  demo=0
  shift
fi
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default
dist=build/dist
if [ "$demo" = 0 ]; then
  exec "$dist/kestrion" "$@"
fi

project="$PWD/$dist/Samples/Demo Plant.kpj"
sim_out=$(mktemp)
sim_pid=""
stop_simulator() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
  fi
  rm -f "$sim_out"
}
trap stop_simulator EXIT
trap 'exit 130' INT TERM HUP

"$dist/stationsim" --project "$project" --discovery 8000 > "$sim_out" 2>&1 &
sim_pid=$!
ready=0
for _ in $(seq 100); do
  if grep -q "^serving project" "$sim_out"; then ready=1; break; fi
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
if [ "$ready" = 1 ]; then
  cat "$sim_out"
else
  echo "run.sh: the station simulator did not start the demo plant; Kestrion opens it offline:" >&2
  cat "$sim_out" >&2
  stop_simulator
fi
"$dist/kestrion" "$project" "$@"
