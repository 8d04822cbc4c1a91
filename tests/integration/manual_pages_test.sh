#!/usr/bin/env bash
# The manual pages and the --help texts of the four programs:
#   manual_pages_test.sh SOURCE_DIR BUILD_DIR
# - each program prints exactly the text rendered from its manual source;
# - every option the command-line parsers know is in the manual;
# - every page formats without a warning from man/groff.
set -uo pipefail
src=$1
build=$2
dist=$build/dist
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

for program in kestrion kestrion-cli stationsim pagewright; do
  expected=$(python3 "$src/cmake/manual.py" text "$src/data/man/$program.txt")
  actual=$(env -u DISPLAY -u WAYLAND_DISPLAY "$dist/$program" --help 2>/dev/null)
  [ "$actual" = "$expected" ] || fail "$program --help is not the text of data/man/$program.txt:
$(diff <(echo "$expected") <(echo "$actual"))"

  page=$build/manual/$program.1.gz
  [ -s "$page" ] || { fail "$page was not built"; continue; }
  warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man reports for $program.1: $warnings"
done

# Options the parsers accept, from their sources, against the manual.
check_options() {
  local manual=$1
  shift
  local option
  for option in $(grep -oh '"--[a-z][a-z0-9-]*"' "$@" | tr -d '"' | sort -u); do
    grep -q -- "$option\b" "$manual" || fail "$option is accepted but missing from $(basename "$manual")"
  done
}
check_options "$src/data/man/kestrion-cli.txt" "$src"/cli/*.cpp
check_options "$src/data/man/stationsim.txt" "$src/tools/stationsim/src/command_line.cpp"
check_options "$src/data/man/pagewright.txt" "$src/report/app/headless.cpp" "$src/report/app/main.cpp"

# A command or option line of the manual naming an option no parser knows is
# wrong too (kestrion-cli).
for option in $(grep '^: ' "$src/data/man/kestrion-cli.txt" | grep -o -- '--[a-z][a-z0-9-]*' | sort -u); do
  grep -qh -- "\"$option\"" "$src"/cli/*.cpp || fail "kestrion-cli.txt names $option, which kestrion-cli does not accept"
done
exit $status
