/*
 * Turns the bytes of a Windows metafile into a picture by walking its records and replaying each
 * through QPainter. ReadFrame checks the headers and finds the logical window, the pixel size and
 * the place where the records start. Render then plays the records twice, first into a QPicture to
 * measure the drawing and then into the image, with a new Player for each pass. A Player carries
 * what one record leaves for later ones: the current DcState, a stack of saved states and a table
 * of objects known by slot number.
 */
#include "picture/WmfPlayer.h"

#include "metadata/ByteReader.h"
#include "picture/DecodeBudget.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <variant>
#include <vector>

namespace {

// The placeable header comes before the ordinary one, so records start at byte 40 (22 + 18) when
// this key is present and at byte 18 otherwise.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kHeaderSize = 18;

// Record functions of the metafile format.
enum : std::uint16_t
{
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_SETBKCOLOR = 0x0201,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETTEXTCOLOR = 0x0209,
    META_SETTEXTALIGN = 0x012E,
    META_RESTOREDC = 0x0127,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_SETPIXEL = 0x041F,
    META_RECTANGLE = 0x041B,
    META_ELLIPSE = 0x0418,
    META_ROUNDRECT = 0x061C,
    META_TEXTOUT = 0x0521,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_POLYPOLYGON = 0x0538,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_EXTTEXTOUT = 0x0A32,
    META_DIBBITBLT = 0x0940,
    META_DIBSTRETCHBLT = 0x0B41,
    META_STRETCHDIB = 0x0F43,
    META_SELECTOBJECT = 0x012D,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPALETTE = 0x00F7,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_CREATEREGION = 0x06FF,
};

// The wrapper types let META_SELECTOBJECT tell from the variant alone which part of the state an
// object replaces.
struct PenObject
{
    QPen pen;
};
struct BrushObject
{
    QBrush brush;
};
struct FontObject
{
    QFont font;
    int height = 0;
    int escapement = 0; // tenths of a degree
    // Decides how both the face name and the text drawn with this font are decoded.
    bool gbk = false;
};
// Holds the slot of a palette or region, so that objects created later keep the numbers the file
// expects. Selecting it changes nothing.
struct OtherObject
{
};
using GdiObject = std::variant<std::monostate, PenObject, BrushObject, FontObject, OtherObject>;

// META_SAVEDC copies this state as a whole, so a setting that has to survive save and restore
// belongs here. The values below hold until a record changes them.
struct DcState
{
    QPen pen{Qt::black, 0};
    QBrush brush{Qt::white};
    FontObject font;
    QColor textColor{Qt::black};
    QColor bkColor{Qt::white};
    bool opaqueBk = true;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    int textAlign = 0;
    QPointF position;
    QPointF windowOrg;
    QSizeF windowExt{1, 1};
};

// Reads the bytes as red, green, blue. A missing byte counts as 0, so a cut-off record gives black
// rather than an error.
QColor ColorRef(const ByteReader& r, std::size_t off)
{
    const auto red = r.U8(off), green = r.U8(off + 1), blue = r.U8(off + 2);
    return QColor(red.value_or(0), green.value_or(0), blue.value_or(0));
}

class Player
{
public:
    // base maps the frame's pixels onto the painter's device.
    Player(const ByteReader& data, QPainter& painter, QRectF viewport, QRectF window,
           std::size_t objects, const QTransform& base = {})
        : m_data(data), m_painter(painter), m_viewport(viewport), m_base(base), m_objects(objects)
    {
        // The frame's window applies until the records set their own. Both values must be in place
        // before the transform is built from them.
        m_dc.windowOrg = window.topLeft();
        m_dc.windowExt = window.size();
        ApplyTransform();
    }

    // Ends quietly at the end record, at a size below 3 words or at a record that runs past the
    // data; what was drawn before stays. A size of 5 words means 10 bytes: 6 for size and
    // function, 4 of parameters, with the next record at pos + 10.
    void Play(std::size_t pos)
    {
        // Each record is at least 3 words long, so the walk always moves on.
        while (true) {
            const auto words = m_data.U32(pos);
            const auto function = m_data.U16(pos + 4);
            if (!words || !function || *words < 3)
                return;
            // Widened first because doubling can overflow 32 bits: 0x80000003 words would come out
            // as 6 bytes and look valid.
            const std::uint64_t bytes = std::uint64_t(*words) * 2;
            if (!m_data.Has(pos, bytes))
                return;
            if (*function == META_EOF)
                return;
            // The handler gets the parameters alone, so its offsets count from the byte after the
            // function number.
            Record(*function, m_data.Sub(pos + 6, static_cast<std::size_t>(bytes - 6)));
            pos += static_cast<std::size_t>(bytes);
        }
    }

private:
    // Coordinates are signed 16-bit values: 0xFFFF reads as -1. A missing value reads as 0.
    static int S16(const ByteReader& r, std::size_t off)
    {
        return static_cast<std::int16_t>(r.U16(off).value_or(0));
    }

    // Must run after each change of windowOrg or windowExt, as it replaces the painter's
    // transform. A point is first moved by the origin, then scaled, then moved to the viewport,
    // and m_base comes last. With origin 100, extent 1000 and a viewport 500 wide at 0, x = 300
    // lands on (300 - 100) * 0.5 = 100. A zero extent counts as 1 to avoid a division by zero; a
    // negative one mirrors the axis.
    void ApplyTransform()
    {
        const double ex = m_dc.windowExt.width() == 0 ? 1 : m_dc.windowExt.width();
        const double ey = m_dc.windowExt.height() == 0 ? 1 : m_dc.windowExt.height();
        QTransform t;
        t.translate(m_viewport.left(), m_viewport.top());
        t.scale(m_viewport.width() / ex, m_viewport.height() / ey);
        t.translate(-m_dc.windowOrg.x(), -m_dc.windowOrg.y());
        m_painter.setTransform(t * m_base);
    }

    // Creation records carry no number: an object takes the lowest free slot, and select and
    // delete records refer to that. With slots 0 to 2 in use, deleting 1 makes the next object
    // number 1. Every creation record must therefore fill a slot, even for a kind that is not
    // drawn. The table grows when the header's count was too small.
    void AddObject(GdiObject object)
    {
        for (auto& slot : m_objects) {
            if (std::holds_alternative<std::monostate>(slot)) {
                slot = std::move(object);
                return;
            }
        }
        m_objects.push_back(std::move(object));
    }

    QPen MakePen(const ByteReader& r)
    {
        const int style = r.U16(0).value_or(0);
        const int width = S16(r, 2);
        QPen pen(ColorRef(r, 6));
        // A width of 0 or less becomes a cosmetic pen, which stays one pixel wide under any
        // transform.
        pen.setWidthF(width <= 0 ? 0.0 : width);
        pen.setCosmetic(width <= 0);
        // The style word packs three choices: line pattern in the low four bits, end cap in 0x0F00
        // and join in 0xF000. For example 0x0202 is a dotted line with flat caps and round joins.
        switch (style & 0x0F) {
        case 1:
            pen.setStyle(Qt::DashLine);
            break;
        case 2:
            pen.setStyle(Qt::DotLine);
            break;
        case 3:
            pen.setStyle(Qt::DashDotLine);
            break;
        case 4:
            pen.setStyle(Qt::DashDotDotLine);
            break;
        case 5:
            pen.setStyle(Qt::NoPen);
            break;
        default:
            pen.setStyle(Qt::SolidLine);
            break;
        }
        switch (style & 0x0F00) {
        case 0x0100:
            pen.setCapStyle(Qt::SquareCap);
            break;
        case 0x0200:
            pen.setCapStyle(Qt::FlatCap);
            break;
        default:
            pen.setCapStyle(Qt::RoundCap);
            break;
        }
        switch (style & 0xF000) {
        case 0x1000:
            pen.setJoinStyle(Qt::BevelJoin);
            break;
        case 0x2000:
            pen.setJoinStyle(Qt::MiterJoin);
            break;
        default:
            pen.setJoinStyle(Qt::RoundJoin);
            break;
        }
        return pen;
    }

    // Styles other than solid, hollow and hatched become plain grey, as pattern brushes do.
    static QBrush MakeBrush(const ByteReader& r)
    {
        const int style = r.U16(0).value_or(0);
        const QColor color = ColorRef(r, 2);
        const int hatch = r.U16(6).value_or(0);
        switch (style) {
        case 0:
            return QBrush(color);
        case 1:
            return QBrush(Qt::NoBrush);
        case 2: {
            static constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern,   Qt::VerPattern,
                                                          Qt::FDiagPattern, Qt::BDiagPattern,
                                                          Qt::CrossPattern, Qt::DiagCrossPattern};
            // A hatch number outside 0 to 5 falls back to a solid fill instead of reading past the
            // table.
            return QBrush(color, hatch >= 0 && hatch < 6 ? kHatches[hatch] : Qt::SolidPattern);
        }
        default:
            return QBrush(Qt::gray);
        }
    }

    FontObject MakeFont(const ByteReader& r)
    {
        FontObject f;
        f.height = S16(r, 0);
        f.escapement = S16(r, 4);
        const int weight = S16(r, 8);
        const bool italic = r.U8(10).value_or(0) != 0;
        const bool underline = r.U8(11).value_or(0) != 0;
        const bool strike = r.U8(12).value_or(0) != 0;
        const int charset = r.U8(13).value_or(0);
        f.gbk = charset == 134;
        QByteArray face;
        // The name ends at a zero byte, after 32 bytes or with the record, whichever comes first.
        for (std::size_t i = 18; i < r.Size() && i < 18 + 32; ++i) {
            const char c = static_cast<char>(r.U8(i).value_or(0));
            if (c == 0)
                break;
            face.append(c);
        }
        f.font.setFamily(f.gbk ? QStringDecoder("GBK").decode(face) : QString::fromLatin1(face));
        // The size is in logical units and is scaled by the painter's transform like other shapes.
        // The sign is dropped, so -20 and 20 both give 20, and 0 gives 12.
        f.font.setPixelSize(std::max(1, std::abs(f.height == 0 ? 12 : f.height)));
        // A weight of 0 leaves the font's default; other positive values are held to 100 to 900.
        if (weight > 0)
            f.font.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
        f.font.setItalic(italic);
        f.font.setUnderline(underline);
        f.font.setStrikeOut(strike);
        return f;
    }

    // Gives either all count points or an empty polygon, which callers take as unusable data. Here
    // x comes before y, unlike the single points in other records.
    QPolygonF Points(const ByteReader& r, std::size_t off, std::size_t count)
    {
        QPolygonF polygon;
        if (!r.Has(off, std::uint64_t(count) * 4))
            return polygon;
        polygon.reserve(static_cast<qsizetype>(count));
        for (std::size_t i = 0; i < count; ++i)
            polygon.append(QPointF(S16(r, off + i * 4), S16(r, off + i * 4 + 2)));
        return polygon;
    }

    // left, top, right, bottom stored as bottom, right, top, left from off.
    QRectF Box(const ByteReader& r, std::size_t off)
    {
        const int bottom = S16(r, off), right = S16(r, off + 2);
        const int top = S16(r, off + 4), left = S16(r, off + 6);
        // The corners may be stored in either order; normalizing keeps width and height from being
        // negative.
        return QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
    }

    // Draws with the selected pen and brush; logical is what the shape covers.
    void Shape(const QRectF& logical, const std::function<void()>& draw)
    {
        Cover(logical);
        // Worked out at drawing time, because the width on the device depends on the transform now
        // in force, not on the one when the pen was selected.
        m_painter.setPen(DevicePen());
        m_painter.setBrush(m_dc.brush);
        draw();
    }

    // Like the system's renderer, a pen is never thinner than one pixel.
    QPen DevicePen() const
    {
        QPen pen = m_dc.pen;
        const QTransform& t = m_painter.transform();
        // The root of the determinant is the average scale of the two axes. At a scale of 0.25
        // both ways it is 0.25, so a pen 2 units wide would be half a pixel and becomes a cosmetic
        // pen of one pixel.
        const double scale = std::sqrt(std::abs(t.determinant()));
        if (!pen.isCosmetic() && pen.widthF() * scale < 1.0) {
            pen.setCosmetic(true);
            pen.setWidthF(1.0);
        }
        return pen;
    }

    // Grows the bounds of what was drawn, in frame pixels.
    void Cover(const QRectF& logical)
    {
        // The painter's transform includes m_base, so its inverse is applied to get back to frame
        // pixels. A rotation in force is included, and the result is the upright box around the
        // turned area.
        const QRectF area =
            (m_painter.transform() * m_base.inverted()).mapRect(logical.normalized());
        m_bounds = m_bounds.isNull() ? area : m_bounds.united(area);
    }

public:
    // Meaningful once Play has run; null when no area was covered.
    QRectF Bounds() const { return m_bounds; }

private:
    void Text(QPointF at, const QByteArray& bytes)
    {
        const QString text =
            m_dc.font.gbk ? QStringDecoder("GBK").decode(bytes) : QString::fromLatin1(bytes);
        // Font, pen and the rotation below are for this text only; the matching restore gives
        // later records the unrotated transform back.
        m_painter.save();
        m_painter.setFont(m_dc.font.font);
        m_painter.setPen(m_dc.textColor);
        const QFontMetricsF fm(m_dc.font.font);
        const double width = fm.horizontalAdvance(text);
        // In this mode the point in the record is ignored: text starts at the current position,
        // which moves on by the text's width at the end, so that runs follow each other.
        if (m_dc.textAlign & 0x0001) // TA_UPDATECP
            at = m_dc.position;
        double x = at.x();
        // Centre (6) contains the bit for right (2), so the masked value is compared as a whole.
        // With x = 100 and a width of 40, right alignment starts at 60 and centred text at 80.
        switch (m_dc.textAlign & 0x0006) {
        case 0x0002:
            x -= width;
            break; // TA_RIGHT
        case 0x0006:
            x -= width / 2;
            break; // TA_CENTER
        default:
            break;
        }
        // QPainter draws from the baseline, so y is moved there from the given edge. With y = 50,
        // an ascent of 12 and a descent of 3, top alignment draws at 62 and bottom alignment at
        // 47.
        double y = at.y();
        const int vertical = m_dc.textAlign & 0x0018;
        if (vertical == 0x0008) // TA_BOTTOM
            y -= fm.descent();
        else if (vertical == 0) // TA_TOP; TA_BASELINE (0x18) draws at y itself
            y += fm.ascent();
        // Turns about the reference point, not the start of the text. The file counts
        // counter-clockwise while QPainter turns clockwise with y pointing down, hence the minus:
        // 900 becomes -90 degrees and the text runs upwards.
        if (m_dc.font.escapement != 0) {
            m_painter.translate(at);
            m_painter.rotate(-m_dc.font.escapement / 10.0);
            m_painter.translate(-at);
        }
        if (m_dc.opaqueBk)
            m_painter.fillRect(QRectF(x, y - fm.ascent(), width, fm.height()), m_dc.bkColor);
        // Has to come before restore, while the rotation is still set, or the bounds would miss
        // where turned text really lies.
        Cover(QRectF(x, y - fm.ascent(), width, fm.height()));
        m_painter.drawText(QPointF(x, y), text);
        m_painter.restore();
        if (m_dc.textAlign & 0x0001)
            m_dc.position.setX(m_dc.position.x() + width);
    }

    // A device-independent bitmap as a BMP file, so that Qt's reader decodes it.
    static QImage Dib(const ByteReader& r, std::size_t off)
    {
        const ByteReader dib = r.Sub(off);
        ByteReader le(dib.Bytes(), kByteOrderIntel);
        const auto headerSize = le.U32(0);
        // A size below 12 or beyond the data gives a null image, which the caller skips.
        if (!headerSize || *headerSize < 12 || !le.Has(0, *headerSize))
            return {};
        std::uint32_t paletteBytes = 0;
        if (*headerSize >= 40) {
            const int bits = le.U16(14).value_or(0);
            std::uint32_t used = le.U32(32).value_or(0);
            // A colour count of 0 means the full palette: 8 bits give 256 entries, or 1024 bytes.
            if (used == 0 && bits <= 8)
                used = 1u << bits;
            // Three 4-byte masks follow a header of exactly 40 bytes; longer headers hold them
            // inside.
            if (le.U32(16).value_or(0) == 3 && *headerSize == 40) // BI_BITFIELDS masks
                paletteBytes += 12;
            paletteBytes += used * 4;
        }
        QByteArray file("BM");
        const std::uint32_t fileSize = static_cast<std::uint32_t>(14 + dib.Size());
        // For a 40-byte header with a full 8-bit palette this is 14 + 40 + 1024 = 1078.
        const std::uint32_t pixelOffset = 14 + *headerSize + paletteBytes;
        // Three little-endian 32-bit fields after the two letters make up the 14-byte file header;
        // the middle one is reserved and stays 0.
        for (std::uint32_t v : {fileSize, 0u, pixelOffset})
            for (int i = 0; i < 4; ++i)
                file.append(static_cast<char>((v >> (8 * i)) & 0xFF));
        file.append(reinterpret_cast<const char*>(dib.Data()), static_cast<qsizetype>(dib.Size()));
        return QImage::fromData(file, "BMP");
    }

    // Parameters are mostly stored last to first, so y comes before x and a point is read as
    // (offset 2, offset 0). A missing parameter takes a default instead of stopping the playback.
    void Record(std::uint16_t function, const ByteReader& p)
    {
        switch (function) {
        case META_SAVEDC:
            m_saved.push_back(m_dc);
            break;
        case META_RESTOREDC: {
            int n = S16(p, 0);
            if (n < 0) {
                // A count of -1 takes the last saved state, -2 the one before it. The loop stops
                // at an empty stack and keeps the state reached so far.
                while (n++ < 0 && !m_saved.empty()) {
                    m_dc = m_saved.back();
                    m_saved.pop_back();
                }
                // The window may have come back with a different origin or extent, and the painter
                // does not follow m_dc by itself.
                ApplyTransform();
            }
            break;
        }
        case META_SETBKCOLOR:
            m_dc.bkColor = ColorRef(p, 0);
            break;
        case META_SETBKMODE:
            m_dc.opaqueBk = p.U16(0).value_or(2) == 2;
            break;
        case META_SETTEXTCOLOR:
            m_dc.textColor = ColorRef(p, 0);
            break;
        case META_SETTEXTALIGN:
            m_dc.textAlign = p.U16(0).value_or(0);
            break;
        case META_SETPOLYFILLMODE:
            m_dc.fillRule = p.U16(0).value_or(1) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
            break;
        case META_SETWINDOWORG:
            m_dc.windowOrg = QPointF(S16(p, 2), S16(p, 0));
            ApplyTransform();
            break;
        case META_SETWINDOWEXT:
            m_dc.windowExt = QSizeF(S16(p, 2), S16(p, 0));
            ApplyTransform();
            break;
        case META_MOVETO:
            m_dc.position = QPointF(S16(p, 2), S16(p, 0));
            break;
        case META_LINETO: {
            const QPointF to(S16(p, 2), S16(p, 0));
            m_painter.setPen(m_dc.pen);
            Cover(QRectF(m_dc.position, to));
            m_painter.drawLine(m_dc.position, to);
            // The end is the start of the next line, so a chain needs just one META_MOVETO.
            m_dc.position = to;
            break;
        }
        case META_SETPIXEL: {
            m_painter.save();
            m_painter.setPen(QPen(ColorRef(p, 0), 0));
            m_painter.drawPoint(QPointF(S16(p, 6), S16(p, 4)));
            m_painter.restore();
            break;
        }
        case META_RECTANGLE:
            Shape(Box(p, 0), [&] { m_painter.drawRect(Box(p, 0)); });
            break;
        case META_ELLIPSE:
            Shape(Box(p, 0), [&] { m_painter.drawEllipse(Box(p, 0)); });
            break;
        case META_ROUNDRECT: {
            // Height and width of the corner ellipse come before the box, which therefore starts
            // at 4. Halving turns them into radii.
            const double h = S16(p, 0), w = S16(p, 2);
            Shape(Box(p, 4),
                  [&] { m_painter.drawRoundedRect(Box(p, 4), std::abs(w) / 2, std::abs(h) / 2); });
            break;
        }
        case META_ARC:
        case META_PIE:
        case META_CHORD: {
            const QPointF end(S16(p, 2), S16(p, 0));
            const QPointF start(S16(p, 6), S16(p, 4));
            const QRectF box = Box(p, 8);
            // The angles below divide by the box's width and height.
            if (box.isEmpty())
                break;
            const QPointF c = box.center();
            // Angles in the box's own ellipse space, counter-clockwise as on screen.
            auto angle = [&](QPointF q) {
                // Dividing by the box's size turns the ellipse into a circle, and y is negated
                // because it grows downwards. In a box 200 by 100, the top right corner gives
                // (0.5, 0.5) and so 45 degrees.
                return std::atan2(-(q.y() - c.y()) / box.height(), (q.x() - c.x()) / box.width()) *
                       180.0 / std::numbers::pi;
            };
            const double a0 = angle(start);
            // The arc runs counter-clockwise from start to end. From 90 to 0 degrees the
            // difference is -90, so the span is 270; equal angles give the full ellipse.
            double span = angle(end) - a0;
            if (span <= 0)
                span += 360;
            // Qt takes angles in sixteenths of a degree, so 90 degrees is passed as 1440.
            Shape(box, [&] {
                if (function == META_ARC)
                    m_painter.drawArc(box, qRound(a0 * 16), qRound(span * 16));
                else if (function == META_PIE)
                    m_painter.drawPie(box, qRound(a0 * 16), qRound(span * 16));
                else
                    m_painter.drawChord(box, qRound(a0 * 16), qRound(span * 16));
            });
            break;
        }
        case META_POLYGON:
        case META_POLYLINE: {
            const QPolygonF polygon = Points(p, 2, p.U16(0).value_or(0));
            if (polygon.isEmpty())
                break;
            Shape(polygon.boundingRect(), [&] {
                if (function == META_POLYGON)
                    m_painter.drawPolygon(polygon, m_dc.fillRule);
                else
                    m_painter.drawPolyline(polygon);
            });
            break;
        }
        case META_POLYPOLYGON: {
            const std::size_t polygons = p.U16(0).value_or(0);
            // The point counts of all polygons come first, then their points. With two polygons
            // the counts are at 2 and 4 and the points start at 6.
            std::size_t off = 2 + polygons * 2;
            // The polygons share one path so that the fill rule works across them and an inner one
            // can cut a hole.
            QPainterPath path;
            path.setFillRule(m_dc.fillRule);
            for (std::size_t i = 0; i < polygons; ++i) {
                const std::size_t n = p.U16(2 + i * 2).value_or(0);
                const QPolygonF polygon = Points(p, off, n);
                // Without this polygon's length the next cannot be found, so reading stops; those
                // already added are still drawn.
                if (polygon.isEmpty())
                    break;
                path.addPolygon(polygon);
                path.closeSubpath();
                off += n * 4;
            }
            Shape(path.boundingRect(), [&] { m_painter.drawPath(path); });
            break;
        }
        case META_TEXTOUT: {
            const std::size_t n = p.U16(0).value_or(0);
            // Text is padded to an even length, and the position follows it. Five bytes take six,
            // so y is at 8 and x at 10.
            const std::size_t padded = (n + 1) & ~std::size_t(1);
            const auto bytes = p.Span(2, n);
            if (bytes.size() != n)
                break;
            const QPointF at(S16(p, 2 + padded + 2), S16(p, 2 + padded));
            Text(at, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(n)));
            break;
        }
        case META_EXTTEXTOUT: {
            const QPointF at(S16(p, 2), S16(p, 0));
            const std::size_t n = p.U16(4).value_or(0);
            const int options = p.U16(6).value_or(0);
            // Either of these option bits means that an 8-byte rectangle stands between the
            // options and the text.
            const std::size_t textOff = (options & 0x0006) ? 16 : 8;
            const auto bytes = p.Span(textOff, n);
            if (bytes.size() != n)
                break;
            Text(at, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(n)));
            break;
        }
        case META_STRETCHDIB:
        case META_DIBSTRETCHBLT:
        case META_DIBBITBLT: {
            // Parameters are stored last to first; the bitmap follows them.
            std::size_t base = 4; // raster operation
            // This extra word shifts all that follows: the bitmap starts at 22 here, at 20 for
            // META_DIBSTRETCHBLT and at 16 for META_DIBBITBLT.
            if (function == META_STRETCHDIB)
                base += 2; // colour usage
            int srcH = 0, srcW = 0, ySrc = 0, xSrc = 0, dstH = 0, dstW = 0, yDst = 0, xDst = 0;
            if (function == META_DIBBITBLT) {
                ySrc = S16(p, base);
                xSrc = S16(p, base + 2);
                // This record has one size for both source and destination, so nothing is scaled
                // beyond the window mapping.
                dstH = srcH = S16(p, base + 4);
                dstW = srcW = S16(p, base + 6);
                yDst = S16(p, base + 8);
                xDst = S16(p, base + 10);
                base += 12;
            } else {
                srcH = S16(p, base);
                srcW = S16(p, base + 2);
                ySrc = S16(p, base + 4);
                xSrc = S16(p, base + 6);
                dstH = S16(p, base + 8);
                dstW = S16(p, base + 10);
                yDst = S16(p, base + 12);
                xDst = S16(p, base + 14);
                base += 16;
            }
            const QImage image = Dib(p, base);
            if (image.isNull())
                break;
            // Without a positive source size the whole bitmap is used.
            const QRectF source =
                srcW > 0 && srcH > 0 ? QRectF(xSrc, ySrc, srcW, srcH) : QRectF(image.rect());
            Cover(QRectF(xDst, yDst, dstW, dstH));
            m_painter.drawImage(QRectF(xDst, yDst, dstW, dstH), image, source);
            break;
        }
        case META_CREATEPENINDIRECT:
            AddObject(PenObject{MakePen(p)});
            break;
        case META_CREATEBRUSHINDIRECT:
            AddObject(BrushObject{MakeBrush(p)});
            break;
        case META_CREATEFONTINDIRECT:
            AddObject(MakeFont(p));
            break;
        case META_DIBCREATEPATTERNBRUSH:
        case META_CREATEPATTERNBRUSH:
            // The pattern itself is not read; grey takes its place and the slot is filled.
            AddObject(BrushObject{QBrush(Qt::gray)});
            break;
        case META_CREATEPALETTE:
        case META_CREATEREGION:
            AddObject(OtherObject{});
            break;
        case META_SELECTOBJECT: {
            const std::size_t index = p.U16(0).value_or(0xFFFF);
            if (index >= m_objects.size())
                break;
            // Selecting copies the object into the state, so deleting it later does not change
            // what is in use. An empty slot matches no branch.
            const GdiObject& object = m_objects[index];
            if (const auto* pen = std::get_if<PenObject>(&object))
                m_dc.pen = pen->pen;
            else if (const auto* brush = std::get_if<BrushObject>(&object))
                m_dc.brush = brush->brush;
            else if (const auto* font = std::get_if<FontObject>(&object))
                m_dc.font = *font;
            break;
        }
        case META_DELETEOBJECT: {
            const std::size_t index = p.U16(0).value_or(0xFFFF);
            // The slot is emptied, not erased, because erasing would renumber the objects after
            // it.
            if (index < m_objects.size())
                m_objects[index] = std::monostate{};
            break;
        }
        default:
            break; // escapes, raster operations, palettes, mapping modes...
        }
    }

    ByteReader m_data;
    QPainter& m_painter;
    QRectF m_viewport;
    // Applied after the window mapping; the identity in the measuring pass.
    QTransform m_base;
    std::vector<GdiObject> m_objects;
    DcState m_dc;
    std::vector<DcState> m_saved;
    QRectF m_bounds;
};

struct Frame
{
    // Offset of the ordinary header: 0, or 22 behind a placeable one.
    std::size_t headerPos = 0;
    // In logical units; width or height may be negative when an axis is mirrored.
    QRectF window;
    QSize size;
};

// The first SETWINDOWEXT/ORG of a plain metafile give its frame.
bool FindWindow(const ByteReader& r, std::size_t pos, QRectF& window)
{
    QPointF org;
    // Gives up after 64 records, which bounds the search in a file that sets no extent. An origin
    // counts only if it comes before the extent; otherwise it is (0, 0).
    for (int guard = 0; guard < 64; ++guard) {
        const auto words = r.U32(pos);
        const auto function = r.U16(pos + 4);
        if (!words || !function || *words < 3 || *function == META_EOF)
            return false;
        if (*function == META_SETWINDOWORG)
            org = QPointF(static_cast<std::int16_t>(r.U16(pos + 8).value_or(0)),
                          static_cast<std::int16_t>(r.U16(pos + 6).value_or(0)));
        if (*function == META_SETWINDOWEXT) {
            const int ey = static_cast<std::int16_t>(r.U16(pos + 6).value_or(0));
            const int ex = static_cast<std::int16_t>(r.U16(pos + 8).value_or(0));
            window = QRectF(org, QSizeF(ex, ey));
            // A negative extent is accepted, but a zero one would leave a picture without area.
            return ex != 0 && ey != 0;
        }
        pos += std::size_t(*words) * 2;
    }
    return false;
}

bool ReadFrame(const ByteReader& r, Frame& frame)
{
    std::size_t pos = 0;
    bool placeable = r.U32(0) == kPlaceableKey;
    if (placeable) {
        const int left = static_cast<std::int16_t>(r.U16(6).value_or(0));
        const int top = static_cast<std::int16_t>(r.U16(8).value_or(0));
        const int right = static_cast<std::int16_t>(r.U16(10).value_or(0));
        const int bottom = static_cast<std::int16_t>(r.U16(12).value_or(0));
        const int inch = r.U16(14).value_or(0);
        if (inch == 0 || right == left || bottom == top)
            return false;
        frame.window = QRectF(QPointF(left, top), QPointF(right, bottom));
        // A frame 2540 units wide at 1270 units per inch is 2 inches, or 144 pixels. Anything
        // below one pixel is raised to 1 afterwards.
        const double w = std::abs(right - left) * double(CWmfPlayer::kDotsPerInch) / inch;
        const double h = std::abs(bottom - top) * double(CWmfPlayer::kDotsPerInch) / inch;
        frame.size = QSize(std::max(1, int(w)), std::max(1, int(h)));
        pos = kPlaceableSize;
    }
    const auto type = r.U16(pos);
    // Counted in words: 9 words are the 18 bytes of kHeaderSize.
    const auto headerWords = r.U16(pos + 2);
    if (!type || (*type != 1 && *type != 2) || headerWords != 9 || !r.Has(pos, kHeaderSize))
        return false;
    frame.headerPos = pos;
    if (!placeable) {
        if (!FindWindow(r, pos + kHeaderSize, frame.window))
            return false;
        // With no units per inch given, one logical unit becomes one pixel.
        frame.size =
            QSize(int(std::abs(frame.window.width())), int(std::abs(frame.window.height())));
    }
    return frame.size.width() <= CWmfPlayer::kMaxSide &&
           frame.size.height() <= CWmfPlayer::kMaxSide;
}

} // namespace

bool CWmfPlayer::IsMetafile(const QByteArray& data)
{
    // Applies the same test as Render, so a plain metafile without a usable window extent, or with
    // a side over the limit, gives false.
    const ByteReader r(data.constData(), std::size_t(data.size()), kByteOrderIntel);
    Frame frame;
    return ReadFrame(r, frame);
}

QImage CWmfPlayer::Render(const QByteArray& data)
{
    const ByteReader r(data.constData(), std::size_t(data.size()), kByteOrderIntel);
    Frame frame;
    if (!ReadFrame(r, frame))
        return {};
    // A frame of a few hundred bytes can name a picture of 67 megapixels.
    frame.size = decode_budget::MetafileDrawSize(frame.size);
    // Built from the size after the budget has been applied, so both passes work at the final
    // scale.
    const QRectF target(QPointF(0, 0), QSizeF(frame.size));
    // The header's object count, used for the initial number of empty slots.
    const std::size_t objects = r.U16(frame.headerPos + 10).value_or(0);
    const std::size_t records = frame.headerPos + kHeaderSize;

    // A first pass, drawn nowhere, finds where the drawing lies. A drawing that
    // does not keep inside its frame is fitted by its own bounds instead.
    QTransform base;
    {
        QPicture nowhere;
        QPainter painter(&nowhere);
        Player pass(r, painter, target, frame.window, objects);
        pass.Play(records);
        painter.end();
        const QRectF bounds = pass.Bounds();
        // One pixel of tolerance, so an outline on the frame's edge does not cause a refit.
        const QRectF slack = target.adjusted(-1, -1, 1, 1);
        if (bounds.width() > 0 && bounds.height() > 0 && !slack.contains(bounds)) {
            // Moves the drawing's corner to the origin, then scales. For a target 200 wide and
            // bounds from -100 to 300, the factor is 0.5 and the edges land on 0 and 200. Each
            // axis has its own factor, so proportions can change.
            base.translate(-bounds.left(), -bounds.top());
            base *= QTransform::fromScale(target.width() / bounds.width(),
                                          target.height() / bounds.height());
        }
    }

    QImage image(frame.size, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // A new QImage has undefined contents, and records need not paint the whole area.
    image.fill(Qt::white);
    // No anti-aliasing: metafiles are drawn as the system draws them.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A new Player is needed because the first pass left its state and object table changed.
    Player(r, painter, target, frame.window, objects, base).Play(records);
    painter.end();
    return image;
}
