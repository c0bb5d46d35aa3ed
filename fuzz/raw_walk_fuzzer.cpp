// Feeds arbitrary bytes to the RAW metadata walk, hands what it captured over
// as a decode does, and reads it into a metadata object with its dumps: the
// records of every container kind, the Panasonic, Pentax and CanonRaw record
// paths (chosen by the make the bytes name) and the copies' readers.

#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"
#include "metadata/RawMetadataWalk.h"
#include "metadata/xImageRAW.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool initialised = (InitMetadataDictionaries(), true);
    (void)initialised;

    RawMetadataCapture capture;
    RawMetadataWalk walk(std::as_bytes(std::span(data, size)), capture);
    walk.Run();

    CxImageRAW raw;
    CRawInfo& info = raw.Info();
    info.m_wByteOrder = walk.ByteOrder();
    info.m_tTimestamp = walk.Timestamp();
    info.m_pszMake = QString::fromLatin1(walk.Make());
    info.m_pszModel = QString::fromLatin1(walk.Model());
    info.m_fIsoSpeed = walk.IsoSpeed();
    info.m_fShutter = walk.Shutter();
    info.m_fAperture = walk.Aperture();
    info.m_fFocalLength = walk.FocalLength();
    info.TakeCapture(capture);

    CExifInfo exif(QStringLiteral("fuzz.nef"), nullptr, &raw);
    QStringList names, values;
    exif.GetFullDump(names, values);
    exif.GetBriefList(names, values);
    QString summary;
    exif.GetShootingSummary(summary);
    return 0;
}
