/*
 * Hands a finished walk's capture over to the picture's camera information: byte arrays are
 * exchanged for null ones and lists are moved, so the capture keeps only its two numbers.
 */
#include "metadata/RawInfo.h"

#include <utility>

void CRawInfo::TakeCapture(RawMetadataCapture& capture)
{
    m_fFNumber = capture.m_fFNumber;
    m_fExposureTime = capture.m_fExposureTime;
    m_pMakerNote = std::exchange(capture.m_pMakerNote, QByteArray());
    m_pExifTags = std::move(capture.m_pExifTags);
    m_pGpsTags = std::move(capture.m_pGpsTags);
    m_pTextPairs = std::move(capture.m_pTextPairs);
    m_pIcc = std::exchange(capture.m_pIcc, QByteArray());
    m_pXmp = std::exchange(capture.m_pXmp, QByteArray());
    m_pIptc = std::exchange(capture.m_pIptc, QByteArray());
}
