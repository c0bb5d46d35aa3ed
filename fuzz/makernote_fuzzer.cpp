// Feeds arbitrary bytes to the maker-note entry under every maker: the first
// byte chooses the Make and Model texts (and so the maker code and its
// probing), the second the byte order and whether a date taken is known (for
// the Minolta settings search); the rest is the note, copied to a buffer of
// exactly its size so that a read past its end is caught.
//
// Run: cmake --preset fuzz && cmake --build build-fuzz --target fuzz_makernote,
// then build-fuzz/fuzz/fuzz_makernote <corpus>; seeds are maker notes taken
// from pictures, prefixed with the two choice bytes (index 2 is Canon, 1 Nikon,
// 6 Olympus, and so on through the list below).

#include "makernotes/MakerNoteSink.h"
#include "makernotes/MakerNoteWalker.h"
#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    static const char* const kMakes[] = {
        "",
        "nikon corporation",
        "canon",
        "fujifilm",
        "sony",
        "konica minolta",
        "olympus",
        "seiko epson",
        "pentax",
        "asahi",
        "sigma",
        "panasonic",
        "casio",
        "jvc",
        "eastman kodak",
    };
    // "d1" is the D1 family as the RAW decoder names it (without the make).
    static const char* const kModels[] = {
        "", "nikon d1x", "nikon d50", "eos 5d", "e-10", "sx151", "dimage a2", "d1",
    };
    constexpr std::size_t kMakeCount = std::size(kMakes);
    static const bool initialised = (InitMetadataDictionaries(), true);
    (void)initialised;

    CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
    info.SetMakeAndModel(QString::fromLatin1(kMakes[data[0] % kMakeCount]),
                         QString::fromLatin1(kModels[(data[0] / kMakeCount) % std::size(kModels)]));
    MakerNoteSink(info).SetByteOrder((data[1] & 1) ? kByteOrderMotorola : kByteOrderIntel);
    if (data[1] & 2)
        RecordTagText(&info, GROUP_STANDARD, 0x9003, QStringLiteral("2002:06:01 12:37:27"));
    info.DetectMaker();

    const std::vector<std::uint8_t> note(data + 2, data + size);
    MakerNoteSink sink(info);
    ParseMakerNote(sink, ByteReader(note.data(), note.size(), info.ByteOrder()));
    return 0;
}
