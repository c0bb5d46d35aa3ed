#!/usr/bin/env bash
# Writes the reviewed dumps of tests/data/golden/ again from orvanta-dump:
# the full, brief and maker-note dump of every picture of tests/data.
# Review the difference (git diff tests/data/golden) before committing it.
# Usage: tools/regen-golden-dumps.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target orvanta-dump >/dev/null
dump="$build/tools/orvanta-dump"
mkdir -p tests/data/golden
shopt -s nullglob nocaseglob
for picture in tests/data/*.{jpg,jpeg,tif,tiff,gif}; do
  name=$(basename "$picture")
  for kind in full brief makernote; do
    "$dump" "--$kind" "$picture" > "tests/data/golden/$name.$kind.txt"
  done
done
echo "golden dumps written to tests/data/golden/"
