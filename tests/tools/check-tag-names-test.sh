#!/usr/bin/env bash
# The tag-name check refuses a tag written as a number, naming each place, and
# passes a tree that names its tags. Usage: check-tag-names-test.sh <source-dir>
set -uo pipefail
root=$1
check=$root/tools/check-tag-names.sh
fixtures=$root/tests/data/tag-names
failed=0

if out=$(bash "$check" "$fixtures/numbers" 2>&1); then
  echo "FAIL: a tree with numbered tags passed the check"
  failed=1
fi
for text in \
  "metadata/Reader.cpp:5: case 0x0111 in a switch over a tag" \
  "metadata/Reader.cpp:16: a tag compared with 33723" \
  "metadata/Reader.cpp:21: a tag compared with 0x83BB" \
  "metadata/Reader.cpp:25: the tag kTagMpEntry is named here"; do
  if ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL: no \"$text\" in:"
    echo "$out"
    failed=1
  fi
done
# The named label beside the numbered one is no fault.
if grep -qF "Reader.cpp:7:" <<<"$out"; then
  echo "FAIL: a named case label was refused:"
  echo "$out"
  failed=1
fi

# Names, comments, texts, the tag table itself, other switches and the
# makers' own directories pass.
if ! out=$(bash "$check" "$fixtures/named" 2>&1); then
  echo "FAIL: a tree that names its tags failed:"
  echo "$out"
  failed=1
fi
exit $failed
