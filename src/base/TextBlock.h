#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

class QPainter;

// A piece of text laid out as lines that fit a share of a rectangle's width,
// anchored at one of nine places of that rectangle and drawn line by line,
// optionally in its own colour and font (else the painter's).
class CTextBlock
{
public:
    CTextBlock() = default;
    explicit CTextBlock(const QString& text) : m_text(text) {}

    void SetColor(const QColor& color);
    void SetFont(const QFont& font);
    const QString& GetText() const { return m_text; }

    // Splits the text into lines no wider than widthPercent of the area's width
    // less both horizontal margins. A line ends at a line feed or at the
    // character that first makes it too wide (that character stays on it);
    // with breakChars, a line cut for width is cut again after the last of
    // those characters in it. Carriage returns and line feeds are trimmed from
    // both ends of a line; with trim or skipEmpty also spaces and tabs; with
    // skipEmpty empty lines are dropped. The painter gives the font unless the
    // block has its own; it may be null (the application font then).
    bool Layout(QPainter* painter, const QRect& area, int widthPercent, int marginX, int marginY,
                const QString& breakChars = {}, bool skipEmpty = false, bool trim = false);

    // Places the block: 1-3 top, 4-6 middle, 7-9 bottom rows; left, centre and
    // right in each row, margins kept from the edges. Other values do nothing.
    void Anchor(int position);

    // Draws the lines from the block's corner, each in a rectangle as wide as
    // the widest line with the given alignment (Qt::AlignHCenter ...).
    void DrawAt(QPainter* painter, Qt::Alignment flags, bool keepBackground);
    void Draw(QPainter* painter, int position, Qt::Alignment flags);
    void DrawAtPoint(QPainter* painter, int x, int y, Qt::Alignment flags, bool keepBackground);

    // The frame drawn behind the block: left 20, top y - 5, right the area's
    // width - 20, bottom y + lines x line height + 10.
    QRect GetFrameRect() const;

    const QStringList& Lines() const { return m_lines; }
    int LineHeight() const { return m_lineHeight; }
    int Widest() const { return m_widest; }
    int MaxWidth() const { return m_maxWidth; }
    int X() const { return m_x; }
    int Y() const { return m_y; }

private:
    QRect m_area;
    QString m_text;
    bool m_hasColor = false;
    QColor m_color;
    bool m_hasFont = false;
    QFont m_font;
    int m_maxWidth = 0;
    int m_widest = 0;
    int m_lineHeight = 0;
    int m_marginX = 0;
    int m_marginY = 0;
    QStringList m_lines;
    int m_x = 0;
    int m_y = 0;
};
