#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// The field type that marks a CIFF record of a Canon CRW file.
constexpr std::uint16_t RAW_TYPE_CIFF = 0x1234;

// One captured directory entry or CIFF record of a camera RAW file.
struct RawTagRecord
{
    std::uint16_t wTag = 0;    // the entry's tag; for CIFF the whole record type word
    std::uint16_t wType = 0;   // the TIFF field type as stored; RAW_TYPE_CIFF for CIFF
    std::uint32_t dwCount = 0; // values (bytes for CIFF) actually held in pData
    QByteArray pData;          // the value bytes as in the file, in its byte order
};

using RawTagList = std::vector<RawTagRecord>;
using RawTextPair = std::pair<QString, QString>;
using RawTextPairs = std::vector<RawTextPair>;

// What the RAW metadata walk captures of a file: the records of its directories
// in walk order, the GPS records, the text pairs of Leaf MOS blocks and copies
// of its maker note, ICC profile, XMP packet and IPTC record. The record lists
// exist (empty) from the start; the text pairs only once the first is added.
// A null list or copy means none, or handed over.
struct RawMetadataCapture
{
    RawMetadataCapture();

    void AppendExif(RawTagRecord record) { m_pExifTags->push_back(std::move(record)); }
    void AppendGps(RawTagRecord record) { m_pGpsTags->push_back(std::move(record)); }
    void AppendTextPair(QString name, QString value);
    // Releases everything still held.
    void Release();

    std::unique_ptr<RawTagList> m_pExifTags;
    std::unique_ptr<RawTagList> m_pGpsTags;
    std::unique_ptr<RawTextPairs> m_pTextPairs;
    // The sizes of the copies are their byte arrays' sizes; a null array is no copy.
    QByteArray m_pMakerNote;
    QByteArray m_pIcc;
    QByteArray m_pXmp;
    QByteArray m_pIptc;
    float m_fExposureTime = 0; // EXIF ExposureTime (33434)
    float m_fFNumber = 0;      // EXIF FNumber (33437)
};
