// Feeds arbitrary bytes to the Photoshop image-resource walker (which hands
// an IPTC resource on to the IPTC reader), then dumps the result.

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
    info.WalkImageResources(std::as_bytes(std::span(data, size)));
    QStringList names, values;
    info.GetFullDump(names, values);
    return 0;
}
