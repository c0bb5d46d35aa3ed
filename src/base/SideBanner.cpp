#include "base/SideBanner.h"

#include "base/GradientBitmap.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kTitleCellHeight = 16;

} // namespace

QFont SideBannerFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Noto Sans CJK SC")});
    font.setBold(true);
    // A Windows font height counts the whole cell; Qt's pixel size is the em.
    int pixelSize = kTitleCellHeight;
    font.setPixelSize(pixelSize);
    while (pixelSize > 1 && QFontMetrics(font).height() > kTitleCellHeight) {
        font.setPixelSize(--pixelSize);
    }
    return font;
}

void DrawSideBanner(QPainter* painter, COLORREF from, COLORREF to, const QString& title,
                    const QRect& strip)
{
    if (!painter || strip.isEmpty())
        return;
    painter->drawImage(strip.topLeft(),
                       CreateGradientBitmap(from, to, strip.width(), strip.height(), 0, 256));
    if (title.isEmpty())
        return;

    painter->save();
    const QFont font = SideBannerFont();
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->setBackgroundMode(Qt::TransparentMode);
    // The text's top-left corner sits at (left + 2, bottom - 4); turned a quarter
    // to the left, the text reads upward and its cell lies to the right of it.
    painter->translate(strip.left() + 2, strip.top() + strip.height() - 4);
    painter->rotate(-90);
    painter->drawText(QPoint(0, QFontMetrics(font).ascent()), title);
    painter->restore();
}
