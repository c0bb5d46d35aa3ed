#!/usr/bin/env bash
# Runs the tests again and again, the way a loaded machine runs them, and
# prints every failure (the test's name and its output) and a summary: a test
# that fails one run in twenty shows up here before it fails a submission.
#
# Usage:
#   tools/repeat-tests.sh full [-n RUNS] [-p PROCESSORS] [-l LOOPS] [-j JOBS]
#       the whole test command (scripts/test.sh) RUNS times, each on a fresh
#       clone of the commit checked out here (uncommitted changes are not
#       tested), its build and tests in a temporary folder
#   tools/repeat-tests.sh e2e [-n RUNS] [-p PROCESSORS] [-l LOOPS] [-j JOBS] [-b BUILD]
#       the end-to-end tests (ctest -L e2e) of an existing build (default:
#       build/) RUNS times
#
#   -n RUNS        how many runs (default 3)
#   -p PROCESSORS  pin the runs, and the loops, to the first PROCESSORS
#                  processors (taskset); the tests then see that many
#   -l LOOPS       that many busy loops run beside the tests (default 0); they
#                  end with the script, however it ends
#   -j JOBS        tests side by side (and in full mode build jobs); default:
#                  the processors the runs see, as CI chooses
#
# Logs stay in $ORVANTA_REPEAT_OUT (default: a new folder under /tmp), named
# in the summary. Exits 1 when any run failed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

usage() {
  sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
}

mode=${1:-}
[[ $mode == full || $mode == e2e ]] || usage
shift
runs=3
processors=
loops=0
jobs=
build=build
while getopts "n:p:l:j:b:" option; do
  case $option in
    n) runs=$OPTARG ;;
    p) processors=$OPTARG ;;
    l) loops=$OPTARG ;;
    j) jobs=$OPTARG ;;
    b) build=$OPTARG ;;
    *) usage ;;
  esac
done
for number in "$runs" "$loops" ${processors:+"$processors"} ${jobs:+"$jobs"}; do
  [[ $number =~ ^[0-9]+$ ]] || usage
done

pin=()
if [[ -n $processors ]]; then
  ((processors >= 1 && processors <= $(nproc --all))) || {
    echo "repeat-tests: -p $processors: this machine has $(nproc --all) processors" >&2
    exit 2
  }
  pin=(taskset -c "0-$((processors - 1))")
fi
# The whole command chooses its own jobs from the processors it sees, as CI
# runs it, unless -j says otherwise.
parallel=()
[[ -n $jobs ]] && parallel=(env CMAKE_BUILD_PARALLEL_LEVEL="$jobs" CTEST_PARALLEL_LEVEL="$jobs")
jobs=${jobs:-${processors:-$(nproc)}}

out=${ORVANTA_REPEAT_OUT:-$(mktemp -d /tmp/orvanta-repeat-XXXXXX)}
mkdir -p "$out"
clones=()
busy=()
cleanup() {
  local pid
  for pid in "${busy[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${busy[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  local clone
  for clone in "${clones[@]}"; do
    rm -rf "$clone"
  done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

for ((i = 0; i < loops; i++)); do
  "${pin[@]}" bash -c 'while :; do :; done' &
  busy+=("$!")
done

# The output of each failed test in a ctest log: its status line and the
# lines ctest printed with it, up to the next test's line or the summary.
failed_blocks() {
  awk '
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
      printing = /\*\*\*/ && !/\*\*\*Skipped/
      if (printing) print "---- " $0
      next
    }
    /^ *Start +[0-9]+: / || /tests passed, / { printing = 0 }
    printing { print "     " $0 }
  ' "$1"
}

# The names of the tests a ctest log lists as failed.
failed_names() {
  sed -n '/^The following tests FAILED:/,/^Errors while running/p' "$1" |
    sed -n 's/^[[:space:]]*[0-9]\+ - \(.*\) ([^()]*)$/\1/p'
}

commit=$(git rev-parse HEAD)
[[ $mode == full ]] && [[ -n $(git status --porcelain --untracked-files=no) ]] &&
  echo "repeat-tests: uncommitted changes are not in the runs; they test $commit"
[[ $mode == e2e ]] && [[ ! -d $build ]] && {
  echo "repeat-tests: no build folder $build" >&2
  exit 2
}
echo "== $runs $mode run(s), $jobs at a time${processors:+ on $processors processors}," \
  "$loops busy loop(s); logs in $out"

declare -A counts=()
failures=0
for ((run = 1; run <= runs; run++)); do
  log=$out/run-$run.log
  start=$SECONDS
  status=0
  if [[ $mode == full ]]; then
    clone=$(mktemp -d /tmp/orvanta-repeat-clone-XXXXXX)
    clones+=("$clone")
    git clone -q --no-checkout "$root" "$clone"
    git -C "$clone" checkout -q --detach "$commit"
    (cd "$clone" && "${parallel[@]}" "${pin[@]}" scripts/test.sh) >"$log" 2>&1 || status=$?
    rm -rf "$clone"
  else
    "${pin[@]}" ctest --test-dir "$build" -L e2e --output-on-failure --no-tests=error \
      --parallel "$jobs" --timeout 600 >"$log" 2>&1 || status=$?
  fi
  mapfile -t names < <(failed_names "$log")
  took=$((SECONDS - start))
  if ((status == 0)); then
    echo "run $run: passed ($((took / 60)):$(printf %02d $((took % 60))))"
    continue
  fi
  failures=$((failures + 1))
  echo "run $run: FAILED ($((took / 60)):$(printf %02d $((took % 60))), exit $status, $log)"
  if ((${#names[@]} == 0)); then
    # No test failed: a stage around the tests did (the build, the sanitizers).
    counts["(no test: see the log's end)"]=$((${counts["(no test: see the log's end)"]:-0} + 1))
    tail -n 40 "$log" | sed 's/^/     /'
    continue
  fi
  for name in "${names[@]}"; do
    counts[$name]=$((${counts[$name]:-0} + 1))
  done
  failed_blocks "$log"
done

echo "== $failures of $runs run(s) failed ($mode, $jobs at a time${processors:+ on $processors processors}, $loops busy loop(s))"
for name in "${!counts[@]}"; do
  echo "   ${counts[$name]} x $name"
done | sort -rn
((failures == 0))
