// Feeds arbitrary bytes to the picture decoders: CPicture over a memory block
// (every format Qt's readers know, JPEG through libjpeg-turbo, the WMF player),
// frame stepping, a thumbnail decode, the JPEG segment walk of the save path
// and the patch of a file's EXIF block that a turn carries. Inputs are at most
// 16 KB and each decode may take 16 MB: a mutation that claims a large picture
// costs no more than the budget lets it, so the fuzzer stays fast and finds
// what costs more than that.

#include "PictureFuzzing.h"
#include "metadata/JpegCodec.h"
#include "picture/JpegResave.h"
#include "picture/MetadataWriteBack.h"
#include "picture/Picture.h"
#include "picture/WmfPlayer.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
constexpr std::size_t kMaxInput = 16 * 1024;
constexpr int kAllocationLimitMb = 16;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartPictureFuzzing(argc, argv, kAllocationLimitMb);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kMaxInput)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        CPicture picture(data, qsizetype(size));
        for (int i = 0; i < 3 && picture.GetFrameCount() > 1; ++i)
            picture.NextFrame();
    }
    CWmfPlayer::Render(bytes);
    jpeg_codec::DecodeScaled(bytes, QSize(32, 32));
    QByteArray head;
    qsizetype scan = 0;
    BuildJpegHead(bytes, nullptr, QSize(1, 1), &head, &scan);
    BuildTurnedJpegHead(bytes, bytes, 6, &head, &scan);
    ExifRefresh refresh;
    refresh.orientation = 6;
    refresh.pixelSize = QSize(8, 8);
    refresh.software = QByteArray("Orvanta\0", 8);
    refresh.thumbnailTransform = 8;
    RefreshExifTiff(bytes, refresh);
    return 0;
}
