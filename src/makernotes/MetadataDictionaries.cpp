/*
 * Connects the metadata readers to the maker-note decoders and builds the lookup tables, each once
 * per process. InitMetadataDictionaries does both, while InitMetadataReaders only registers the
 * reader and can be called alone, before or after.
 */
#include "makernotes/MetadataDictionaries.h"

#include "makernotes/LensTables.h"
#include "makernotes/MakerNoteDecoders.h"
#include "makernotes/MakerNoteSink.h"
#include "makernotes/MakerNoteWalker.h"
#include "metadata/ExifInfo.h"
#include "metadata/MakerNoteReader.h"
#include "metadata/XmpDictionaries.h"

#include <mutex>

namespace {

// The maker-note layer as the metadata readers meet it: each entry builds the
// object's sink and hands over to the walker or decoder of the same name.
class MakerNoteDecoding final : public MakerNoteReader
{
public:
    bool ParseMakerNote(CExifInfo& info, const ByteReader& note) const override
    {
        MakerNoteSink sink(info);
        // The leading :: picks the free function; without it the name would find this member,
        // which takes other arguments.
        return ::ParseMakerNote(sink, note);
    }
    bool DecodeCanonRawTag(CExifInfo& info, const ByteReader& value, unsigned tag) const override
    {
        MakerNoteSink sink(info);
        return ::DecodeCanonRawTag(value, tag, sink);
    }
    unsigned DecodePentaxPrivateData(CExifInfo& info,
                                     std::span<const std::byte> block) const override
    {
        MakerNoteSink sink(info);
        return ::DecodePentaxPrivateData(block, sink);
    }
};

constexpr MakerNoteDecoding kMakerNoteDecoding;

void BuildTables()
{
    InitNikonLensTable();
    InitCanonLensTable();
    InitMinoltaLensTable();
    InitOlympusLensTables();
    InitXmpDictionaries();
    InitPentaxLensTable();
    // Runs inside the call_once of InitMetadataDictionaries and enters a second one. The two flags
    // must stay separate, since a nested call on the same flag would deadlock.
    InitMetadataReaders();
}

} // namespace

void InitMetadataReaders()
{
    static std::once_flag once;
    std::call_once(once, [] { RegisterMakerNoteReader(kMakerNoteDecoding); });
}

void InitMetadataDictionaries()
{
    static std::once_flag once;
    std::call_once(once, BuildTables);
}
