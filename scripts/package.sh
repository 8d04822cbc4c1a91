#!/usr/bin/env bash
# Builds the Debian packages with CPack from the default preset's build:
#   build/packages/kestrion_<version>_amd64.deb         programs, driver, data, desktop files
#   build/packages/libtidewire-dev_<version>_amd64.deb  tidewire.h, pkg-config and CMake files
# Installs the build's Debian packages first, like README's other commands.
#   bash scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
rm -rf build/packages
cpack --config build/CPackConfig.cmake -B build/packages >/dev/null
rm -rf build/packages/_CPack_Packages
ls -l build/packages/*.deb
