/*
 * Breaks a text into lines, places the resulting block in a rectangle and paints it. Layout comes
 * first: it stores the lines, the widest width, the line height, the area and the margins, from
 * which Anchor derives the block's corner and DrawAt the rectangle of each line. A font set on the
 * block must be set before Layout, or the measured widths won't match what is drawn.
 */
#include "base/TextBlock.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>

namespace {

bool IsLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Eats from both ends only, so blanks inside the line stay. The begin < end tests stop the two
// scans from crossing; a line of nothing but trimmed characters comes back empty.
QString TrimLine(QStringView line, bool blanksToo)
{
    auto trimmed = [&](QChar c) { return IsLineEnd(c) || (blanksToo && IsBlank(c)); };
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && trimmed(line[begin]))
        ++begin;
    while (end > begin && trimmed(line[end - 1]))
        --end;
    return line.sliced(begin, end - begin).toString();
}

} // namespace

void CTextBlock::SetColor(const QColor& color)
{
    m_hasColor = true;
    m_color = color;
}

void CTextBlock::SetFont(const QFont& font)
{
    m_hasFont = true;
    m_font = font;
}

bool CTextBlock::Layout(QPainter* painter, const QRect& area, int widthPercent, int marginX,
                        int marginY, const QString& breakChars, bool skipEmpty, bool trim)
{
    if (m_text.isEmpty())
        return true;
    m_lines.clear();
    m_area = area;
    const QFont font = m_hasFont ? m_font : painter ? painter->font() : QGuiApplication::font();
    // Measuring for the painter's device keeps widths in step with its resolution, which may
    // differ from the screen's.
    const QFontMetrics metrics(font, painter ? painter->device() : nullptr);

    m_marginX = marginX;
    m_marginY = marginY;
    // An area 200 wide with marginX 10 and 50 percent leaves (200 - 20) * 50 / 100 = 90 pixels.
    m_maxWidth = (area.width() - 2 * marginX) * widthPercent / 100;
    m_widest = 0;
    m_lineHeight = 0;

    const QStringView text(m_text);
    qsizetype p = 0;
    while (p < text.size()) {
        const QStringView rest = text.sliced(p);
        qsizetype taken = rest.size();
        bool cutForWidth = false;
        int width = 0;
        if (rest[0] == u'\n') {
            // A line feed at the start of the rest ends an empty line; without
            // this a blank line between two paragraphs would vanish.
            taken = 1;
        } else {
            width = metrics.horizontalAdvance(rest.first(1).toString());
            for (qsizetype n = 2; n <= rest.size(); ++n) {
                // Here width still measures the first n - 1 characters, so the one that overflowed
                // stays on the line. With 10-pixel characters and a maximum of 25, the test first
                // holds at n = 4 and 3 are taken. Starting at n = 2 means at least one character
                // is consumed even when the maximum is 0 or negative, so the outer loop ends.
                if (width > m_maxWidth) {
                    taken = n - 1;
                    cutForWidth = true;
                    break;
                }
                if (rest[n - 1] == u'\n') {
                    taken = n;
                    break;
                }
                width = metrics.horizontalAdvance(rest.first(n).toString());
            }
        }
        m_widest = std::max(m_widest, width);
        m_lineHeight = std::max(m_lineHeight, metrics.height());

        // Only a line cut for width looks back for a break character: a line
        // that ended at its line feed already fits.
        if (cutForWidth && !breakChars.isEmpty()) {
            // Cuts after the break character, which stays on this line: with a blank as breaker,
            // "ab cd" cut at 5 characters shrinks to "ab " and "cd" starts the next. One at index
            // 0 is not considered, and if none is found the cut for width stands.
            for (qsizetype i = taken - 1; i > 0; --i) {
                if (breakChars.contains(rest[i])) {
                    taken = i + 1;
                    break;
                }
            }
        }

        const QString line = TrimLine(rest.first(taken), trim || skipEmpty);
        if (!(skipEmpty && line.isEmpty()))
            m_lines.append(line);
        // Advances by the untrimmed length, also when the line was dropped, so trimmed characters
        // are not read again.
        p += taken;
    }
    return true;
}

void CTextBlock::Anchor(int position)
{
    if (position < 1 || position > 9)
        return;
    const int left = m_area.x();
    const int top = m_area.y();
    // The edge is computed as x + width because QRect::right() is one pixel less.
    const int right = m_area.x() + m_area.width();
    const int bottom = m_area.y() + m_area.height();
    const int height = static_cast<int>(m_lines.size()) * m_lineHeight;

    // Position 6 gives row 5 / 3 = 1 and column 5 % 3 = 2, the middle right. Margins shift the
    // outer rows and columns only; the centred ones ignore them.
    const int row = (position - 1) / 3;
    if (row == 0)
        m_y = top + m_marginY;
    else if (row == 1)
        m_y = top + (bottom - height - top) / 2;
    else
        m_y = bottom - height - m_marginY;

    const int column = (position - 1) % 3;
    if (column == 0)
        m_x = left + m_marginX;
    else if (column == 1)
        m_x = left + (right - m_widest - left) / 2;
    else
        m_x = right - m_marginX - m_widest;
}

void CTextBlock::DrawAt(QPainter* painter, Qt::Alignment flags, bool keepBackground)
{
    if (m_text.isEmpty() || !painter)
        return;
    // The background mode and pen set here stay on the painter after the call; the font is put
    // back at the end.
    if (!keepBackground)
        painter->setBackgroundMode(Qt::TransparentMode);
    if (m_hasColor)
        painter->setPen(m_color);
    const QFont oldFont = painter->font();
    if (m_hasFont)
        painter->setFont(m_font);

    if (!(flags & Qt::AlignVertical_Mask))
        flags |= Qt::AlignTop;
    // Lines are already broken, so Qt must not wrap them again, and glyphs reaching outside their
    // rectangle are still painted.
    const int textFlags = static_cast<int>(flags) | Qt::TextSingleLine | Qt::TextDontClip;
    QRect lineRect(m_x, m_y, m_widest, m_lineHeight);
    for (const QString& line : m_lines) {
        painter->drawText(lineRect, textFlags, line);
        lineRect.translate(0, m_lineHeight);
    }
    painter->setFont(oldFont);
}

void CTextBlock::Draw(QPainter* painter, int position, Qt::Alignment flags)
{
    Anchor(position);
    DrawAt(painter, flags, false);
}

void CTextBlock::DrawAtPoint(QPainter* painter, int x, int y, Qt::Alignment flags,
                             bool keepBackground)
{
    // Replaces any corner Anchor computed, and GetFrameRect follows the new y.
    m_x = x;
    m_y = y;
    DrawAt(painter, flags, keepBackground);
}

// Needs Layout and a placed block. With y 100, 3 lines of 16 and an area 400 wide it spans x 20 to
// 380 and y 95 to 158. The area's own x is not added.
QRect CTextBlock::GetFrameRect() const
{
    const int left = 20;
    const int top = m_y - 5;
    const int right = m_area.width() - 20;
    const int bottom = m_y + static_cast<int>(m_lines.size()) * m_lineHeight + 10;
    return QRect(left, top, right - left, bottom - top);
}
