#pragma once

#include <QByteArray>
#include <QImage>

// Plays a Windows metafile into a picture: the records that real drawings use
// (pens, brushes, fonts, lines, shapes, text, device-independent bitmaps),
// drawn through QPainter onto white. Unknown records are skipped.
class CWmfPlayer
{
public:
    // Pixels per inch of the rendering when the file carries a placeable header.
    static constexpr int kDotsPerInch = 72;
    // Largest side we render, so that a lying header cannot ask for gigabytes.
    static constexpr int kMaxSide = 8192;

    // True when the bytes start like a metafile (placeable or plain header).
    static bool IsMetafile(const QByteArray& data);
    // The rendered picture; null when the bytes are no usable metafile.
    static QImage Render(const QByteArray& data);
};
