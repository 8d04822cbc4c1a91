#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, ASan + UBSan) and runs every
# registered fuzz target for SECONDS each (default 60), starting from its seed
# corpus. New inputs go to build-fuzz/fuzz-corpus/<target>, crashes to
# build-fuzz/fuzz-artifacts/, the fuzzer's output to build-fuzz/fuzz-logs/.
# Exits 1 when any target found a crash, a leak or a sanitizer report.
set -euo pipefail

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: scripts/fuzz.sh [SECONDS]" >&2
  exit 2
fi

cd "$(dirname "$0")/.."
build=build-fuzz

# The build's own packages, then clang with its libFuzzer runtime.
bash scripts/install-deps.sh
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get install -y -qq --no-install-recommends clang libclang-rt-dev >/dev/null
fi

cmake --preset fuzz >/dev/null
list="$build/fuzz/targets.txt"
mapfile -t entries < <(grep -v '^$' "$list")
if [ "${#entries[@]}" -eq 0 ]; then
  echo "no fuzz targets registered" >&2
  exit 1
fi
names=()
for entry in "${entries[@]}"; do names+=("${entry%%=*}"); done
cmake --build "$build" --target "${names[@]}" -j"$(nproc)"

# The targets save files through fsync; scratch files on a memory file system
# keep that from dominating the run.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

# Undefined behaviour stops the run like a crash does.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export ASAN_OPTIONS="detect_leaks=1"
mkdir -p "$build/fuzz-logs" "$build/fuzz-artifacts"
status=0
for entry in "${entries[@]}"; do
  name="${entry%%=*}"
  seeds="${entry#*=}"
  work="$build/fuzz-corpus/$name"
  log="$build/fuzz-logs/$name.log"
  mkdir -p "$work"
  corpora=("$work")
  [ -n "$seeds" ] && [ -d "$seeds" ] && corpora+=("$seeds")
  if "$build/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-artifacts/$name-" "${corpora[@]}" >"$log" 2>&1; then
    result="ok"
  else
    result="FAILED (see $log)"
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  printf '%-22s %12s executions  %s\n' "$name" "${runs:-?}" "$result"
done
exit "$status"
