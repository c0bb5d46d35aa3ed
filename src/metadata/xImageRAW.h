#pragma once

#include "metadata/RawInfo.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

class CRawFileStream;
class LibRaw;
class QImage;

// The camera RAW decode adapter: turns a camera RAW file into a picture through
// LibRaw and keeps the camera information gathered on the way for the metadata
// object. Our own walk over the same bytes captures the file's tag records
// (LibRaw hands none over). An error inside the decoder never leaves here: it
// becomes a failed load. Each object decodes on one thread; several objects
// may decode at once. The pixels (Load, Decode, Image) are the metadata
// layer's part with Qt Gui (xImageRAWPixels.cpp); the identification and the
// metadata need Qt Core only.
class CxImageRAW
{
public:
    // Load results.
    static constexpr int kFailed = 0;
    static constexpr int kDecoded = 1;
    static constexpr int kOutOfMemory = 2;

    // Demosaic qualities: LibRaw's interpolation settings.
    static constexpr int kQualityDefault = -1; // the library's own choice (AHD)
    static constexpr int kQualityLinear = 0;
    static constexpr int kQualityVng = 1;
    static constexpr int kQualityPpg = 2;
    static constexpr int kQualityAhd = 3;

    CxImageRAW() = default;
    ~CxImageRAW() = default;
    CxImageRAW(const CxImageRAW&) = delete;
    CxImageRAW& operator=(const CxImageRAW&) = delete;

    // Decodes path: its embedded thumbnail when bSizeRequested and the file has
    // one the decoder reads, else the sensor data. bInfoOnly only identifies
    // the file and keeps its byte order and shooting time; nothing else is
    // handed over and no pixels are made. Returns kFailed (cannot be opened,
    // no RAW file, corrupt data), kDecoded, or kOutOfMemory (the working
    // memory for the pixels could not be had).
    int Load(const QString& path, bool bSizeRequested, bool bInfoOnly);
    // The same over the file's bytes (the path is only kept).
    int Decode(std::span<const std::byte> bytes, bool bInfoOnly);
    // Identifies the file and hands its camera information and tag records
    // over, without decoding pixels: for metadata looked up by path. TRUE when
    // the file was identified as a camera RAW file.
    bool LoadMetadata(const QString& path);
    bool DecodeMetadata(std::span<const std::byte> bytes);

    // The demosaic quality of the next decode (kQuality...).
    void SetQuality(int quality) { m_nQuality = quality; }
    int GetQuality() const { return m_nQuality; }
    // A process-wide limit of the working memory of one decode, in bytes (0:
    // only the library's own limit). A decode that would need more reports
    // kOutOfMemory at once instead of trying.
    static void SetWorkingMemoryLimit(std::uint64_t bytes);
    static std::uint64_t GetWorkingMemoryLimit();

    // The decoded picture after a successful Load (32-bit RGB).
    const QImage& Image() const;
    // Hands the decoded picture over; the object keeps none.
    QImage TakeImage();
    // The camera information of the last load.
    CRawInfo& Info() { return m_info; }
    const CRawInfo& Info() const { return m_info; }
    // The message of the last failure.
    const QString& LastError() const { return m_strError; }

private:
    enum class Mode
    {
        Pixels,
        InfoOnly,
        Metadata
    };
    // The step after identification that makes the pixels (DecodeImage), or
    // none for the metadata alone.
    using PixelStage = int (CxImageRAW::*)(LibRaw& decoder, CRawFileStream& file);
    int Run(CRawFileStream& file, Mode mode, PixelStage pixels);
    int DecodeImage(LibRaw& decoder, CRawFileStream& file);
    int DecodePixels(LibRaw& decoder, std::uint64_t fileSize);
    bool DecodeThumbnail(LibRaw& decoder);
    int Fail(const char* message, int code = kFailed);

    // Held through a shared pointer so that an object made and dropped for its
    // metadata alone never touches a QImage (the pixel part makes and reads it).
    std::shared_ptr<QImage> m_image;
    CRawInfo m_info;
    QString m_strError;
    bool m_bSizeRequested = false;
    int m_nQuality = kQualityDefault;
};
