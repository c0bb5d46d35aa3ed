#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QSize>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

// Pictures that carry their own number in their pixels, read back from a
// file or from a screenshot of the viewer: a grid of 4 x 4 large blocks in
// bright colours far apart, which survive JPEG and the viewer's scaling. The
// top-left corner is white and the other corners red, so that a picture
// turned by a quarter reads the same; the twelve other blocks hold two bits
// each, the number and its complement. Each number also has a size of its
// own, which the band names.
namespace walk_pictures {

constexpr int kGrid = 4;
constexpr int kBits = 12;
constexpr int kMask = (1 << kBits) - 1;

inline const std::array<QColor, 4>& DataColours()
{
    static const std::array<QColor, 4> colours = {QColor(255, 255, 0), QColor(0, 255, 255),
                                                  QColor(255, 0, 255), QColor(0, 255, 0)};
    return colours;
}
inline const QColor kWhite(255, 255, 255);
inline const QColor kRed(255, 0, 0);

// What a picture says of itself.
struct Label
{
    int id = 0;
    QSize size; // as shown: turned when the picture was turned
};

// Multiples of 16, so that a lossless turn keeps every block.
inline QSize SizeOf(int id)
{
    return QSize(320 + 16 * (id % 12), 240 + 16 * ((id / 12) % 8));
}

inline bool IsCorner(int row, int column)
{
    return (row == 0 || row == kGrid - 1) && (column == 0 || column == kGrid - 1);
}

inline QImage LabelledImage(int id)
{
    const QSize size = SizeOf(id);
    QImage image(size, QImage::Format_RGB32);
    const quint32 bits = quint32(id & kMask) | (quint32(~id & kMask) << kBits);
    int bit = 0;
    for (int row = 0; row < kGrid; ++row) {
        for (int column = 0; column < kGrid; ++column) {
            QColor colour;
            if (IsCorner(row, column)) {
                colour = row == 0 && column == 0 ? kWhite : kRed;
            } else {
                colour = DataColours()[(bits >> bit) & 3];
                bit += 2;
            }
            const int x0 = column * size.width() / kGrid;
            const int x1 = (column + 1) * size.width() / kGrid;
            const int y0 = row * size.height() / kGrid;
            const int y1 = (row + 1) * size.height() / kGrid;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    image.setPixel(x, y, colour.rgb());
        }
    }
    return image;
}

// Writes the labelled picture through a temporary file: a PNG where the name
// or png says so, else a JPEG.
inline bool WriteLabelled(const QString& path, int id, bool png = false)
{
    png = png || path.endsWith(QLatin1String(".png"));
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           LabelledImage(id).save(&file, png ? "PNG" : "JPEG", png ? -1 : 92) && file.commit();
}

// The labelled picture at a pixel size of the caller's as JPEG bytes of
// exactly that many bytes, as a replacement of the same size needs: encoded
// smaller, then padded with comment segments after its start. Empty when it
// cannot be made that small.
inline QByteArray LabelledJpegOfSize(int id, const QSize& pixels, qint64 bytes)
{
    const QImage image =
        LabelledImage(id).scaled(pixels, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    for (int quality = 90; quality >= 10; quality -= 10) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPEG", quality))
            return {};
        qint64 pad = bytes - jpeg.size();
        if (pad < 0 || pad == 1 || pad == 2 || pad == 3)
            continue;
        QByteArray comments;
        while (pad > 0) {
            // A segment counts its own two length bytes; the marker takes two more.
            const qint64 take = std::min<qint64>(pad, 0xFFFF + 2);
            const qint64 rest = pad - take;
            const qint64 length = (rest > 0 && rest < 4 ? take - 4 : take) - 2;
            comments += char(0xFF);
            comments += char(0xFE);
            comments += char(length >> 8);
            comments += char(length & 0xFF);
            comments += QByteArray(length - 2, ' ');
            pad -= length + 2;
        }
        return jpeg.left(2) + comments + jpeg.mid(2);
    }
    return {};
}

inline int Distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

// The colour of a block: the mean of a patch around its middle.
inline QColor Sample(const QImage& image, const QRect& area, int row, int column)
{
    const int cx = area.left() + (2 * column + 1) * area.width() / (2 * kGrid);
    const int cy = area.top() + (2 * row + 1) * area.height() / (2 * kGrid);
    int r = 0, g = 0, b = 0, n = 0;
    for (int y = cy - 3; y <= cy + 3; ++y) {
        for (int x = cx - 3; x <= cx + 3; ++x) {
            if (!image.rect().contains(x, y))
                continue;
            const QRgb pixel = image.pixel(x, y);
            r += qRed(pixel);
            g += qGreen(pixel);
            b += qBlue(pixel);
            ++n;
        }
    }
    return n ? QColor(r / n, g / n, b / n) : QColor();
}

// The label of the picture that covers area of image, or nothing when the
// blocks read no label.
inline std::optional<Label> ReadLabel(const QImage& image, const QRect& area)
{
    if (area.width() < kGrid * 8 || area.height() < kGrid * 8)
        return std::nullopt;
    // Where the white corner is tells the quarter turns.
    const QPoint corners[] = {{0, 0}, {0, kGrid - 1}, {kGrid - 1, kGrid - 1}, {kGrid - 1, 0}};
    int turns = -1;
    for (int i = 0; i < 4; ++i) {
        const QColor colour = Sample(image, area, corners[i].x(), corners[i].y());
        if (Distance(colour, kWhite) < 120)
            turns = turns < 0 ? i : 4;
        else if (Distance(colour, kRed) > 150)
            return std::nullopt;
    }
    if (turns < 0 || turns > 3)
        return std::nullopt;
    quint32 bits = 0;
    int bit = 0;
    for (int row = 0; row < kGrid; ++row) {
        for (int column = 0; column < kGrid; ++column) {
            if (IsCorner(row, column))
                continue;
            // Where the block of the unturned picture lies after the turns clockwise.
            int r = row, c = column;
            for (int t = 0; t < turns; ++t) {
                const int turned = c;
                c = kGrid - 1 - r;
                r = turned;
            }
            const QColor colour = Sample(image, area, r, c);
            int best = 0;
            for (int i = 1; i < 4; ++i) {
                if (Distance(colour, DataColours()[i]) < Distance(colour, DataColours()[best]))
                    best = i;
            }
            if (Distance(colour, DataColours()[best]) > 200)
                return std::nullopt;
            bits |= quint32(best) << bit;
            bit += 2;
        }
    }
    const int id = int(bits & kMask);
    if (((bits >> kBits) & kMask) != (~quint32(id) & kMask))
        return std::nullopt;
    return Label{id, area.size()};
}

inline std::optional<Label> ReadFileLabel(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return ReadLabel(image, image.rect());
}

// The viewer shows a picture of the walk whole and centred on its black
// background: its edges are where the dark begins, out from the middle.
inline std::optional<Label> ReadScreenLabel(const QImage& shot)
{
    if (shot.isNull())
        return std::nullopt;
    const QPoint middle = shot.rect().center();
    auto dark = [&](int x, int y) { return qGray(shot.pixel(x, y)) < 40; };
    if (dark(middle.x(), middle.y()))
        return std::nullopt;
    int left = middle.x(), right = middle.x(), top = middle.y(), bottom = middle.y();
    while (left > 0 && !dark(left - 1, middle.y()))
        --left;
    while (right < shot.width() - 1 && !dark(right + 1, middle.y()))
        ++right;
    while (top > 0 && !dark(middle.x(), top - 1))
        --top;
    while (bottom < shot.height() - 1 && !dark(middle.x(), bottom + 1))
        ++bottom;
    return ReadLabel(shot, QRect(QPoint(left, top), QPoint(right, bottom)));
}

} // namespace walk_pictures
