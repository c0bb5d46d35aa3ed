#pragma once

#include "metadata/RawMetadataCapture.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <ctime>
#include <memory>

// The camera information a RAW decode leaves for the metadata object: the
// decoder's camera values and, moved out of the walk's capture, the tag
// records and metadata copies. The first metadata object built from the
// picture reads and releases the records and copies.
class CRawInfo
{
public:
    CRawInfo() = default;
    CRawInfo(const CRawInfo&) = delete;
    CRawInfo& operator=(const CRawInfo&) = delete;
    CRawInfo(CRawInfo&&) = default;
    CRawInfo& operator=(CRawInfo&&) = default;

    // Moves the records, text pairs and copies out of a capture; the capture
    // then holds none of them.
    void TakeCapture(RawMetadataCapture& capture);
    void FreeExifTags() { m_pExifTags.reset(); }
    void FreeGpsTags() { m_pGpsTags.reset(); }

    QString m_strPath;
    std::uint16_t m_wByteOrder = 0; // "II" or "MM" when identification ended
    std::time_t m_tTimestamp = 0;   // shooting time, seconds since 1970; 0 none
    QString m_pszDescription;
    QString m_pszMake;
    QString m_pszModel;
    QString m_pszArtist;
    std::uint32_t m_nThumbWidth = 0;
    std::uint32_t m_nThumbHeight = 0;
    std::uint32_t m_nRawWidth = 0;
    std::uint32_t m_nRawHeight = 0;
    float m_fIsoSpeed = 0;
    float m_fShutter = 0;
    float m_fAperture = 0;
    float m_fFocalLength = 0;
    float m_fFNumber = 0;
    float m_fExposureTime = 0;
    QByteArray m_pMakerNote;
    std::unique_ptr<RawTagList> m_pExifTags;
    std::unique_ptr<RawTagList> m_pGpsTags;
    std::unique_ptr<RawTextPairs> m_pTextPairs;
    QByteArray m_pIcc;
    QByteArray m_pXmp;
    QByteArray m_pIptc;
};
