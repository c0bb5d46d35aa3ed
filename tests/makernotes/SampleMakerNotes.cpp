/*
 * Scans the raw bytes of a picture for a TIFF block, walks its directories for the maker note and
 * the texts stored with it, and falls back to the Adobe private data when the walk gives no note.
 * FindSampleMakerNote locates the block, WalkTiff fills the shared result struct, and AsciiValue
 * reads its text fields. The fallback replaces the note and the byte order but keeps make, model
 * and date from the walk.
 */
#include "SampleMakerNotes.h"

#include "metadata/ByteReader.h"

#include <set>

namespace {

QString AsciiValue(const ByteReader& tiff, std::size_t entry)
{
    const std::uint32_t count = tiff.U32(entry + 4).value_or(0);
    // Up to 4 bytes sit in the entry's own value field; a count of 5 or more turns that field into
    // an offset from the TIFF header.
    const ByteReader value =
        count <= 4 ? tiff.Sub(entry + 8, 4) : tiff.Sub(tiff.U32(entry + 8).value_or(0), count);
    QByteArray text(reinterpret_cast<const char*>(value.Data()), qsizetype(value.Size()));
    return QString::fromLatin1(text.left(text.indexOf('\0'))).trimmed();
}

// Walks IFD0 (and its chain) and the EXIF directory of a TIFF block.
bool WalkTiff(const ByteReader& block, SampleMakerNote& out, bool takeNote)
{
    ByteReader tiff = block;
    const auto order = tiff.U16BE(0);
    if (order != kByteOrderIntel && order != kByteOrderMotorola)
        return false;
    tiff.SetOrder(*order);
    const auto magic = tiff.U16(2);
    if (magic != 42 && magic != 0x55 && magic != 0x4F52)
        return false;
    out.byteOrder = *order;
    std::set<std::uint32_t> seen;
    std::vector<std::uint32_t> pending{tiff.U32(4).value_or(0)};
    while (!pending.empty()) {
        const std::uint32_t dir = pending.back();
        pending.pop_back();
        // Offset 0 means no directory, and a repeated offset is dropped so that directories
        // pointing at each other cannot loop forever.
        if (dir == 0 || !seen.insert(dir).second)
            continue;
        const unsigned count = tiff.U16(dir).value_or(0);
        for (unsigned i = 0; i < count; ++i) {
            const std::size_t at = dir + 2 + 12 * std::size_t(i);
            const auto tag = tiff.U16(at);
            if (!tag)
                break;
            if (*tag == 0x10F && out.make.isEmpty())
                out.make = AsciiValue(tiff, at);
            else if (*tag == 0x110 && out.model.isEmpty())
                out.model = AsciiValue(tiff, at);
            else if (*tag == 0x9003)
                out.dateTaken = AsciiValue(tiff, at);
            else if (*tag == 0x8769)
                pending.push_back(tiff.U32(at + 8).value_or(0));
            else if (*tag == 0x927C && takeNote) {
                const ByteReader note =
                    tiff.Sub(tiff.U32(at + 8).value_or(0), tiff.U32(at + 4).value_or(0));
                out.note =
                    QByteArray(reinterpret_cast<const char*>(note.Data()), qsizetype(note.Size()));
            }
        }
        // IFD0's link to the next directory is followed only when IFD0 queued nothing; once a
        // second directory is seen, no further link is taken.
        if (pending.empty() && seen.size() == 1)
            pending.push_back(tiff.U32(dir + 2 + 12 * std::size_t(count)).value_or(0));
    }
    return true;
}

} // namespace

bool FindSampleMakerNote(const QByteArray& file, SampleMakerNote& out)
{
    out = SampleMakerNote();
    const ByteReader bytes(file.constData(), std::size_t(file.size()));
    qsizetype tiffAt = -1;
    if (const qsizetype exif = file.indexOf(QByteArray("Exif\0\0", 6)); exif >= 0)
        tiffAt = exif + 6;
    else if (file.startsWith(QByteArray("\0MRM", 4)))
        tiffAt = file.indexOf(QByteArray("MM\0*", 4));
    else
        tiffAt = 0;
    if (tiffAt < 0 || !WalkTiff(bytes.Sub(std::size_t(tiffAt)), out, true))
        return false;

    // A DNG keeps the original maker note in its private data: "Adobe", "MakN",
    // a length, the original byte order and offset, then the note.
    const qsizetype makn = file.indexOf(QByteArray("Adobe\0MakN", 10));
    if (out.note.isEmpty() && makn >= 0) {
        const ByteReader block = bytes.Sub(std::size_t(makn) + 10);
        const std::uint32_t length = block.U32BE(0).value_or(0);
        out.byteOrder = block.U16BE(4).value_or(0);
        // The length counts the 2 order bytes and 4 offset bytes too: 106 means a 100-byte note,
        // starting after 4 + 2 + 4 = 10 bytes. A length under 6 gives an empty note.
        const ByteReader note = block.Sub(10, length >= 6 ? length - 6 : 0);
        out.note = QByteArray(reinterpret_cast<const char*>(note.Data()), qsizetype(note.Size()));
    }
    return !out.note.isEmpty();
}
