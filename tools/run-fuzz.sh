#!/usr/bin/env bash
# Builds one libFuzzer target (clang, ASan + UBSan) and runs it on a seed
# corpus made from the test pictures (tools/fuzz_seeds.py). Findings are
# written to build-fuzz/fuzz-findings/.
#   metadata    the metadata readers: whole files and maker notes (default)
#   makernote   the maker-note entry under every make and model: the notes of
#               the test pictures
#   picture     the picture decoders, the metadata-file player and the save
#               path's segment walks: the test pictures of at most 16 KB, each
#               decode within 16 MB
#   value_texts value texts, formatted names and dates: the EXIF values of the
#               test pictures and sample texts
#   icc         the ICC profile decoder: the profiles of the test pictures
#   photoshop   the Photoshop resource walker: the APP13 segments' data
#   xmp_iptc    the XMP and IPTC hand-over: packets and records, one leading
#               byte choosing the reader (even XMP, odd IPTC)
#   raw_walk    the RAW metadata walk and the reading of its records: the
#               camera RAW test files
#   writeback   TIFF and PNG files changed, saved with their metadata and read
#               again: the TIFF and PNG test pictures of at most 64 KB
# The run goes on past each finding to its end, and fails when it saved any.
# Usage: tools/run-fuzz.sh [seconds (default 600)] [jobs (default 1)] [target]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
jobs=${2:-1}
target=${3:-metadata}
case "$target" in
  metadata|makernote|picture|value_texts|icc|photoshop|xmp_iptc|raw_walk|writeback) ;;
  *) echo "unknown target: $target" >&2; exit 2 ;;
esac
cmake --preset fuzz >/dev/null
cmake --build build-fuzz --target "fuzz_$target" --parallel "${FUZZ_BUILD_JOBS:-4}"

corpus=build-fuzz/fuzz-corpus-$target
[ "$target" = metadata ] && corpus=build-fuzz/fuzz-corpus
findings=build-fuzz/fuzz-findings
mkdir -p "$corpus" "$findings"
python3 tools/fuzz_seeds.py "$target" "$corpus" tests/data

# The picture target decodes whatever a mutation claims: small inputs keep it
# fast enough to matter, and the fuzzer itself bounds each decode.
max_len=65536
[ "$target" = picture ] && max_len=16384

echo "corpus: $(ls "$corpus" | wc -l) files; running ${seconds}s with $jobs job(s)"
# Fork mode goes on past a finding: each crash, leak, time-out or lack of
# memory is saved (under its hash, so each input once) and the run continues
# to its end, where the findings saved are named.
cd build-fuzz
before=$(find "${findings#build-fuzz/}" -name "$target-*" | sort)
status=0
"fuzz/fuzz_$target" "${corpus#build-fuzz/}" -max_total_time="$seconds" -max_len="$max_len" \
  -timeout=10 -rss_limit_mb=2048 -artifact_prefix="${findings#build-fuzz/}/$target-" \
  -print_final_stats=1 -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 ||
  status=$?
new=$(comm -13 <(echo "$before") <(find "${findings#build-fuzz/}" -name "$target-*" | sort) |
  sed '/^$/d')
if [ -n "$new" ]; then
  echo "findings saved by this run:"
  echo "$new"
  exit 1
fi
exit "$status"
