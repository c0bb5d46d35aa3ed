#include "metadata/IptcRecord.h"

#include "metadata/ValueTexts.h"

#include <libiptcdata/iptc-data.h>
#include <libiptcdata/iptc-dataset.h>
#include <libiptcdata/iptc-tag.h>

namespace {

// The most of a dataset that is shown, in bytes.
constexpr std::size_t kMaxShownBytes = 512;

// At most kMaxShownBytes of the data, cut back so that no UTF-8 sequence is
// split by the cut.
std::span<const std::byte> ShownBytes(const IptcDataSet* ds)
{
    std::size_t n = ds->size;
    if (n > kMaxShownBytes) {
        n = kMaxShownBytes;
        while (n > 0 && (ds->data[n] & 0xC0) == 0x80)
            --n;
    }
    return {reinterpret_cast<const std::byte*>(ds->data), n};
}

} // namespace

CIptcRecord::CIptcRecord(std::span<const std::byte> bytes) : m_data(iptc_data_new())
{
    if (m_data && !bytes.empty())
        iptc_data_load(m_data, reinterpret_cast<const unsigned char*>(bytes.data()),
                       unsigned(bytes.size()));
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
    for (unsigned i = 0; m_data && i < m_data->count; ++i) {
        IptcDataSet* ds = m_data->datasets[i];
        DataSet row;
        row.record = int(ds->record);
        row.dataset = int(ds->tag);
        // The table's own title, never a translation of it.
        const IptcTagInfo* info = iptc_tag_get_info(ds->record, ds->tag);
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
