#!/usr/bin/env bash
# The layer check fails on each kind of fault, naming the include, and passes
# a tree that follows the layers. Usage: check-layers-test.sh <source-dir>
set -uo pipefail
root=$1
check=$root/tools/check-layers.sh
fixtures=$root/tests/data/layers
failed=0

expect_fault() {
  local tree=$1 text=$2 out
  if out=$(bash "$check" "$fixtures/$tree" 2>&1); then
    echo "FAIL: $tree passed the check"
    failed=1
  elif ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL: $tree: no \"$text\" in:"
    echo "$out"
    failed=1
  fi
}

expect_fault circle "platform/Clock.h includes base/: platform is below base"
expect_fault circle "in a circle"
expect_fault ui "viewer/Keys.h includes viewer/ui/: code without widgets includes a ui/ folder"

# A header of src/ written any way but "folder/File.h" fails, even where the
# layers allow the include.
expect_fault relative 'picture/Photo.cpp: the path "../base/Text.h" goes through . or ..'
expect_fault angle 'picture/Photo.cpp: written <base/Text.h>, not "base/Text.h"'
expect_fault dotted 'picture/Photo.cpp: the path "base/../base/Text.h" goes through . or ..'
expect_fault sibling "base/Names.cpp: \"Text.h\" is found from the including file's folder"
expect_fault uifolder "viewer/Keys.cpp: \"ui/View.h\" is found from the including file's folder"
expect_fault uifolder "viewer/Keys.cpp includes viewer/ui/: code without widgets includes a ui/ folder"
# Every file is read, whatever its name.
expect_fault inc "picture/Tables.inc includes viewer/: picture is below viewer"

# The ui/ fixture without its faulty include follows the layers.
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cp -r "$fixtures/ui/." "$tree"
sed -i '/viewer\/ui\/View.h/d' "$tree/viewer/Keys.h"
if ! out=$(bash "$check" "$tree" 2>&1); then
  echo "FAIL: a tree that follows the layers failed:"
  echo "$out"
  failed=1
fi
exit $failed
