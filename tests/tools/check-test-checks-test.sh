#!/usr/bin/env bash
# The QtTest check refuses QtTest checks planted in a tree of tests, naming
# each place, and passes the tree without them. Usage: check-test-checks-test.sh <source-dir>
set -uo pipefail
root=$1
check=$root/tools/check-test-checks.sh
failed=0
source "$root/tests/tools/check-expect.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

# The macros' names are put together here, so that this file holds none of
# them for a search of tests/ to find.
q=Q
mkdir -p "$tree/viewer/ui"
cat >"$tree/viewer/ui/PlantedTest.cpp" <<CPP
#include <gtest/gtest.h>
#include <QTest>

// Mentioned in a comment only: ${q}VERIFY(shown).
TEST(Planted, Waits)
{
    int shown = 0;
    QTest::qWait(10);
    ${q}TRY_COMPARE_WITH_TIMEOUT(shown, 1, 5000);
    EXPECT_EQ(shown, 0); ${q}VERIFY(shown == 0);
    const char* text = "QSKIP";
}
CPP
cat >"$tree/viewer/Planted.h" <<CPP
#define CHECK_SHOWN(x) ${q}COMPARE(x, true)
CPP

expect_refused "$tree" \
  "viewer/ui/PlantedTest.cpp:9: ${q}TRY_COMPARE_WITH_TIMEOUT" \
  "viewer/ui/PlantedTest.cpp:10: ${q}VERIFY" \
  "viewer/Planted.h:1: ${q}COMPARE"
# A comment, a string and QTest's own helpers are no fault.
if grep -qE "PlantedTest.cpp:(4|8|11):" <<<"$refused"; then
  echo "FAIL: a comment, a string or QTest::qWait was refused:"
  echo "$refused"
  failed=1
fi

# Without the checks the same tree passes.
sed -i -e "/${q}TRY_COMPARE/d" -e "s/ ${q}VERIFY(shown == 0);//" "$tree/viewer/ui/PlantedTest.cpp"
rm "$tree/viewer/Planted.h"
expect_passed "$tree"
exit $failed
