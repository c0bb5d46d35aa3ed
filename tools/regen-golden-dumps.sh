#!/usr/bin/env bash
# Writes the reviewed dumps of tests/data/golden/ again from orvanta-dump: the
# full, brief and maker-note dump (and for a camera RAW file the records of its
# walk) of each picture that already has golden dumps, or of the pictures of
# tests/data named on the command line (which adds them). Review the difference
# (git diff tests/data/golden) before committing it.
# Usage: tools/regen-golden-dumps.sh [--build build-dir] [picture-name...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
if [ "${1:-}" = "--build" ]; then
  build=$2
  shift 2
fi
cmake --build "$build" --target orvanta-dump >/dev/null
dump="$build/tools/orvanta-dump"
mkdir -p tests/data/golden

pictures=("$@")
if ((${#pictures[@]} == 0)); then
  mapfile -t pictures < <(ls tests/data/golden | sed -E 's/\.(full|brief|makernote|records)\.txt$//' | sort -u)
fi
for name in "${pictures[@]}"; do
  [ -f "tests/data/$name" ] || { echo "no tests/data/$name" >&2; exit 1; }
  kinds=(full brief makernote)
  # Camera RAW files also get the records of the RAW metadata walk.
  shopt -s nocasematch
  [[ "$name" =~ \.(nef|cr2|crw|raw|arw|mrw|raf|dcr|kdc|orf|erf|3fr|dng|pef|sr2|mef|rw2|mos|nrw)$ ]] &&
    kinds+=(records)
  shopt -u nocasematch
  for kind in "${kinds[@]}"; do
    "$dump" "--$kind" "tests/data/$name" > "tests/data/golden/$name.$kind.txt"
  done
done
echo "golden dumps of ${#pictures[@]} pictures written to tests/data/golden/"
