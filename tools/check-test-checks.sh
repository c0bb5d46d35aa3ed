#!/usr/bin/env bash
# Fails when a test under tests/ uses one of QtTest's checks (QCOMPARE,
# QVERIFY, QTRY_COMPARE, QTRY_VERIFY and their variants, QFAIL, QSKIP,
# QEXPECT_FAIL). They report to QtTest's own log, which a GoogleTest program
# never reads, and return from the test body, so the test passes whatever
# they found. A wait goes through support/EventWait.h, whose checks fail the
# test. String literals and text after // are not read.
#
# Usage: tools/check-test-checks.sh [tests-folder]   (default: tests/ beside tools/)
set -euo pipefail

tests=${1:-"$(dirname "$0")/../tests"}
[[ -d $tests ]] || { echo "check-test-checks: no folder $tests" >&2; exit 2; }

report=$(cd "$tests" &&
  find . -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.inc' \) -print0 |
  sort -z | xargs -0 -r awk '
    {
      line = $0
      gsub(/"([^"\\]|\\.)*"/, "\"\"", line)
      sub(/\/\/.*$/, "", line)
      if (match(line, /(^|[^A-Za-z0-9_])(Q(TRY_)?(COMPARE|VERIFY)[A-Z0-9_]*|QFAIL|QSKIP|QEXPECT_FAIL)([^A-Za-z0-9_]|$)/)) {
        found = substr(line, RSTART, RLENGTH)
        sub(/^[^A-Z]/, "", found)
        sub(/[^A-Z0-9_]$/, "", found)
        file = FILENAME
        sub(/^\.\//, "", file)
        print file ":" FNR ": " found " reports to a log GoogleTest never reads: wait with support/EventWait.h"
      }
    }')

if [[ -n $report ]]; then
  sed 's/^/check-test-checks: /' <<<"$report" >&2
  exit 1
fi
echo "check-test-checks: no QtTest check in $(basename "$(cd "$tests" && pwd)")/"
