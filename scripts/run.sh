#!/usr/bin/env bash
# Installs the dependencies, builds with the default preset and starts Kestrion.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default
exec build/dist/kestrion "$@"
