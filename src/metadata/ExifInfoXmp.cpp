#include "metadata/ExifInfo.h"

#include "metadata/JpegSegments.h"
#include "metadata/ValueTexts.h"
#include "metadata/XmpDictionaries.h"
#include "metadata/XmpMeta.h"

// The XMP side of the metadata object: the packet is kept as it came, for the
// save path, and parsed; the properties the summary needs go to the summary
// group, and the dump lists every property.

namespace {

// The schema row's arrow pads the prefix to this width.
const QString kSchemaArrow = QStringLiteral("                -->");

} // namespace

bool CExifInfo::LoadXmp(std::span<const std::byte> packet)
{
    m_pXmpMeta.reset();
    m_pXmpPacket =
        QByteArray(reinterpret_cast<const char*>(packet.data()), qsizetype(packet.size()));
    return ParseXmp();
}

void CExifInfo::KeepXmp(std::span<const std::byte> packet)
{
    if (XmpMayHoldSummary(packet)) {
        LoadXmp(packet);
        return;
    }
    m_pXmpMeta.reset();
    m_pXmpPacket =
        QByteArray(reinterpret_cast<const char*>(packet.data()), qsizetype(packet.size()));
    m_bXmpPending = !m_pXmpPacket.isEmpty();
}

void CExifInfo::ParsePendingXmp() const
{
    if (!m_bXmpPending)
        return;
    m_bXmpPending = false;
    m_pXmpMeta = CXmpMeta::Parse({reinterpret_cast<const std::byte*>(m_pXmpPacket.constData()),
                                  std::size_t(m_pXmpPacket.size())});
    // A packet the toolkit rejects is not written back either.
    if (!m_pXmpMeta)
        m_pXmpPacket.clear();
}

bool CExifInfo::ParseXmp()
{
    m_bXmpPending = false;
    m_pXmpMeta = CXmpMeta::Parse({reinterpret_cast<const std::byte*>(m_pXmpPacket.constData()),
                                  std::size_t(m_pXmpPacket.size())});
    if (!m_pXmpMeta) {
        // A packet the toolkit rejects is not written back either.
        m_pXmpPacket.clear();
        return false;
    }
    m_pXmpMeta->Walk([this](const XmpNode& node) {
        // Structures and arrays carry no value of their own; the first item
        // of an array stands for the array ("exif:ISOSpeedRatings[1]").
        if (node.kind != XmpNode::Simple)
            return;
        QString path = node.key.toLower();
        auto key = XmpSummaryKey(path);
        if (!key && path.endsWith(u"[1]")) {
            path.chop(3);
            key = XmpSummaryKey(path);
        }
        if (key)
            RecordTagText(this, GROUP_XMPSUMMARY, *key, node.value);
    });
    return true;
}

bool CExifInfo::HasXmp() const
{
    ParsePendingXmp();
    return m_pXmpMeta && !m_pXmpPacket.isEmpty();
}

bool CExifInfo::DumpXmp(QStringList& names, QStringList& values)
{
    ParsePendingXmp();
    if (!m_pXmpMeta)
        return false;
    names << QString();
    values << QStringLiteral("*** XMP标记 ***");
    m_pXmpMeta->Walk([&names, &values](const XmpNode& node) {
        if (node.kind == XmpNode::Schema) {
            QString prefix = node.key;
            if (prefix.endsWith(u':'))
                prefix.chop(1);
            names << QString()
                  << prefix.toUpper() +
                         kSchemaArrow.mid(qMin(node.key.size(), kSchemaArrow.size()));
            values << QString() << node.value;
            return;
        }
        QString value = node.value;
        if (!value.isEmpty()) {
            if (const auto kind = XmpValueKind(node.key.toLower())) {
                QString words;
                if (!FormatXmpEnumValue(words, *kind, value).isEmpty())
                    value = words;
            }
        }
        names << XmpRowName(node.key);
        values << value;
    });
    return true;
}

SegmentWrite CExifInfo::WriteXmpToJpeg(QByteArray& jpeg) const
{
    if (!HasXmp())
        return SegmentWrite::NothingToWrite;
    QByteArray data(kXmpApp1Signature, qsizetype(kXmpApp1SignatureLength));
    data += m_pXmpPacket;
    // A packet that one segment cannot hold is left out rather than written
    // with a length field that wrapped; the saved file then lacks it, so say so.
    if (std::size_t(data.size()) > kMaxJpegSegmentData) {
        qWarning("XMP packet of %lld bytes does not fit one JPEG segment: left out of the "
                 "saved file",
                 static_cast<long long>(m_pXmpPacket.size()));
        return SegmentWrite::TooLarge;
    }
    const auto at = FindJpegInsertPoint(
        {reinterpret_cast<const std::byte*>(jpeg.constData()), std::size_t(jpeg.size())},
        m_nXmpSegment);
    if (!at || !InsertJpegSegment(jpeg, *at, 0xFFE1, data))
        return SegmentWrite::Failed;
    return SegmentWrite::Written;
}
