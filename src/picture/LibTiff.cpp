/*
 * Lets libtiff read and write a TIFF file held in a byte array. OpenRead and OpenWrite make the
 * object, and Open hands libtiff the callbacks of Procs with that object as their handle, so that
 * they work on m_bytes at m_pos. A written file is complete only once Finish has closed the
 * handle.
 */
#include "picture/LibTiff.h"

#include "picture/Picture.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

// The stream libtiff reads and writes through: the object's bytes.
struct CLibTiff::Procs
{
    static CLibTiff* Of(thandle_t handle) { return static_cast<CLibTiff*>(handle); }

    static tmsize_t Read(thandle_t handle, void* buffer, tmsize_t size)
    {
        CLibTiff* self = Of(handle);
        // Seek accepts a position past the end; the clamp then makes this a read of 0 bytes.
        const qint64 left = std::max<qint64>(0, self->m_bytes.size() - self->m_pos);
        const qint64 n = std::min<qint64>(size, left);
        if (n > 0)
            std::memcpy(buffer, self->m_bytes.constData() + self->m_pos, std::size_t(n));
        self->m_pos += n;
        return tmsize_t(n);
    }
    static tmsize_t Write(thandle_t handle, void* buffer, tmsize_t size)
    {
        CLibTiff* self = Of(handle);
        if (!self->m_writing || size < 0)
            return -1;
        const qint64 end = self->m_pos + size;
        // A write behind the end fills the gap with zeros: with 100 bytes held, 8 written at 120
        // make 128.
        if (end > self->m_bytes.size())
            self->m_bytes.resize(end, '\0');
        std::memcpy(self->m_bytes.data() + self->m_pos, buffer, std::size_t(size));
        self->m_pos = end;
        return size;
    }
    static toff_t Seek(thandle_t handle, toff_t offset, int whence)
    {
        CLibTiff* self = Of(handle);
        qint64 base = 0;
        if (whence == SEEK_CUR)
            base = self->m_pos;
        else if (whence == SEEK_END)
            base = self->m_bytes.size();
        // toff_t is unsigned, so a step back arrives as a huge number; the cast makes it negative
        // again.
        const qint64 at = base + qint64(offset);
        if (at < 0)
            return toff_t(-1);
        self->m_pos = at;
        return toff_t(at);
    }
    static int Close(thandle_t) { return 0; }
    static toff_t Size(thandle_t handle) { return toff_t(Of(handle)->m_bytes.size()); }
    // A file being read is mapped as it stands in memory already.
    static int Map(thandle_t handle, void** base, toff_t* size)
    {
        CLibTiff* self = Of(handle);
        // Refused while writing, since a resize may move the bytes and leave a mapped pointer
        // dangling.
        if (self->m_writing)
            return 0;
        *base = const_cast<char*>(self->m_bytes.constData());
        *size = toff_t(self->m_bytes.size());
        return 1;
    }
    static void Unmap(thandle_t, void*, toff_t) {}

    static int Error(TIFF*, void* user, const char* module, const char* format, va_list args)
    {
        CLibTiff* self = static_cast<CLibTiff*>(user);
        // Only the first error is kept, cut to 511 bytes; later ones often just follow from it.
        if (self->m_error.isEmpty()) {
            char text[512];
            std::vsnprintf(text, sizeof text, format, args);
            self->m_error = QString::fromUtf8(module ? module : "libtiff") + QStringLiteral(": ") +
                            QString::fromUtf8(text);
        }
        // Non-zero tells libtiff the message is dealt with, so its global handler stays silent.
        return 1;
    }
    static int Warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }
};

std::unique_ptr<CLibTiff> CLibTiff::OpenRead(const QByteArray& bytes, Strips strips)
{
    std::unique_ptr<CLibTiff> file(new CLibTiff);
    file->m_bytes = bytes;
    // The "c" keeps libtiff from chopping one large uncompressed strip into several smaller ones.
    if (!file->Open(strips == WholeStrips ? "rc" : "r"))
        return nullptr;
    return file;
}

std::unique_ptr<CLibTiff> CLibTiff::OpenWrite(bool bigEndian)
{
    std::unique_ptr<CLibTiff> file(new CLibTiff);
    // Must come before Open: libtiff writes the file header while opening, and Write refuses
    // unless this is set.
    file->m_writing = true;
    if (!file->Open(bigEndian ? "wb" : "wl"))
        return nullptr;
    return file;
}

bool CLibTiff::Open(const char* mode)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return false;
    // No one allocation past what a decoded picture may take.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(CPicture::GetAllocationLimit()) << 20);
    // The handlers keep this pointer, so the object must stay at its address while the handle is
    // open.
    TIFFOpenOptionsSetErrorHandlerExtR(options, &Procs::Error, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &Procs::Warning, this);
    m_tif = TIFFClientOpenExt("memory", mode, this, &Procs::Read, &Procs::Write, &Procs::Seek,
                              &Procs::Close, &Procs::Size, &Procs::Map, &Procs::Unmap, options);
    TIFFOpenOptionsFree(options);
    return m_tif != nullptr;
}

CLibTiff::~CLibTiff()
{
    // Null after a failed open or after Finish. Closing may still call Write, which needs the
    // members alive.
    if (m_tif)
        TIFFClose(m_tif);
}

QByteArray CLibTiff::Finish()
{
    if (m_tif) {
        // Closing flushes what is pending and can itself fail, so Failed() is asked only
        // afterwards.
        TIFFClose(m_tif);
        m_tif = nullptr;
    }
    return Failed() ? QByteArray() : m_bytes;
}
