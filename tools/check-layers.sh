#!/usr/bin/env bash
# Lists the includes between the folders of src/ and fails when one goes
# against the layers (README, "Layers"), when the folders include each other in
# a circle, or when a header of src/ is included in any form but
# "folder/File.h" (the path from src/, which is the one include directory).
# Every file under src/ is read, whatever its name (.h, .cpp, .inc, ...), and
# each include is resolved as the compiler resolves it: a quoted name first
# from the including file's own folder, then from src/; a <name> from src/.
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

# "EDGE from to file" for every include of a header of src/, and "FAULT file:
# why" for one written any way but "folder/File.h".
report=$(cd "$src" && find . -type f | sed 's|^\./||' | sort |
  awk '
    function exists(path,   line, found) {
      found = (getline line < path) >= 0
      close(path)
      return found
    }
    # The path with "." and ".." segments taken away; "" when it leaves src/.
    function normal(path,   n, parts, out, i, k) {
      n = split(path, parts, "/")
      k = 0
      for (i = 1; i <= n; i++) {
        if (parts[i] == "" || parts[i] == ".")
          continue
        if (parts[i] == "..") {
          if (k == 0)
            return ""
          k--
          continue
        }
        out[++k] = parts[i]
      }
      path = ""
      for (i = 1; i <= k; i++)
        path = path (i > 1 ? "/" : "") out[i]
      return path
    }
    function folder(path) {
      return sub(/\/[^\/]*$/, "", path) ? path : "."
    }
    {
      file = $0
      dir = folder(file)
      while ((getline line < file) > 0) {
        if (line !~ /^[ \t]*#[ \t]*include[ \t]*[<"]/)
          continue
        sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
        angle = substr(line, 1, 1) == "<"
        name = substr(line, 2)
        if (angle)
          sub(/>.*$/, "", name)
        else
          sub(/".*$/, "", name)
        fromDir = (dir == "." ? "" : dir "/") name
        resolved = ""
        if (!angle && normal(fromDir) != "" && exists(normal(fromDir))) {
          resolved = normal(fromDir)
          via = "folder"
        } else if (normal(name) != "" && exists(normal(name))) {
          resolved = normal(name)
          via = "src"
        }
        if (resolved == "")
          continue # not a header of src/: the compiler finds it elsewhere
        why = ""
        if (angle)
          why = "written <" name ">, not \"" resolved "\""
        else if (normal(name) != name)
          why = "the path \"" name "\" goes through . or .., not \"" resolved "\""
        else if (via == "folder" && resolved != name)
          why = "\"" name "\" is found from the including file'"'"'s folder, not \"" resolved "\""
        if (why != "")
          print "FAULT " file ": " why
        to = folder(resolved)
        if (to != dir)
          print "EDGE " dir, to, file
      }
      close(file)
    }')

edges=$(awk '$1 == "EDGE" {print $2, $3, $4}' <<<"$report")

if ((list)); then
  awk 'NF {print $1 " -> " $2}' <<<"$edges" | sort | uniq -c
  exit 0
fi

status=0
while read -r fault; do
  [[ -n $fault ]] || continue
  echo "check-layers: ${fault#FAULT }" >&2
  status=1
done < <(grep '^FAULT ' <<<"$report" || true)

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
