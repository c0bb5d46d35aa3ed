#!/usr/bin/env bash
# One metadata dump per process: the whole run of `orvanta-dump --full` on one
# picture against `exiv2 -pa` on the same picture, one after the other in
# pairs, for every picture of the folder, several rounds. Prints each tool's
# median time per process and their ratio per picture kind and overall; the
# goal (at most 1.3x exiv2) holds for each kind (its extension) on its own,
# on the ratio of its medians over every round; each kind's line gives the
# median and the worst of the rounds' own ratios beside it. A picture exiv2 cannot read is no comparison and is left
# out, named; every other picture must dump: a run of orvanta-dump that fails
# (an exit status other than 0, a crash) fails the goal, naming the picture,
# since a dump that stops early would count as fast. Fails too when a kind
# misses the goal, and, naming what is missing, when there is no picture, no
# orvanta-dump or no exiv2.
# Usage: bench/dump_process.sh [build-dir (default build)] [folder (default tests/data)] [rounds (default 9)]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
folder=${2:-tests/data}
rounds=${3:-9}
goal=1.3

dump=$build/tools/orvanta-dump
[ -x "$dump" ] || { echo "dump_process: no $dump (build the target orvanta-dump)" >&2; exit 1; }
exiv2=$(command -v exiv2) || { echo "dump_process: no exiv2 on PATH (Debian package exiv2)" >&2; exit 1; }
mapfile -t pictures < <(find "$folder" -maxdepth 1 -type f \
  \( -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.tif' -o -iname '*.tiff' -o -iname '*.png' \
     -o -iname '*.cr2' -o -iname '*.crw' -o -iname '*.nef' -o -iname '*.dng' -o -iname '*.raf' \
     -o -iname '*.rw2' -o -iname '*.mrw' -o -iname '*.arw' \) | sort)
((${#pictures[@]})) || { echo "dump_process: no pictures in $folder" >&2; exit 1; }

# Microseconds of one process run, its output thrown away; fails with the
# run's own status.
run() {
  local start=$EPOCHREALTIME status=0
  "$@" >/dev/null 2>&1 || status=$?
  local end=$EPOCHREALTIME
  echo $(( (${end/./} - ${start/./}) ))
  return "$status"
}

compared=()
for p in "${pictures[@]}"; do
  if "$exiv2" -pa "$p" >/dev/null 2>&1; then
    compared+=("$p")
  else
    echo "dump_process: left out, exiv2 cannot read it: $p"
  fi
done
((${#compared[@]})) || { echo "dump_process: exiv2 reads no picture of $folder" >&2; exit 1; }
pictures=("${compared[@]}")

times=$(mktemp)
trap 'rm -f "$times"' EXIT
for ((r = 0; r < rounds; r++)); do
  for p in "${pictures[@]}"; do
    ours=$(run "$dump" --full "$p") || {
      echo "one dump per process against exiv2 -pa: NOT MEASURED (orvanta-dump --full failed with status $? on $p)"
      exit 1
    }
    theirs=$(run "$exiv2" -pa "$p") || {
      echo "one dump per process against exiv2 -pa: NOT MEASURED (exiv2 -pa failed with status $? on $p)"
      exit 1
    }
    echo "$p $ours $theirs $r" >>"$times"
  done
done

awk -v goal="$goal" -v n="${#pictures[@]}" -v rounds="$rounds" '
  function median(list,   k, a, i, j, t) {
    k = split(list, a, " ")
    for (i = 2; i <= k; i++)
      for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) {
        t = a[j]; a[j] = a[j - 1]; a[j - 1] = t
      }
    return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
  }
  {
    kind = tolower($1); sub(/.*\./, "", kind)
    kinds[kind] = 1
    ours[kind] = ours[kind] " " $2; theirs[kind] = theirs[kind] " " $3
    allOurs = allOurs " " $2; allTheirs = allTheirs " " $3
    roundOurs[kind, $4] = roundOurs[kind, $4] " " $2
    roundTheirs[kind, $4] = roundTheirs[kind, $4] " " $3
  }
  END {
    printf "%-6s %12s %12s %7s\n", "kind", "orvanta-dump", "exiv2 -pa", "ratio"
    for (kind in ours) {
      o = median(ours[kind]); t = median(theirs[kind])
      printf "%-6s %10.1fms %10.1fms %6.2fx\n", kind, o / 1000, t / 1000, o / t
    }
    o = median(allOurs); t = median(allTheirs)
    printf "all    %10.1fms %10.1fms %6.2fx  (%d pictures, %d rounds)\n", o / 1000, t / 1000, o / t,
      n, rounds
    # A kind slower than the goal is no faster for the user because others
    # are quick: each kind is a goal of its own, on the ratio of its medians
    # over every round (the table above). A kind has one picture or a few,
    # one process each a round: one round of it is one process against
    # another, which on a busy machine tells of the machine more than of the
    # tools, so the rounds are shown beside it (the median of their ratios
    # and the worst) but do not decide it.
    failed = 0; count = 0
    for (kind in kinds) {
      count++
      ratios = ""; worst = 0
      for (r = 0; r < rounds; r++) {
        x = median(roundOurs[kind, r]) / median(roundTheirs[kind, r])
        ratios = ratios " " x
        if (x > worst) worst = x
      }
      x = median(ours[kind]) / median(theirs[kind])
      printf "one dump per process against exiv2 -pa, %s: %.2fx over %d rounds, their median %.2fx, worst %.2fx (goal <= %.2fx)", \
        kind, x, rounds, median(ratios), worst, goal
      if (x > goal) {
        printf ": MISSED\n"
        failed++
      } else
        printf "\n"
    }
    if (failed) {
      printf "GOALS MISSED: %d of %d\n", failed, count
      exit 1
    }
  }' "$times"
