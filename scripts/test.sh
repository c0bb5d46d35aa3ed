#!/usr/bin/env bash
# Sets up, builds and runs every test (widgets on Qt's offscreen platform),
# then runs the tests of the file readers again under AddressSanitizer and
# UndefinedBehaviorSanitizer, since they take bytes from any file they are given.
# At its end (a failed run too) it prints each stage's time and the machine's
# load, so that growth shows in every run.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
stages=()
stage=
stage_start=$SECONDS
load_start=$(cut -d' ' -f1-3 /proc/loadavg)

begin_stage() {
  end_stage
  stage=$1
  stage_start=$SECONDS
}
end_stage() {
  if [ -n "$stage" ]; then
    stages+=("$stage $((SECONDS - stage_start))")
    stage=
  fi
}
print_times() {
  local status=$? failed=$stage
  end_stage
  echo "== Stage times (${jobs} build jobs; load average $load_start at the start," \
    "$(cut -d' ' -f1-3 /proc/loadavg) at the end)"
  local entry name seconds
  for entry in "${stages[@]}"; do
    name=${entry% *}
    seconds=${entry##* }
    printf '%-12s %3d:%02d%s\n' "$name" $((seconds / 60)) $((seconds % 60)) \
      "$([ "$status" -ne 0 ] && [ "$name" = "$failed" ] && echo '  (failed)')"
  done
  printf '%-12s %3d:%02d\n' total $((SECONDS / 60)) $((SECONDS % 60))
}
trap print_times EXIT

begin_stage set-up
# CMakeLists.txt chooses precompiled headers by the build jobs: both builds
# below are told the jobs they build with, and forget an earlier choice.
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
# Every option the tests rely on is stated: scripts/run.sh turns tests and
# benchmarks off in the same build/, and the cache would keep that. The tests
# need nothing beside the checkout (their pictures are in tests/data/).
scripts/setup.sh --no-build build -DORVANTA_TESTS=ON -DORVANTA_BENCH=ON -DORVANTA_SANITIZE=OFF \
  -DORVANTA_FUZZ=OFF -UCMAKE_DISABLE_PRECOMPILE_HEADERS

begin_stage build
cmake --build build --parallel "$jobs"

begin_stage tests
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --no-tests=error \
  --parallel "${CTEST_PARALLEL_LEVEL:-$(nproc)}" --timeout 600

begin_stage sanitizers
# One build with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# serves both the tests of the file readers and every libFuzzer target (the
# fuzz preset, as tools/run-fuzz.sh makes it): the layers they link are
# built once, where a gcc build for the tests and a clang one for the fuzz
# targets built them twice (on eight processors 2:11 against some four
# minutes). The libraries carry the fuzzer's coverage too, which the tests
# leave unused. Only what those programs link is built, without precompiled
# headers. It is not built beside the tests: even at the lowest priority
# that made the tests take twice as long, since they keep every processor
# busy.
parsers=(test_metadata test_makernotes test_picture)
fuzzers=(metadata makernote picture value_texts icc photoshop xmp_iptc raw_walk writeback)
cmake --preset fuzz -DORVANTA_TESTS=ON -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON >/dev/null
if ! cmake --build build-fuzz --parallel "$jobs" --target "${parsers[@]}" "${fuzzers[@]/#/fuzz_}"; then
  # A compiler that ends without a word was most likely stopped for want of
  # disk or memory: say which there was.
  df -h . /tmp || true
  free -m || true
  exit 1
fi
# The three programs side by side, the longest in as many parts as there
# are build jobs (gtest's shards: each test runs in exactly one), each
# part's output in a file of its own, shown when it fails.
parts=()
start_part() {
  local name=$1
  shift
  "$@" >"build-fuzz/$name.log" 2>&1 &
  parts+=("$name:$!")
}
start_part test_metadata build-fuzz/tests/test_metadata --gtest_brief=1
start_part test_makernotes build-fuzz/tests/test_makernotes --gtest_brief=1
for ((shard = 0; shard < jobs; shard++)); do
  start_part "test_picture-$shard" env GTEST_TOTAL_SHARDS="$jobs" GTEST_SHARD_INDEX="$shard" \
    build-fuzz/tests/test_picture --gtest_brief=1
done
failed=0
for part in "${parts[@]}"; do
  if wait "${part#*:}"; then
    echo "== ${part%%:*} under ASan/UBSan: passed"
  else
    cat "build-fuzz/${part%%:*}.log"
    echo "== ${part%%:*} under ASan/UBSan: FAILED (build-fuzz/${part%%:*}.log)" >&2
    failed=1
  fi
done
((failed == 0)) || exit 1

begin_stage fuzz
# Every libFuzzer target run once over its seeds: no new fuzzing, a
# regression run, so that a seed that crashes fails here.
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
