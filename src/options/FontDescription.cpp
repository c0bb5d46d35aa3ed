/*
 * Turns a font into one line of text and back. Parsing is all or nothing: the family must not be
 * empty and the three numbers after it must lie within their ranges, so a caller gets no
 * half-filled font.
 */
#include "options/FontDescription.h"

#include <QStringList>

namespace {

constexpr int kMaxSize = 500;
constexpr int kMaxWeight = 1000;

} // namespace

QString FormatFontDescription(const FontDescription& font)
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(font.family)
        .arg(font.size)
        .arg(font.weight)
        .arg(font.italic ? 1 : 0);
}

std::optional<FontDescription> ParseFontDescription(const QString& text)
{
    // The family may itself hold commas: the three numbers are the last fields.
    QStringList fields = text.split(u',');
    if (fields.size() < 4)
        return std::nullopt;
    bool ok[3] = {};
    // Taking fields from the end turns "A,B,12,400,0" into italic 0, weight 400 and size 12, and
    // the rest is joined again as the family "A,B".
    const int italic = fields.takeLast().trimmed().toInt(&ok[0]);
    const int weight = fields.takeLast().trimmed().toInt(&ok[1]);
    const int size = fields.takeLast().trimmed().toInt(&ok[2]);
    FontDescription font;
    font.family = fields.join(u',').trimmed();
    if (!ok[0] || !ok[1] || !ok[2] || font.family.isEmpty())
        return std::nullopt;
    if (size < 1 || size > kMaxSize || weight < 1 || weight > kMaxWeight ||
        (italic != 0 && italic != 1))
        return std::nullopt;
    font.size = size;
    font.weight = weight;
    font.italic = italic == 1;
    return font;
}
