#!/usr/bin/env bash
# Builds one libFuzzer target (clang, ASan + UBSan) and runs it on a seed
# corpus made from the test pictures. Findings are written to
# build-fuzz/fuzz-findings/.
#   metadata  the metadata readers: whole files and maker notes (default)
#   icc       the ICC profile decoder: the profiles of the test pictures
#   photoshop the Photoshop resource walker: the APP13 segments' data
#   xmp_iptc  the XMP and IPTC hand-over: packets and records, one leading
#             byte choosing the reader (even XMP, odd IPTC)
#   raw_walk  the RAW metadata walk and the reading of its records: the
#             camera RAW test files
# Usage: tools/run-fuzz.sh [seconds (default 600)] [jobs (default 1)] [target]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
jobs=${2:-1}
target=${3:-metadata}
cmake --preset fuzz >/dev/null
cmake --build build-fuzz --target "fuzz_$target" --parallel 4

corpus=build-fuzz/fuzz-corpus-$target
[ "$target" = metadata ] && corpus=build-fuzz/fuzz-corpus
findings=build-fuzz/fuzz-findings
mkdir -p "$corpus" "$findings"

if [ "$target" = raw_walk ]; then
  for f in tests/data/*; do
    case "${f,,}" in
      *.nef|*.cr2|*.crw|*.raw|*.arw|*.mrw|*.raf|*.dng|*.rw2|*.orf|*.pef|*.mos) cp "$f" "$corpus"/ ;;
    esac
  done
elif [ "$target" != metadata ]; then
  # Seeds of the block readers: the blocks the test pictures carry.
  python3 - "$target" "$corpus" tests/data/*.jpg tests/data/*.icc <<'PY'
import os, struct, sys
target, out = sys.argv[1], sys.argv[2]
def write(name, data):
    open(os.path.join(out, name), 'wb').write(data)
for path in sys.argv[3:]:
    base = os.path.basename(path)
    d = open(path, 'rb').read()
    if path.endswith('.icc'):
        if target == 'icc':
            write(base, d)
        continue
    i, n = 2, 0
    while i + 4 <= len(d) and d[i] == 0xFF:
        m, L = d[i + 1], struct.unpack('>H', d[i + 2:i + 4])[0]
        if m in (0xD9, 0xDA):
            break
        seg = d[i + 4:i + 2 + L]
        n += 1
        if target == 'icc' and m == 0xE2 and seg[:12] == b'ICC_PROFILE\0':
            write('%s-%d.icc' % (base, n), seg[14:])
        elif target == 'photoshop' and m == 0xED:
            write('%s-%d.irb' % (base, n), seg)
        elif target == 'xmp_iptc' and m == 0xE1 and seg[:29] == b'http://ns.adobe.com/xap/1.0/\0':
            write('%s-%d.xmp' % (base, n), bytes([2]) + seg[29:])
        elif target == 'xmp_iptc' and m == 0xED:
            k = seg.find(b'8BIM\x04\x04')
            if k >= 0:
                nl = seg[k + 6]
                at = k + 7 + (nl if nl & 1 else nl + 1)
                size = struct.unpack('>I', seg[at:at + 4])[0]
                write('%s-%d.iptc' % (base, n), bytes([3]) + seg[at + 4:at + 4 + size])
        i += 2 + L
PY
else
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
fi

echo "corpus: $(ls "$corpus" | wc -l) files; running ${seconds}s with $jobs job(s)"
# Several jobs each write a log (fuzz-N.log) where the fuzzer runs: in build-fuzz/.
cd build-fuzz
"fuzz/fuzz_$target" "${corpus#build-fuzz/}" -max_total_time="$seconds" -max_len=65536 \
  -timeout=10 -rss_limit_mb=2048 -artifact_prefix="${findings#build-fuzz/}/" -print_final_stats=1 \
  $( ((jobs > 1)) && echo "-jobs=$jobs -workers=$jobs")
