#!/usr/bin/env bash
# Fails when code under src/ writes a TIFF tag as a number where it should
# name it: a numeric `case` label of a switch over a tag (its expression names
# a `tag`, `entry.tag`, `wTag`, ...), a tag compared with == or != to a number
# other than 0 (which stands for "no tag" where it is used), or a tag name
# (kTag...) given its number anywhere else. The tags are named once, in
# metadata/TiffTags.h, which is the one file allowed to spell them out. A maker's own directory numbers its tags its own way: the
# decoders of src/makernotes/ are not checked, and a reader elsewhere that
# meets a maker's tag names it where it reads it. Comments and string literals
# are not read.
#
# Usage: tools/check-tag-names.sh [src-folder]   (default: src/ beside tools/)
set -euo pipefail

src=${1:-"$(dirname "$0")/../src"}
[[ -d $src ]] || { echo "check-tag-names: no folder $src" >&2; exit 2; }

report=$(cd "$src" && find . -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) |
  sed 's|^\./||' | grep -v '^makernotes/' | grep -vx 'metadata/TiffTags.h' | sort |
  awk '
    # The line without comments and the insides of string and character
    # literals; inBlock carries a /* comment over to the next line.
    function code(line,   out, i, c, n, quote) {
      out = ""
      n = length(line)
      for (i = 1; i <= n; i++) {
        c = substr(line, i, 1)
        if (inBlock) {
          if (c == "*" && substr(line, i + 1, 1) == "/") {
            inBlock = 0
            i++
          }
          continue
        }
        if (c == "/" && substr(line, i + 1, 1) == "/")
          break
        if (c == "/" && substr(line, i + 1, 1) == "*") {
          inBlock = 1
          i++
          continue
        }
        if (c == "\"" || c == "'"'"'") {
          quote = c
          out = out c
          for (i++; i <= n; i++) {
            c = substr(line, i, 1)
            if (c == "\\") {
              i++
              continue
            }
            if (c == quote)
              break
          }
          out = out quote
          continue
        }
        out = out c
      }
      return out
    }
    function fault(why) {
      print file ":" lineNo ": " why
    }
    {
      file = $0
      lineNo = 0
      depth = 0
      switches = 0
      inBlock = 0
      while ((getline raw < file) > 0) {
        lineNo++
        line = code(raw)
        # A switch over a tag: its body opens at the next brace.
        if (match(line, /switch[ \t]*\([^{]*\)/)) {
          head = substr(line, RSTART, RLENGTH)
          switches++
          overTag[switches] = head ~ /[A-Za-z0-9_]*[Tt]ag[ \t]*\)/ || head ~ /[A-Za-z0-9_]*[Tt]ag[^A-Za-z0-9_(]/
          opensAt[switches] = depth + 1
          pendingOpen = 1
        }
        rest = line
        while (match(rest, /case[ \t]+(0[xX][0-9A-Fa-f]+|[0-9]+)[uUlL]*[ \t]*:/)) {
          label = substr(rest, RSTART, RLENGTH)
          rest = substr(rest, RSTART + RLENGTH)
          if (switches > 0 && overTag[switches]) {
            sub(/^case[ \t]+/, "", label)
            sub(/[ \t]*:$/, "", label)
            fault("case " label " in a switch over a tag: name the tag in metadata/TiffTags.h")
          }
        }
        rest = line
        while (match(rest, /[A-Za-z0-9_]*[Tt]ag\)?[ \t]*[!=]=[ \t]*(0[xX][0-9A-Fa-f]+|[0-9]+)/)) {
          compared = substr(rest, RSTART, RLENGTH)
          rest = substr(rest, RSTART + RLENGTH)
          number = compared
          sub(/^.*[!=]=[ \t]*/, "", number)
          if (number !~ /^0+$/ && number !~ /^0[xX]0+$/ && rest !~ /^[A-Za-z0-9_.]/)
            fault("a tag compared with " number ": name the tag in metadata/TiffTags.h")
        }
        if (match(line, /kTag[A-Za-z0-9_]*[ \t]*=[ \t]*(0[xX][0-9A-Fa-f]+|[0-9]+)/)) {
          named = substr(line, RSTART, RLENGTH)
          sub(/[ \t]*=.*$/, "", named)
          fault("the tag " named " is named here: name it once, in metadata/TiffTags.h")
        }
        rest = line
        while (match(rest, /(0[xX][0-9A-Fa-f]+|[0-9]+)[ \t]*[!=]=[ \t]*[A-Za-z0-9_.>*-]*[Tt]ag([^A-Za-z0-9_]|$)/)) {
          compared = substr(rest, RSTART, RLENGTH)
          rest = substr(rest, RSTART + RLENGTH)
          number = compared
          sub(/[ \t]*[!=]=.*$/, "", number)
          if (number !~ /^0+$/ && number !~ /^0[xX]0+$/)
            fault("a tag compared with " number ": name the tag in metadata/TiffTags.h")
        }
        # Braces close switches whose bodies end on this line.
        n = length(line)
        for (i = 1; i <= n; i++) {
          c = substr(line, i, 1)
          if (c == "{")
            depth++
          else if (c == "}") {
            depth--
            while (switches > 0 && depth < opensAt[switches])
              switches--
          }
        }
      }
      close(file)
    }')

if [[ -n $report ]]; then
  sed 's/^/check-tag-names: /' <<<"$report" >&2
  exit 1
fi
echo "check-tag-names: every tag of $(basename "$(cd "$src" && pwd)")/ outside makernotes/ is named"
