# Shared by the kestrion-cli shell tests: a scratch folder removed on exit
# together with any simulator still running, a failure helper, and a single
# simulated station on a free loopback port.
#   . cli_test_lib.sh DIST_FOLDER
set -u
dist="$1"
work=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# start_station STATIONSIM_ARGS...: one station on 127.0.0.1 at a port the
# system chooses; sets sim_pid and port, fails the test when it does not start.
start_station() {
  "$dist/stationsim" "$@" --listen 127.0.0.1:0 > "$work/sim.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 50); do grep -q "listening on" "$work/sim.out" && break; sleep 0.1; done
  port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/sim.out")
  [ -n "$port" ] || fail "stationsim did not start: $(cat "$work/sim.out")"
}

# wait_for_simulator PATTERN: waits until the simulator's output has a line
# matching PATTERN; otherwise stops it and returns 1.
wait_for_simulator() {
  for _ in $(seq 100); do grep -q "$1" "$work/sim.out" && return 0; sleep 0.1; done
  kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null; sim_pid=""
  return 1
}

# start_on_free_port FUNCTION: calls FUNCTION PORT with a free TCP port until
# it succeeds, three times at most (another program may take the port between
# the choice and the bind); sets port, fails the test when it never starts.
start_on_free_port() {
  for _ in 1 2 3; do
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    "$1" "$port" && return 0
  done
  fail "stationsim did not start: $(cat "$work/sim.out")"
}
