#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

struct _IptcData;

// A picture's IPTC-IIM record, held by the IPTC library: its datasets as read
// from the picture, shown by their English titles from the library's tag table,
// and written back in the library's serialised form.
class CIptcRecord
{
public:
    // One dataset as the dump shows it.
    struct DataSet
    {
        int record = 0;
        int dataset = 0;
        QString title;       // the library's English title ("Headline", "Caption/Abstract")
        QString value;       // see Load
        bool isText = false; // a string or numeric-string dataset
    };

    // Loads the datasets of a record's bytes: those that stand whole at its
    // start; a damaged dataset ends the record there (possibly with none).
    explicit CIptcRecord(std::span<const std::byte> bytes);
    ~CIptcRecord();

    CIptcRecord(const CIptcRecord&) = delete;
    CIptcRecord& operator=(const CIptcRecord&) = delete;

    int Count() const;
    // Every dataset in stored order. The value is the library's text of a
    // binary dataset, "%d" of a byte, short or long number, and the data as
    // 8-bit text for every other format; texts hold at most 512 bytes of data.
    // A dataset the tag table does not know is titled "record:dataset".
    std::vector<DataSet> DataSets() const;
    // The datasets serialised by the library (each 0x1C, record, number and
    // length, then the data); empty when there is no dataset or it fails.
    QByteArray Serialize() const;

private:
    _IptcData* m_data;
};
