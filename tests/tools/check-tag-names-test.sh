#!/usr/bin/env bash
# The tag-name check refuses a tag written as a number, naming each place, and
# passes a tree that names its tags. Usage: check-tag-names-test.sh <source-dir>
set -uo pipefail
root=$1
check=$root/tools/check-tag-names.sh
fixtures=$root/tests/data/tag-names
failed=0
source "$root/tests/tools/check-expect.sh"

expect_refused "$fixtures/numbers" \
  "metadata/Reader.cpp:5: case 0x0111 in a switch over a tag" \
  "metadata/Reader.cpp:16: a tag compared with 33723" \
  "metadata/Reader.cpp:21: a tag compared with 0x83BB" \
  "metadata/Reader.cpp:25: the tag kTagMpEntry is named here"
# The named label beside the numbered one is no fault.
if grep -qF "Reader.cpp:7:" <<<"$refused"; then
  echo "FAIL: a named case label was refused:"
  echo "$refused"
  failed=1
fi

# Names, comments, texts, the tag table itself, other switches and the
# makers' own directories pass.
expect_passed "$fixtures/named"
exit $failed
