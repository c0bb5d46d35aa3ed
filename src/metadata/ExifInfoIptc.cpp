#include "metadata/ExifInfo.h"

#include "metadata/IptcRecord.h"
#include "metadata/IptcText.h"
#include "metadata/JpegSegments.h"

#include <algorithm>
#include <optional>

// The IPTC side of the metadata object: the record is read by the IPTC
// library, dumped by its English dataset titles and put back into saved JPEG
// files as a Photoshop APP13 segment.

bool CExifInfo::ParseIptc(std::span<const std::byte> record)
{
    m_pIptc = std::make_unique<CIptcRecord>(record);
    return true;
}

bool CExifInfo::HasIptc() const
{
    return m_pIptc && m_pIptc->Count() > 0;
}

bool CExifInfo::DumpIptc(QStringList& names, QStringList& values)
{
    if (!HasIptc())
        return false;
    names << QString() << QString();
    values << QStringLiteral("*** IPTC标记 ***") << QString();
    for (const CIptcRecord::DataSet& ds : m_pIptc->DataSets()) {
        if (ds.title.trimmed().isEmpty() && ds.value.trimmed().isEmpty())
            continue;
        names << ds.title;
        values << ds.value;
    }
    return true;
}

namespace {

// The run of Photoshop APP13 segments in a header: where it starts and ends
// and the resources it holds; nothing when there is none.
struct PhotoshopRun
{
    std::size_t start = 0;
    std::size_t end = 0;
    QByteArray resources;
};

std::optional<PhotoshopRun> FindPhotoshopRun(const QByteArray& jpeg)
{
    JpegSegmentWalker walker(
        {reinterpret_cast<const std::byte*>(jpeg.constData()), std::size_t(jpeg.size())});
    std::optional<PhotoshopRun> run;
    while (const auto segment = walker.Next()) {
        const bool photoshop = segment->Is(kMarkerApp13, kPhotoshopSignature);
        if (run && (!photoshop || segment->offset != run->end))
            break;
        if (!photoshop)
            continue;
        if (!run)
            run = PhotoshopRun{segment->offset, segment->offset, {}};
        const auto data = segment->After(kPhotoshopSignature);
        run->resources.append(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
        run->end = segment->offset + segment->size;
    }
    return run;
}

} // namespace

SegmentWrite CExifInfo::WriteIptcToJpeg(QByteArray& jpeg) const
{
    if (!HasIptc())
        return SegmentWrite::NothingToWrite;
    const QByteArray record = m_pIptc->Serialize();
    if (record.isEmpty())
        return SegmentWrite::Failed;

    // One 8BIM resource 0x0404 named "OV", the record and a pad byte when its
    // length is odd.
    const std::uint32_t n = std::uint32_t(record.size());
    QByteArray resource("8BIM\x04\x04\x03OV\0", 10);
    resource.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    resource += record;
    if (n & 1)
        resource.append('\0');

    // Photoshop resources kept from the source take the record in place of
    // their own, so that the file holds one.
    if (const auto run = FindPhotoshopRun(jpeg)) {
        if (const auto merged = WithIptcResource(
                std::as_bytes(std::span(run->resources.constData(), run->resources.size())),
                resource)) {
            // A block longer than one segment runs on in the next.
            constexpr qsizetype kChunk =
                qsizetype(kMaxJpegSegmentData - kPhotoshopSignature.size());
            const QByteArray signature(kPhotoshopSignature.data(),
                                       qsizetype(kPhotoshopSignature.size()));
            QByteArray segment;
            for (qsizetype at = 0; at < merged->size(); at += kChunk)
                segment += MakeJpegSegment(kMarkerApp13, signature + merged->mid(at, kChunk));
            jpeg.replace(qsizetype(run->start), qsizetype(run->end - run->start), segment);
            return SegmentWrite::Written;
        }
    }

    const QByteArray data =
        QByteArray(kPhotoshopSignature.data(), qsizetype(kPhotoshopSignature.size())) + resource;
    // A record that one segment cannot hold is left out rather than written
    // with a length field that wrapped; the saved file then lacks it, so say so.
    if (std::size_t(data.size()) > kMaxJpegSegmentData) {
        qWarning("IPTC record of %u bytes does not fit one JPEG segment: left out of the "
                 "saved file",
                 unsigned(n));
        return SegmentWrite::TooLarge;
    }
    const auto at = FindJpegInsertPoint(
        {reinterpret_cast<const std::byte*>(jpeg.constData()), std::size_t(jpeg.size())},
        m_nIptcSegment);
    if (!at || !InsertJpegSegment(jpeg, *at, 0xFFED, data))
        return SegmentWrite::Failed;
    return SegmentWrite::Written;
}

bool GetIptcHeadlineCaption(const CExifInfo& info, QString& headline, QString& caption)
{
    if (!info.Iptc())
        return false;
    for (const CIptcRecord::DataSet& ds : info.Iptc()->DataSets()) {
        if (!ds.isText)
            continue;
        if (ds.title.compare(u"headline", Qt::CaseInsensitive) == 0)
            headline = ds.value;
        else if (ds.title.compare(u"caption/abstract", Qt::CaseInsensitive) == 0)
            caption = ds.value;
    }
    return true;
}
