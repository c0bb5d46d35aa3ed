#include "metadata/xImageRAW.h"

#include "base/HugePages.h"
#include "metadata/RawFileStream.h"
#include "metadata/RawMetadataWalk.h"
#include "platform/Gbk.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <sys/mman.h>

namespace {

std::atomic<std::uint64_t> g_workingMemoryLimit{0};

// LibRaw's constructor sets up shared tables of the library: several threads
// must not run it at once.
std::mutex g_constructMutex;

void IgnoreDataError(void*, const char*, int) {}
void IgnoreMemoryError(void*, const char*, const char*) {}

// A decoder lives in memory of its own, in one huge page where the system
// gives them, all its pages put in place at once: its constructor clears
// every byte of three quarters of a megabyte, and in a virtual machine its
// two hundred small pages cost some 0.65 ms of a dump of one RAW file, one
// huge page some 0.4 ms.
constexpr std::size_t kDecoderBytes = WholeHugePages(sizeof(LibRaw));

struct DecoderDelete
{
    void operator()(LibRaw* decoder) const
    {
        decoder->~LibRaw();
        ::munmap(decoder, kDecoderBytes);
    }
};
using DecoderPtr = std::unique_ptr<LibRaw, DecoderDelete>;

void* MapDecoderMemory()
{
    void* memory = MapHugePages(kDecoderBytes);
#ifdef MADV_POPULATE_WRITE
    // An older system faults the pages in one by one as the constructor
    // clears them.
    ::madvise(memory, sizeof(LibRaw), MADV_POPULATE_WRITE);
#endif
    return memory;
}

DecoderPtr NewDecoder()
{
    void* memory = MapDecoderMemory();
    DecoderPtr decoder;
    {
        std::lock_guard lock(g_constructMutex);
        try {
            decoder.reset(::new (memory) LibRaw(LIBRAW_OPTIONS_NONE));
        } catch (...) {
            ::munmap(memory, kDecoderBytes);
            throw;
        }
    }
    // Damaged files are reported through the result, not on the console.
    decoder->set_dataerror_handler(IgnoreDataError, nullptr);
    decoder->set_memerror_handler(IgnoreMemoryError, nullptr);
    return decoder;
}

// Building a decoder costs more than reading the metadata of a small RAW
// file (its constructor clears and sets up several hundred kilobytes), so
// each thread keeps one. Opening a file clears the decoder first, so the next
// load always finds it clean. A lease that decoded pixels recycles it when the
// load ends, so no picture's buffers outlive their load; after an
// identification alone there is nothing worth freeing (and clearing the
// decoder twice per file costs more than our whole walk), so it only lets go
// of the stream.
class DecoderLease
{
public:
    explicit DecoderLease(bool identifyOnly) : m_identifyOnly(identifyOnly)
    {
        thread_local DecoderPtr kept;
        if (!kept)
            kept = NewDecoder();
        m_decoder = kept.get();
    }
    ~DecoderLease()
    {
        if (m_identifyOnly)
            m_decoder->recycle_datastream();
        else
            m_decoder->recycle();
    }
    DecoderLease(const DecoderLease&) = delete;
    DecoderLease& operator=(const DecoderLease&) = delete;

    LibRaw& operator*() const { return *m_decoder; }
    LibRaw* operator->() const { return m_decoder; }

private:
    LibRaw* m_decoder;
    bool m_identifyOnly;
};

bool IsMemoryError(int code)
{
    return code == LIBRAW_UNSUFFICIENT_MEMORY || code == LIBRAW_MEMPOOL_OVERFLOW ||
           code == LIBRAW_TOO_BIG;
}

QString Text(const char* bytes, std::size_t capacity)
{
    return platform::FromGbkLenient(QByteArrayView(bytes, qsizetype(strnlen(bytes, capacity))));
}

} // namespace

void CxImageRAW::SetWorkingMemoryLimit(std::uint64_t bytes)
{
    g_workingMemoryLimit = bytes;
}

std::uint64_t CxImageRAW::GetWorkingMemoryLimit()
{
    return g_workingMemoryLimit;
}

int CxImageRAW::Fail(const char* message, int code)
{
    m_strError = QString::fromLatin1(message);
    m_image.reset();
    return code;
}

bool CxImageRAW::LoadMetadata(const QString& path)
{
    m_bSizeRequested = false;
    m_info.m_strPath = path;
    CRawFileStream file(path);
    if (!file.valid()) {
        Fail("CxImageRAW: cannot open the file");
        return false;
    }
    return Run(file, Mode::Metadata, nullptr) == kDecoded;
}

bool CxImageRAW::DecodeMetadata(std::span<const std::byte> bytes)
{
    CRawFileStream file(bytes);
    return Run(file, Mode::Metadata, nullptr) == kDecoded;
}

int CxImageRAW::Run(CRawFileStream& stream, Mode mode, PixelStage pixels)
{
    m_image.reset();
    m_strError.clear();
    // Nothing of an earlier load stays behind but the path.
    QString path = std::move(m_info.m_strPath);
    m_info = CRawInfo();
    m_info.m_strPath = std::move(path);
    // Everything the decoder or our walk might throw ends here: a RAW file
    // never takes the thread that decodes it down.
    try {
        // Our walk reads the same stream, without moving it.
        RawMetadataCapture capture;
        RawMetadataWalk walk(stream, capture);
        walk.Run();

        DecoderLease decoder(mode != Mode::Pixels || !pixels);
        stream.seek(0, SEEK_SET);
        const int opened = decoder->open_datastream(&stream);
        if (opened != LIBRAW_SUCCESS && IsMemoryError(opened))
            return Fail("CxImage::Create can't allocate memory", kOutOfMemory);
        // LibRaw rejects files whose image data it cannot read; our walk still
        // knows a camera RAW file by its containers, which is enough for its
        // shooting time and records.
        const bool identified = opened == LIBRAW_SUCCESS;
        if (!identified && (mode == Mode::Pixels || !walk.FoundCamera()))
            return Fail("CxImageRAW: not a raw image");

        m_info.m_wByteOrder = walk.ByteOrder();
        m_info.m_tTimestamp = identified ? decoder->imgdata.other.timestamp : walk.Timestamp();
        if (mode == Mode::InfoOnly)
            return kDecoded;

        if (identified) {
            const libraw_data_t& data = decoder->imgdata;
            m_info.m_pszDescription = Text(data.other.desc, sizeof data.other.desc);
            m_info.m_pszMake = Text(data.idata.make, sizeof data.idata.make);
            m_info.m_pszModel = Text(data.idata.model, sizeof data.idata.model);
            m_info.m_pszArtist = Text(data.other.artist, sizeof data.other.artist);
            m_info.m_nThumbWidth = data.thumbnail.twidth;
            m_info.m_nThumbHeight = data.thumbnail.theight;
            m_info.m_nRawWidth = data.sizes.raw_width;
            m_info.m_nRawHeight = data.sizes.raw_height;
            m_info.m_fIsoSpeed = data.other.iso_speed;
            m_info.m_fShutter = data.other.shutter;
            m_info.m_fAperture = data.other.aperture;
            m_info.m_fFocalLength = data.other.focal_len;
        } else {
            m_info.m_pszDescription = platform::FromGbkLenient(walk.Description());
            m_info.m_pszMake = platform::FromGbkLenient(walk.Make().trimmed());
            m_info.m_pszModel = platform::FromGbkLenient(walk.Model().trimmed());
            m_info.m_pszArtist = platform::FromGbkLenient(walk.Artist());
            m_info.m_fIsoSpeed = walk.IsoSpeed();
            m_info.m_fShutter = walk.Shutter();
            m_info.m_fAperture = walk.Aperture();
            m_info.m_fFocalLength = walk.FocalLength();
        }
        m_info.TakeCapture(capture);
        if (mode == Mode::Metadata || !pixels)
            return kDecoded;
        return (this->*pixels)(*decoder, stream);
    } catch (const std::bad_alloc&) {
        return Fail("CxImage::Create can't allocate memory", kOutOfMemory);
    } catch (...) {
        return Fail("CxImageRAW: corrupt data");
    }
}
