#!/usr/bin/env bash
# Renders the program and project-file icons (data/icons/*.svg) as the PNG
# sizes of the hicolor theme into data/icons/<size>/. Run it after changing an
# SVG and commit the PNGs; the build installs them as they are.
#   bash scripts/make-icons.sh
set -euo pipefail
cd "$(dirname "$0")/../data/icons"
if ! command -v rsvg-convert >/dev/null; then
  echo "make-icons.sh: rsvg-convert is missing; install it with: apt-get install librsvg2-bin" >&2
  exit 1
fi
for size in 16 24 32 48 64 128 256; do
  mkdir -p "$size"
  for icon in kestrion kestrion-project; do
    rsvg-convert --width "$size" --height "$size" --output "$size/$icon.png" "$icon.svg"
  done
done
