#!/usr/bin/env bash
# Runs clang-tidy's pointer-arithmetic and array-index checks over the file
# readers (src/metadata, src/makernotes) and fails on any finding: file bytes
# are read there through the bounded reader (metadata/ByteReader.h), whose
# every read is checked once, never through a pointer moved by hand. A place
# that indexes one of our own constant tables says why in a NOLINT comment.
#
# Usage: tools/check-tidy.sh <build-folder> [file...]
#   build-folder  a configured build with compile_commands.json (CMake writes it)
#   file          the sources to check (default: every .cpp of both folders)
# TIDY_JOBS sets how many files are checked at once (default 3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: tools/check-tidy.sh <build-folder> [file...]}
shift
db=$build/compile_commands.json
[[ -f $db ]] || { echo "check-tidy: no $db (configure the build first)" >&2; exit 2; }
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
[[ -n $tidy ]] || { echo "check-tidy: clang-tidy is not installed (Debian: clang-tidy)" >&2; exit 2; }

checks='-*,cppcoreguidelines-pro-bounds-pointer-arithmetic,cppcoreguidelines-pro-bounds-constant-array-index'
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The build's precompiled header is the compiler's own; clang-tidy reads each
# source without it.
python3 - "$db" "$tmp/compile_commands.json" <<'PY'
import json, shlex, sys
entries = json.load(open(sys.argv[1]))
for e in entries:
    args = shlex.split(e['command']) if 'command' in e else e['arguments']
    kept, skip = [], False
    for i, a in enumerate(args):
        if skip:
            skip = False
        elif a == '-include' and i + 1 < len(args) and 'cmake_pch' in args[i + 1]:
            skip = True
        elif a != '-Winvalid-pch':
            kept.append(a)
    e.pop('arguments', None)
    e['command'] = shlex.join(kept)
json.dump(entries, open(sys.argv[2], 'w'))
PY

if (($# == 0)); then
  set -- "$root"/src/metadata/*.cpp "$root"/src/makernotes/*.cpp
fi
printf '%s\0' "$@" |
  xargs -0 -n 4 -P "${TIDY_JOBS:-3}" "$tidy" -p "$tmp" --quiet --checks="$checks" \
    >"$tmp/out.txt" 2>/dev/null || true
findings=$(grep -E ': warning: .*\[cppcoreguidelines-pro-bounds' "$tmp/out.txt" | sort -u || true)
errors=$(grep -E ': error: ' "$tmp/out.txt" | sort -u || true)
if [[ -n $errors ]]; then
  echo "check-tidy: clang-tidy could not read every file:" >&2
  echo "$errors" >&2
  exit 2
fi
if [[ -n $findings ]]; then
  echo "$findings" | sed "s|^$root/||"
  echo "check-tidy: $(echo "$findings" | wc -l) place(s) index file bytes outside the bounded reader" >&2
  exit 1
fi
echo "check-tidy: $# files, no pointer arithmetic or unchecked index"
