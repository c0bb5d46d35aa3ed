/*
 * Answers questions about file extensions from three fixed lists, each built on its first use and
 * then shared by reference. The extension tests all go through one linear, caseless search that
 * expects no dot. The picture and RAW lists have no entry in common, and BelongsWithPicture relies
 * on that. IsRawFileName instead matches the end of a whole name against the RAW list.
 */
#include "base/Extensions.h"

namespace {

bool InList(const QStringList& list, QStringView ext)
{
    for (const QString& entry : list) {
        if (ext.compare(entry, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

const QStringList& PictureExtensions()
{
    static const QStringList list = {
        QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("jpe"),
        QStringLiteral("jfif"), QStringLiteral("bmp"),  QStringLiteral("dib"),
        QStringLiteral("rle"),  QStringLiteral("tif"),  QStringLiteral("tiff"),
        QStringLiteral("gif"),  QStringLiteral("wmf"),  QStringLiteral("png"),
    };
    return list;
}

const QStringList& RawExtensions()
{
    static const QStringList list = {
        QStringLiteral("nef"), QStringLiteral("cr2"), QStringLiteral("crw"), QStringLiteral("raw"),
        QStringLiteral("arw"), QStringLiteral("mrw"), QStringLiteral("raf"), QStringLiteral("dcr"),
        QStringLiteral("kdc"), QStringLiteral("orf"), QStringLiteral("erf"), QStringLiteral("3fr"),
        QStringLiteral("dng"), QStringLiteral("pef"), QStringLiteral("sr2"), QStringLiteral("mef"),
        QStringLiteral("rw2"), QStringLiteral("mos"), QStringLiteral("nrw"),
    };
    return list;
}

const QStringList& FontExtensions()
{
    static const QStringList list = {QStringLiteral("ttf"), QStringLiteral("ttc")};
    return list;
}

bool IsPictureExtension(QStringView ext)
{
    return InList(PictureExtensions(), ext);
}

bool IsRawExtension(QStringView ext)
{
    return InList(RawExtensions(), ext);
}

bool IsFontExtension(QStringView ext)
{
    return InList(FontExtensions(), ext);
}

bool BelongsWithPicture(QStringView pictureExt, QStringView other)
{
    // Camera RAW extensions are not in the picture list: a RAW file is no stranger.
    if (pictureExt.compare(other, Qt::CaseInsensitive) == 0 || !IsPictureExtension(other))
        return true;
    // Here other is a picture extension that differs from pictureExt, so only a RAW pictureExt
    // still makes a pair: "nef" with "jpg" gives true, "jpg" with "png" false. Spellings count as
    // different kinds, so "jpg" with "jpeg" is false too.
    return IsRawExtension(pictureExt);
}

bool IsRawFileName(QStringView name)
{
    for (const QString& ext : RawExtensions()) {
        if (!name.endsWith(ext, Qt::CaseInsensitive))
            continue;
        const qsizetype start = name.size() - ext.size();
        // Testing start == 0 first keeps the index in range for a bare "nef". In "a.draw" the
        // match "raw" starts at 3 and follows 'd', so the search goes on.
        if (start == 0 || name[start - 1] == QLatin1Char('.'))
            return true;
    }
    return false;
}
