#pragma once

#include <QImage>
#include <QString>

// The camera RAW decode adapter: turns a camera RAW file into a picture and
// keeps the camera information gathered on the way for the metadata object.
// The decoder itself comes with its own piece of work; until then every RAW
// file is reported as not decodable, so a RAW picture loads only through its
// companion thumbnail.
class CxImageRAW
{
public:
    // Load results.
    static constexpr int kFailed = 0;
    static constexpr int kDecoded = 1;
    static constexpr int kOutOfMemory = 2;

    CxImageRAW() = default;
    ~CxImageRAW() = default;
    CxImageRAW(const CxImageRAW&) = delete;
    CxImageRAW& operator=(const CxImageRAW&) = delete;

    // Decodes path (its embedded thumbnail when a size was requested); with
    // bInfoOnly only identifies it.
    int Load(const QString& path, bool bSizeRequested, bool bInfoOnly);
    // The decoded picture after a successful Load.
    const QImage& Image() const { return m_image; }

private:
    QImage m_image;
};
