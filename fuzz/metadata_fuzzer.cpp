// Feeds arbitrary bytes to the metadata readers: the property-item reader and
// the loader with its maker-note, block and dump steps, the JPEG and TIFF
// walks, and the maker-note entry under every maker code (the first byte
// chooses the code and the byte order, the rest is the note).

#include "makernotes/MakerNoteSink.h"
#include "makernotes/MakerNoteWalker.h"
#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"
#include "metadata/PropertyItems.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool initialised = (InitMetadataDictionaries(), true);
    (void)initialised;
    const auto bytes = std::as_bytes(std::span(data, size));

    {
        CPropertyItems image;
        image.Load(bytes);
        CExifInfo info(&image, nullptr);
        QStringList names, values;
        info.GetFullDump(names, values);
        info.GetBriefList(names, values);
        QString summary;
        info.GetShootingSummary(summary);
    }
    {
        CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
        const ByteReader reader(bytes);
        info.ParseJpegMarkers(reader);
        info.ParseTiffFile(reader);
    }
    if (size > 1) {
        CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
        MakerNoteSink note(info);
        note.SetMakerCode(std::uint32_t(data[0] % 12) << 28);
        note.SetByteOrder((data[0] & 0x80) ? kByteOrderMotorola : kByteOrderIntel);
        ParseMakerNote(note, ByteReader(data + 1, size - 1, info.ByteOrder()));
        QStringList names, values;
        bool open = false;
        info.DumpMakerNote(names, values, info.MakerCode(), &open, QStringLiteral("maker"));
    }
    return 0;
}
