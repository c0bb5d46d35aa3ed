#!/usr/bin/env bash
# Fails when a C++ file of the project differs from what clang-format makes of
# it with the project's .clang-format; prints the places.
#
# Usage: tools/check-format.sh [checkout]   (default: the checkout of this script)
#        tools/check-format.sh --fix [checkout]   rewrites the files instead
set -euo pipefail

fix=0
if [[ ${1:-} == --fix ]]; then
  fix=1
  shift
fi
root=${1:-"$(dirname "$0")/.."}
cd "$root"
command -v clang-format >/dev/null || { echo "check-format: clang-format is missing (Debian package clang-format)" >&2; exit 2; }

mapfile -d '' files < <(find src tests bench fuzz tools -type f \( -name '*.cpp' -o -name '*.h' \) \
  -not -path 'tests/data/*' -print0 | sort -z)
((${#files[@]})) || { echo "check-format: no C++ files under $root" >&2; exit 2; }

if ((fix)); then
  clang-format -i --style=file "${files[@]}"
  exit 0
fi
clang-format --dry-run --Werror --style=file "${files[@]}"
echo "check-format: ${#files[@]} files follow .clang-format"
