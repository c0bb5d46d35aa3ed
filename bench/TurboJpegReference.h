#pragma once

// libjpeg-turbo alone, the fair reference of our JPEG decodes: the file read
// at each decode, the pixels decoded into one buffer that every decode
// reuses, as our decoder reuses its buffers. Like our first picture's, the
// buffer is new to the process at the first decode.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstddef>
#include <memory>

class TurboJpegReference
{
public:
    // Decodes into width x height BGRX pixels: a picture's own size, or a
    // size its DCT scaling gives.
    TurboJpegReference(int width, int height)
        : m_handle(tjInitDecompress()), m_width(width), m_height(height),
          m_pixels(new unsigned char[std::size_t(width) * std::size_t(height) * 4])
    {}
    ~TurboJpegReference() { tjDestroy(m_handle); }
    TurboJpegReference(const TurboJpegReference&) = delete;
    TurboJpegReference& operator=(const TurboJpegReference&) = delete;

    bool Decode(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = file.readAll();
        const int status =
            tjDecompress2(m_handle, reinterpret_cast<const unsigned char*>(bytes.constData()),
                          static_cast<unsigned long>(bytes.size()), m_pixels.get(), m_width,
                          m_width * 4, m_height, TJPF_BGRX, 0);
        benchmark::DoNotOptimize(m_pixels.get());
        return status == 0;
    }

private:
    tjhandle m_handle;
    int m_width;
    int m_height;
    std::unique_ptr<unsigned char[]> m_pixels;
};
