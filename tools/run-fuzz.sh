#!/usr/bin/env bash
# Builds the libFuzzer target of the metadata readers (clang, ASan + UBSan)
# and runs it on a seed corpus made from the test pictures and their maker
# notes. Findings are written to build-fuzz/fuzz-findings/.
# Usage: tools/run-fuzz.sh [seconds (default 600)] [jobs (default 1)]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
jobs=${2:-1}
cmake --preset fuzz >/dev/null
cmake --build build-fuzz --target fuzz_metadata --parallel 4

corpus=build-fuzz/fuzz-corpus
findings=build-fuzz/fuzz-findings
mkdir -p "$corpus" "$findings"
cp tests/data/*.jpg tests/data/*.tif* tests/data/*.gif "$corpus"/ 2>/dev/null || true

# Maker-note seeds: one byte naming the maker code (code >> 28, high bit for
# "MM"), then the MakerNote value of each test picture.
python3 - "$corpus" tests/data/*.jpg <<'PY'
import os, struct, sys
codes = {'canon': 2, 'nikon': 1, 'fuji': 3, 'sony': 4, 'minolta': 5, 'olympus': 6,
         'pentax': 7, 'sigma': 8, 'panasonic': 9, 'casio': 10, 'jvc': 11}
out = sys.argv[1]
for path in sys.argv[2:]:
    d = open(path, 'rb').read()
    i = 2
    while i + 4 <= len(d) and d[i] == 0xFF:
        m, L = d[i + 1], struct.unpack('>H', d[i + 2:i + 4])[0]
        if m in (0xD9, 0xDA):
            break
        seg = d[i + 4:i + 2 + L]
        if m == 0xE1 and seg[:6] == b'Exif\0\0':
            t = seg[6:]
            e = '<' if t[:2] == b'II' else '>'
            def ifd(off):
                n = struct.unpack(e + 'H', t[off:off + 2])[0]
                for k in range(n):
                    tag, typ, cnt, val = struct.unpack(e + 'HHII', t[off + 2 + 12 * k:off + 14 + 12 * k])
                    yield tag, typ, cnt, val
            make, note = b'', b''
            exif = 0
            for tag, typ, cnt, val in ifd(struct.unpack(e + 'I', t[4:8])[0]):
                if tag == 0x10F:
                    make = t[val:val + cnt].lower() if cnt > 4 else b''
                if tag == 0x8769:
                    exif = val
            if exif:
                for tag, typ, cnt, val in ifd(exif):
                    if tag == 0x927C and cnt > 4:
                        note = t[val:val + cnt]
            if note:
                code = next((c for w, c in codes.items() if w.encode() in make), 0)
                first = code | (0x80 if e == '>' else 0)
                name = os.path.join(out, 'makernote-' + os.path.basename(path) + '.bin')
                open(name, 'wb').write(bytes([first]) + note)
            break
        i += 2 + L
PY

echo "corpus: $(ls "$corpus" | wc -l) files; running ${seconds}s with $jobs job(s)"
build-fuzz/fuzz/fuzz_metadata "$corpus" -max_total_time="$seconds" -max_len=65536 \
  -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/" -print_final_stats=1 \
  $( ((jobs > 1)) && echo "-jobs=$jobs -workers=$jobs")
