/*
 * Holds what a metadata walk collects. After Release, or once the lists are moved out, the tag
 * lists are null and nothing may be appended to them any more.
 */
#include "metadata/RawMetadataCapture.h"

RawMetadataCapture::RawMetadataCapture()
    : m_pExifTags(std::make_unique<RawTagList>()), m_pGpsTags(std::make_unique<RawTagList>())
{}

void RawMetadataCapture::AppendTextPair(QString name, QString value)
{
    if (!m_pTextPairs)
        m_pTextPairs = std::make_unique<RawTextPairs>();
    m_pTextPairs->emplace_back(std::move(name), std::move(value));
}

void RawMetadataCapture::Release()
{
    m_pExifTags.reset();
    m_pGpsTags.reset();
    m_pTextPairs.reset();
    m_pMakerNote = QByteArray();
    m_pIcc = QByteArray();
    m_pXmp = QByteArray();
    m_pIptc = QByteArray();
}
