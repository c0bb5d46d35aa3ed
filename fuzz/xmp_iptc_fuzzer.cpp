// Feeds arbitrary bytes to the XMP and IPTC hand-over: the first byte chooses
// the reader (even: XMP packet, odd: IPTC record) and the segment count, the
// rest is the block. What was read is dumped and put back into a small JPEG
// file.

#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"
#include "metadata/IptcText.h"

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool initialised = (InitMetadataDictionaries(), true);
    (void)initialised;
    if (size < 1)
        return 0;
    const auto block = std::as_bytes(std::span(data + 1, size - 1));
    CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
    if (data[0] & 1) {
        info.ParseIptc(block);
        info.SetIptcSegment(data[0] >> 1);
    } else {
        info.LoadXmp(block);
        info.SetXmpSegment(data[0] >> 1);
    }
    QStringList names, values;
    info.GetFullDump(names, values);
    info.GetBriefList(names, values);
    QString headline, caption, summary;
    GetIptcHeadlineCaption(info, headline, caption);
    info.GetShootingSummary(summary);

    // SOI, a JFIF APP0, a DQT, SOS and EOI: a header to put the block into.
    static const char kHeader[] = "\xFF\xD8\xFF\xE0\x00\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0"
                                  "\xFF\xDB\x00\x04\x01\x02\xFF\xDA\x00\x02\x12\x34\xFF\xD9";
    static const QByteArray kJpeg(kHeader, sizeof kHeader - 1);
    QByteArray jpeg = kJpeg;
    info.WriteXmpToJpeg(jpeg);
    info.WriteIptcToJpeg(jpeg);
    return 0;
}
