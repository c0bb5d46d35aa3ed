#include "metadata/IptcRecord.h"

#include "metadata/ByteReader.h"
#include "metadata/ValueTexts.h"

#include <libiptcdata/iptc-data.h>
#include <libiptcdata/iptc-dataset.h>
#include <libiptcdata/iptc-tag.h>

#include <cstring>
#include <span>

namespace {

// The most of a dataset that is shown, in bytes.
constexpr std::size_t kMaxShownBytes = 512;

// At most kMaxShownBytes of the data, cut back so that no UTF-8 sequence is
// split by the cut.
std::span<const std::byte> ShownBytes(const IptcDataSet* ds)
{
    const auto data = std::as_bytes(std::span(ds->data, ds->data ? ds->size : 0));
    std::size_t n = data.size();
    if (n > kMaxShownBytes) {
        n = kMaxShownBytes;
        while (n > 0 && (std::to_integer<unsigned>(data[n]) & 0xC0) == 0x80)
            --n;
    }
    return data.first(n);
}

// The datasets from the start of the bytes that are whole: 0x1C, record,
// number, a 2-byte length (or, with its top bit set, the count of 1 to 4
// length bytes that follow), then that many data bytes. The library reads a
// longer length field, or a length past the end of the bytes, beyond its
// buffer, so it is given only these.
std::span<const std::byte> WholeDataSets(std::span<const std::byte> bytes)
{
    const ByteReader r(bytes, kByteOrderMotorola);
    std::size_t pos = 0;
    for (;;) {
        const auto marker = r.U8(pos);
        const auto length = r.U16BE(pos + 3);
        if (!marker || *marker != 0x1C || !length)
            break;
        std::size_t at = pos + 5;
        std::uint64_t size = *length;
        if (*length & 0x8000) {
            const unsigned lengthBytes = *length & 0x7FFF;
            if (lengthBytes < 1 || lengthBytes > 4 || !r.Has(at, lengthBytes))
                break;
            size = 0;
            for (unsigned i = 0; i < lengthBytes; ++i)
                size = (size << 8) | *r.U8(at + i);
            at += lengthBytes;
        }
        if (!r.Has(at, size))
            break;
        pos = at + std::size_t(size);
    }
    return bytes.first(pos);
}

} // namespace

CIptcRecord::CIptcRecord(std::span<const std::byte> bytes) : m_data(iptc_data_new())
{
    const std::span<const std::byte> whole = WholeDataSets(bytes);
    if (m_data && !whole.empty())
        iptc_data_load(m_data, reinterpret_cast<const unsigned char*>(whole.data()),
                       unsigned(whole.size()));
}

CIptcRecord::~CIptcRecord()
{
    if (m_data)
        iptc_data_unref(m_data);
}

int CIptcRecord::Count() const
{
    return m_data ? int(m_data->count) : 0;
}

std::vector<CIptcRecord::DataSet> CIptcRecord::DataSets() const
{
    std::vector<DataSet> rows;
    const std::span<IptcDataSet*> sets =
        m_data ? std::span(m_data->datasets, m_data->count) : std::span<IptcDataSet*>();
    for (IptcDataSet* ds : sets) {
        DataSet row;
        // The library keeps the record and dataset numbers of the bytes in
        // enumeration fields whatever their value: they are read as numbers.
        unsigned record = 0;
        unsigned tag = 0;
        static_assert(sizeof ds->record == sizeof record && sizeof ds->tag == sizeof tag);
        std::memcpy(&record, &ds->record, sizeof record);
        std::memcpy(&tag, &ds->tag, sizeof tag);
        row.record = int(record);
        row.dataset = int(tag);
        // The table's own title, never a translation of it. Record numbers
        // above 15 lie outside the library's enumeration and have none.
        const IptcTagInfo* info = record <= 15 && tag <= 255
                                      ? iptc_tag_get_info(IptcRecord(record), IptcTag(tag))
                                      : nullptr;
        row.title = info && info->title ? QString::fromUtf8(info->title)
                                        : QStringLiteral("%1:%2").arg(row.record).arg(row.dataset);
        switch (iptc_dataset_get_format(ds)) {
        case IPTC_FORMAT_BINARY: {
            char text[kMaxShownBytes + 1] = {};
            if (iptc_dataset_get_as_str(ds, text, sizeof text))
                row.value = QString::fromLatin1(text);
            break;
        }
        case IPTC_FORMAT_BYTE:
        case IPTC_FORMAT_SHORT:
        case IPTC_FORMAT_LONG:
            row.value = QString::number(int(iptc_dataset_get_value(ds)));
            break;
        case IPTC_FORMAT_STRING:
        case IPTC_FORMAT_NUMERIC_STRING:
            row.isText = true;
            row.value = DecodeCameraText(ShownBytes(ds));
            break;
        default:
            row.value = DecodeCameraText(ShownBytes(ds));
            break;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

QByteArray CIptcRecord::Serialize() const
{
    if (Count() == 0)
        return {};
    unsigned char* buffer = nullptr;
    unsigned int size = 0;
    if (iptc_data_save(m_data, &buffer, &size) < 0 || !buffer)
        return {};
    QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
    iptc_data_free_buf(m_data, buffer);
    return bytes;
}
