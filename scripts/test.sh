#!/usr/bin/env bash
# Sets up, builds and runs every test (widgets on Qt's offscreen platform),
# then runs the tests of the file readers again under AddressSanitizer and
# UndefinedBehaviorSanitizer, since they take bytes from any file they are given.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600

parsers=(test_metadata test_makernotes test_picture)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANTA_SANITIZE=ON \
  -DORVANTA_BENCH=OFF >/dev/null
cmake --build build-asan --parallel "$(nproc)" --target "${parsers[@]}"
for test in "${parsers[@]}"; do
  echo "== $test under ASan/UBSan"
  build-asan/tests/"$test" --gtest_brief=1
done
