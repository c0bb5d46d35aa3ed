#include "metadata/ExifInfo.h"

#include "metadata/IptcRecord.h"
#include "metadata/IptcText.h"
#include "metadata/JpegSegments.h"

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

SegmentWrite CExifInfo::WriteIptcToJpeg(QByteArray& jpeg) const
{
    if (!HasIptc())
        return SegmentWrite::NothingToWrite;
    const QByteArray record = m_pIptc->Serialize();
    if (record.isEmpty())
        return SegmentWrite::Failed;

    // "Photoshop 3.0", one 8BIM resource 0x0404 named "OV", the record and a
    // pad byte when its length is odd.
    const std::uint32_t n = std::uint32_t(record.size());
    QByteArray data("Photoshop 3.0", 14);
    data += QByteArray("8BIM\x04\x04\x03OV\0", 10);
    data.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    data += record;
    if (n & 1)
        data.append('\0');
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
    if (!info.m_pIptc)
        return false;
    for (const CIptcRecord::DataSet& ds : info.m_pIptc->DataSets()) {
        if (!ds.isText)
            continue;
        if (ds.title.compare(u"headline", Qt::CaseInsensitive) == 0)
            headline = ds.value;
        else if (ds.title.compare(u"caption/abstract", Qt::CaseInsensitive) == 0)
            caption = ds.value;
    }
    return true;
}
