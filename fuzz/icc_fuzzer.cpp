// Feeds arbitrary bytes to the ICC profile decoder as a whole profile, and
// dumps what it recorded.

#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool initialised = (InitMetadataDictionaries(), true);
    (void)initialised;
    CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
    info.DecodeIccProfile(std::as_bytes(std::span(data, size)));
    QStringList names, values;
    info.GetFullDump(names, values);
    info.GetBriefList(names, values);
    return 0;
}
