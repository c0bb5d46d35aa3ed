// The write-back round trip of TIFF and PNG files. The input, if it starts as
// one of them, is saved as a file of its type, decoded, changed (a filter and
// a turn, which encodes new pixels with the file's metadata) and saved in
// place, then read again and saved once more. A save that succeeds must leave
// a file that decodes at the size saved; a PNG keeps exactly the metadata
// chunks it had, and a TIFF's second save writes the very items its first
// save wrote. Inputs are at most 64 KB and each decode may take 16 MB.

#include "PictureFuzzing.h"
#include "metadata/PropertyItems.h"
#include "metadata/TiffTags.h"
#include "picture/ImageFilter.h"
#include "picture/MetadataWriteBack.h"
#include "picture/Picture.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;
constexpr int kAllocationLimitMb = 16;

QTemporaryDir* g_dir = nullptr;

// A finding names the check it broke.
void RequireAt(bool condition, int line)
{
    if (condition)
        return;
    std::fprintf(stderr, "writeback: the check at line %d failed\n", line);
    std::abort();
}
#define Require(condition) RequireAt((condition), __LINE__)

bool WriteWhole(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QByteArray ReadWhole(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The metadata items of a TIFF file: all but the stamp, the pixel storage,
// the sizes, which every save writes anew, and the positions of the EXIF,
// GPS and interoperability directories, which a save may lay elsewhere
// (their contents are items of their own).
std::map<std::uint32_t, PropertyItem> MetadataItems(const QByteArray& tiff)
{
    CPropertyItems items;
    items.Load(tiff);
    std::map<std::uint32_t, PropertyItem> kept;
    for (const PropertyItem& item : items.Items()) {
        switch (item.id) {
        case kTagImageWidth:
        case kTagImageLength:
        case kTagStripOffsets:
        case kTagRowsPerStrip:
        case kTagStripByteCounts:
        case kTagSoftware:
        case kTagDateTime:
        case kTagPixelXDimension:
        case kTagPixelYDimension:
        case kTagExifIfd:
        case kTagGpsIfd:
        case kTagInteropIfd:
            continue;
        default:
            kept[item.id] = item;
        }
    }
    return kept;
}

bool SameItems(const std::map<std::uint32_t, PropertyItem>& a,
               const std::map<std::uint32_t, PropertyItem>& b)
{
    if (a.size() != b.size())
        return false;
    for (const auto& [id, item] : a) {
        const auto it = b.find(id);
        if (it == b.end() || it->second.type != item.type || it->second.count != item.count ||
            it->second.value != item.value)
            return false;
    }
    return true;
}

// Changes the picture and saves it turned; the size it was saved at, or an
// empty size when the save failed (a failed save writes nothing).
QSize ChangeAndSave(const QString& path)
{
    CPicture picture(path);
    if (picture.GetStatus() != CPicture::kLoaded || !picture.GetImage())
        return {};
    CImageFilter(picture.GetImage()).Apply(CImageFilter::Grey, false);
    picture.ImageChanged();
    if (picture.RotateAndSave(90) != StatusOk)
        return {};
    return picture.GetSize();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartPictureFuzzing(argc, argv, kAllocationLimitMb);
    static QTemporaryDir dir(QStringLiteral("/dev/shm/orvanta-fuzz-XXXXXX"));
    g_dir = dir.isValid() ? &dir : new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kMaxInput || size < 8)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool png = bytes.startsWith("\x89PNG\r\n\x1A\n");
    const bool tiff = bytes.startsWith("II*\0") || bytes.startsWith(QByteArray("MM\0*", 4));
    if (!png && !tiff)
        return 0;
    const QString path = g_dir->filePath(png ? QStringLiteral("in.png") : QStringLiteral("in.tif"));
    if (!WriteWhole(path, bytes))
        return 0;

    const QSize saved = ChangeAndSave(path);
    const QByteArray first = ReadWhole(path);
    if (saved.isEmpty()) {
        Require(first == bytes); // a failed save leaves the file as it was
        return 0;
    }
    CPicture again(path);
    Require(again.GetStatus() == CPicture::kLoaded && again.GetSize() == saved);
    if (png) {
        const PngMetadata before = PngMetadataOf(bytes);
        const PngMetadata after = PngMetadataOf(first);
        Require(before.front == after.front && before.back == after.back);
        return 0;
    }
    const QSize second = ChangeAndSave(path);
    Require(second == saved.transposed());
    Require(SameItems(MetadataItems(first), MetadataItems(ReadWhole(path))));
    return 0;
}
