#pragma once

// Small real JPEG files with an EXIF block written here byte by byte: a date
// taken, and optionally a camera model and an editing program. For tests that
// select or sort pictures by what their files say.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QString>

#include <utility>
#include <vector>

namespace testing_support {

// The APP1 "Exif" segment of a little-endian TIFF block.
inline QByteArray ExifSegment(const QByteArray& dateTaken, const QByteArray& model = {},
                              const QByteArray& software = {})
{
    struct Entry
    {
        quint16 tag;
        quint16 type;
        QByteArray text; // ASCII values; empty for the EXIF pointer
    };
    std::vector<Entry> ifd0;
    if (!model.isEmpty())
        ifd0.push_back({0x0110, 2, model + '\0'});
    if (!software.isEmpty())
        ifd0.push_back({0x0131, 2, software + '\0'});
    ifd0.push_back({0x8769, 4, {}});
    const QByteArray date = dateTaken + '\0';

    QByteArray tiff;
    QDataStream out(&tiff, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("II", 2);
    out << quint16(42) << quint32(8);
    const quint32 ifd0Size = 2 + 12 * quint32(ifd0.size()) + 4;
    quint32 data = 8 + ifd0Size;
    quint32 textSize = 0;
    for (const Entry& e : ifd0)
        textSize += quint32(e.text.size() + (e.text.size() & 1));
    const quint32 exifIfd = data + textSize;
    out << quint16(ifd0.size());
    for (const Entry& e : ifd0) {
        if (e.tag == 0x8769) {
            out << e.tag << e.type << quint32(1) << exifIfd;
            continue;
        }
        out << e.tag << e.type << quint32(e.text.size()) << data;
        data += quint32(e.text.size() + (e.text.size() & 1));
    }
    out << quint32(0);
    for (const Entry& e : ifd0) {
        out.writeRawData(e.text.constData(), int(e.text.size()));
        if (e.text.size() & 1)
            out << quint8(0);
    }
    out << quint16(1) << quint16(0x9003) << quint16(2) << quint32(date.size())
        << quint32(exifIfd + 2 + 12 + 4) << quint32(0);
    out.writeRawData(date.constData(), int(date.size()));

    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xFF));
    return segment + body;
}

// A small JPEG picture of one colour with the EXIF block ("2008:05:01 10:20:30").
inline bool WriteExifJpeg(const QString& path, const QByteArray& dateTaken,
                          const QByteArray& model = {}, const QByteArray& software = {},
                          QColor colour = QColor(90, 140, 200))
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 90))
        return false;
    if (!dateTaken.isEmpty())
        jpeg.insert(2, ExifSegment(dateTaken, model, software));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size();
}

} // namespace testing_support
