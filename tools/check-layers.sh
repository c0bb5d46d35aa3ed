#!/usr/bin/env bash
# Lists the includes between the folders of src/ and fails when one goes
# against the layers (README, "Layers") or when the folders include each
# other in a circle.
#
# Usage: tools/check-layers.sh [src-folder]   (default: src/ beside tools/)
#        tools/check-layers.sh --list [src-folder]   prints the folder graph
set -euo pipefail

list=0
if [[ ${1:-} == --list ]]; then
  list=1
  shift
fi
src=${1:-"$(dirname "$0")/../src"}
[[ -d $src ]] || { echo "check-layers: no folder $src" >&2; exit 2; }

# The layers from the bottom up. A folder includes only from its own layer's
# folder and from the layers below it; a folder's ui/ sits above its own code,
# and only a ui/ folder includes from another ui/ folder.
layers=(platform base metadata makernotes picture browser options batch viewer fonts frame)

declare -A rankOf
for i in "${!layers[@]}"; do
  rankOf[${layers[$i]}]=$i
done

# "from to file" for every include of another src/ folder.
folders=$(cd "$src" && find . -type d | sed 's|^\./||')
edges=$(cd "$src" && grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+/[^"]+"' \
    --include='*.h' --include='*.cpp' . |
  awk -v folders="$folders" '
    BEGIN { n = split(folders, f, "\n"); for (i = 1; i <= n; i++) known[f[i]] = 1 }
    {
      file = substr($0, 1, index($0, ":") - 1); sub(/^\.\//, "", file)
      inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
      from = file; if (!sub(/\/[^\/]*$/, "", from)) from = "."
      to = inc; sub(/\/[^\/]*$/, "", to)
      if ((to in known) && from != to) print from, to, file
    }')

if ((list)); then
  awk '{print $1 " -> " $2}' <<<"$edges" | sort | uniq -c
  exit 0
fi

status=0
while read -r from to file; do
  [[ -n $from ]] || continue
  [[ $from == . ]] && continue # main.cpp starts the application: it may include anything
  fromBase=${from%/ui}
  toBase=${to%/ui}
  fromUi=0; [[ $from == */ui ]] && fromUi=1
  toUi=0; [[ $to == */ui ]] && toUi=1
  fromRank=${rankOf[$fromBase]:--1}
  toRank=${rankOf[$toBase]:--1}
  why=
  if ((fromRank < 0)); then
    why="folder $fromBase has no layer (add it to tools/check-layers.sh and README)"
  elif ((toRank < 0)); then
    why="folder $toBase has no layer (add it to tools/check-layers.sh and README)"
  elif ((toUi && !fromUi)); then
    why="code without widgets includes a ui/ folder"
  elif [[ $fromBase != "$toBase" ]] && ((toRank >= fromRank)); then
    why="$fromBase is below $toBase"
  fi
  if [[ -n $why ]]; then
    echo "check-layers: $file includes $to/: $why" >&2
    status=1
  fi
done <<<"$edges"

# A circle among the folders, whatever the table says.
loops=$(mktemp)
trap 'rm -f "$loops"' EXIT
if ! awk 'NF {print $1, $2}' <<<"$edges" | sort -u | tsort >/dev/null 2>"$loops"; then
  echo "check-layers: the folders include each other in a circle:" >&2
  sed 's/^tsort: /  /' "$loops" >&2
  status=1
fi

((status == 0)) && echo "check-layers: the includes between $(awk 'NF {print $1, $2}' <<<"$edges" | sort -u | wc -l) pairs of folders follow the layers"
exit $status
