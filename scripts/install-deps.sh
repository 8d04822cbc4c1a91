#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the screenshots and the
# Debian package (scripts/package.sh: python3 for the manual pages, file for
# CPack's library dependencies) need. The package test installs its checkers
# itself (scripts/test-package.sh).
# Idempotent: apt-get skips what is already there.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build pkg-config python3 file \
  qt6-base-dev qt6-base-dev-tools libgl-dev \
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n qt6-charts-dev libqt6opengl6-dev libxkbcommon-dev \
  libxml2-dev libxslt1-dev libxlsxwriter-dev \
  libgtest-dev libgmock-dev libbenchmark-dev libmodbus-dev \
  xvfb xauth x11-apps imagemagick xdg-utils \
  fonts-dejavu-core fonts-nanum libxml2-utils locales \
  poppler-utils python3-openpyxl man-db jq >/dev/null
# A decimal-comma locale, so that the tests can prove numbers ignore the locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  $SUDO locale-gen >/dev/null
fi
