#include "makernotes/MetadataDictionaries.h"

#include "makernotes/LensMaps.h"
#include "makernotes/MakerNoteDecoders.h"
#include "makernotes/MakerNoteSink.h"
#include "makernotes/MakerNoteWalker.h"
#include "metadata/ExifInfo.h"
#include "metadata/MakerNoteHooks.h"
#include "metadata/XmpDictionaries.h"

#include <mutex>

namespace {

// What the maker-note members of CExifInfo hand over to: each builds the
// object's sink and calls the walker or decoder of the same name.
constexpr MakerNoteHooks kMakerNoteHooks = {
    [](CExifInfo& info, const ByteReader& note) {
        MakerNoteSink sink(info);
        return ParseMakerNote(sink, note);
    },
    [](CExifInfo& info, const ByteReader& base, std::size_t& position,
       MakerNoteWalkContext& context) {
        MakerNoteSink sink(info);
        return FindMakerNoteBase(sink, base, position, context);
    },
    [](CExifInfo& info, const ByteReader& base, std::size_t headerLength,
       MakerNoteWalkContext& context) {
        MakerNoteSink sink(info);
        return FindMakerNoteBaseAnyOrder(sink, base, headerLength, context);
    },
    [](CExifInfo& info, const ByteReader& base, unsigned tag, std::span<const std::byte> probe,
       unsigned entryCount, std::size_t& position, std::uint32_t* outCorrection,
       std::uint32_t baseAdjust, const MakerNoteWalkContext& context) {
        MakerNoteSink sink(info);
        return RepairSubIfdOffset(sink, base, tag, probe, entryCount, position, outCorrection,
                                  baseAdjust, context);
    },
    [](CExifInfo& info, std::uint32_t makerCode, const ByteReader& base, std::size_t& position,
       unsigned entryCount, std::uint32_t correction, MakerNoteWalkContext& context) {
        MakerNoteSink sink(info);
        return DecodeMakerNoteIfd(sink, makerCode, base, position, entryCount, correction, context);
    },
    ReadIfdEntry,
    [](CExifInfo& info, std::uint32_t makerCode, MakerNoteEntry& entry) {
        MakerNoteSink sink(info);
        return DecodeMakerNoteEntry(makerCode, entry, sink);
    },
    [](CExifInfo& info) {
        MakerNoteSink sink(info);
        return ResolveCanonLens(sink);
    },
    [](CExifInfo& info, const ByteReader& value, unsigned tag) {
        MakerNoteSink sink(info);
        return DecodeCanonRawTag(value, tag, sink);
    },
    [](CExifInfo& info) {
        MakerNoteSink sink(info);
        RecordFujiLensText(sink);
    },
    [](CExifInfo& info, unsigned entryCount, const ByteReader& base, std::size_t& position,
       std::string_view cameraText) {
        MakerNoteSink sink(info);
        return LocateOlympusMakerNoteIfd(sink, entryCount, base, position, cameraText);
    },
    [](CExifInfo& info, const ByteReader& base, unsigned entryCount, std::size_t position,
       std::uint32_t correction) {
        MakerNoteSink sink(info);
        return ReadOlympusIfdEntries(sink, base, entryCount, position, correction);
    },
    [](CExifInfo& info, std::span<const std::byte> block) {
        MakerNoteSink sink(info);
        return DecodePentaxPrivateData(block, sink);
    },
    [](CExifInfo& info, const ByteReader& note) {
        MakerNoteSink sink(info);
        return DecodeJvcTextNote(note, sink);
    },
};

void BuildTables()
{
    InitNikonLensTable();
    InitCanonLensTable();
    InitMinoltaLensTable();
    InitOlympusLensTables();
    InitXmpDictionaries();
    InitPentaxLensTable();
    InitMetadataReaders();
}

} // namespace

void InitMetadataReaders()
{
    static std::once_flag once;
    std::call_once(once, [] { InstallMakerNoteHooks(&kMakerNoteHooks); });
}

void InitMetadataDictionaries()
{
    static std::once_flag once;
    std::call_once(once, BuildTables);
}
