#!/usr/bin/env python3
"""Writes src/base/PinyinTable.h: the pinyin initial of each GB2312 character
of zones 56-87 (the second level, 3008 characters in zone order).

Readings come from ICU's Han-Latin transliteration (`uconv` of Debian's
icu-devtools). The one-stroke components 丨 丶 丿 are strokes rather than
syllables and get '[' (no reading). Not part of the build: run it by hand
from the checkout when the table is to be made again.
"""
import subprocess
import sys

NO_READING = set("丨丶丿")


def main():
    chars = [bytes([z + 0xA0, p + 0xA0]).decode("gb2312")
             for z in range(56, 88) for p in range(1, 95)]
    out = subprocess.run(["uconv", "-f", "utf-8", "-t", "utf-8", "-x", "Han-Latin; Latin-ASCII"],
                         input=("\n".join(chars) + "\n").encode(), capture_output=True,
                         check=True).stdout.decode().split("\n")
    letters = []
    for c, reading in zip(chars, out):
        reading = reading.strip()
        ok = c not in NO_READING and reading and "a" <= reading[0].lower() <= "z"
        letters.append(reading[0].upper() if ok else "[")
    table = "".join(letters)
    assert len(table) == 3008 and table.startswith("CJWGNSPGCGNE[Y[BTYYZ"), table[:20]
    lines = ["#pragma once", "",
             "#include <string_view>", "",
             "// Pinyin initials of the GB2312 characters of zones 56-87 (3008, zone order,",
             "// one zone of 94 per line); '[' marks a character without a reading.",
             "// Made by tools/gen_pinyin_table.py from ICU's Han-Latin readings.",
             "inline constexpr std::string_view kPinyinSecondLevel ="]
    for z in range(32):
        lines.append('    "%s"' % table[z * 94:(z + 1) * 94])
    lines[-1] += ";"
    lines.append("static_assert(kPinyinSecondLevel.size() == 3008);")
    with open(sys.argv[1] if len(sys.argv) > 1 else "src/base/PinyinTable.h", "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
