#!/usr/bin/env bash
# Sets up, builds and runs every test (widgets on Qt's offscreen platform),
# then runs the tests of the file readers again under AddressSanitizer and
# UndefinedBehaviorSanitizer, since they take bytes from any file they are given.
set -euo pipefail
cd "$(dirname "$0")/.."
# Every option the tests rely on is stated: scripts/run.sh turns tests and
# benchmarks off in the same build/, and the cache would keep that. The tests
# need nothing beside the checkout (their pictures are in tests/data/).
scripts/setup.sh build -DORVANTA_TESTS=ON -DORVANTA_BENCH=ON -DORVANTA_SANITIZE=OFF \
  -DORVANTA_FUZZ=OFF
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --no-tests=error \
  --parallel "${CTEST_PARALLEL_LEVEL:-$(nproc)}" --timeout 600

parsers=(test_metadata test_makernotes test_picture)
# Without precompiled headers: each library's would take another 150-200 MB
# of disk beside the first build's, for a build made once per run.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANTA_SANITIZE=ON \
  -DORVANTA_TESTS=ON -DORVANTA_BENCH=OFF -DORVANTA_FUZZ=OFF \
  -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON >/dev/null
if ! cmake --build build-asan --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" \
  --target "${parsers[@]}"; then
  # A compiler that ends without a word was most likely stopped for want of
  # disk or memory: say which there was.
  df -h . /tmp || true
  free -m || true
  exit 1
fi
for test in "${parsers[@]}"; do
  echo "== $test under ASan/UBSan"
  build-asan/tests/"$test" --gtest_brief=1
done

# Every libFuzzer target built with clang (their own build, as tools/run-fuzz.sh
# makes it) and run once over its seeds: no new fuzzing, a regression run, so
# that a target that no longer builds or a seed that crashes fails here.
fuzzers=(metadata makernote picture value_texts icc photoshop xmp_iptc raw_walk writeback)
cmake --preset fuzz -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON >/dev/null
cmake --build build-fuzz --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" \
  --target "${fuzzers[@]/#/fuzz_}"
for target in "${fuzzers[@]}"; do
  seeds=build-fuzz/fuzz-seeds-$target
  rm -rf "$seeds"
  python3 tools/fuzz_seeds.py "$target" "$seeds" tests/data >/dev/null
  mapfile -t files < <(find "$seeds" -type f | sort)
  if ((${#files[@]} == 0)); then
    echo "fuzz_$target: no seeds made from tests/data" >&2
    exit 1
  fi
  echo "== fuzz_$target over its ${#files[@]} seeds"
  # Files named one by one are each run once, whole, and nothing is mutated.
  if ! build-fuzz/fuzz/"fuzz_$target" -timeout=60 -rss_limit_mb=4096 \
    -artifact_prefix="build-fuzz/fuzz-regression-$target-" "${files[@]}" \
    >"build-fuzz/fuzz-regression-$target.log" 2>&1; then
    tail -n 60 "build-fuzz/fuzz-regression-$target.log"
    echo "fuzz_$target failed on a seed (build-fuzz/fuzz-regression-$target.log)" >&2
    exit 1
  fi
done
