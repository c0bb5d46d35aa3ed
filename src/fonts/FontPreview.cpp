/*
 * Keeps the sample's size as an index into a fixed table, so stepping up or down can only land on
 * a listed size. The text has two states: an empty custom text means the standard sample, and a
 * filled one replaces it. Both go through the same family-name substitution, and the size, the
 * styles and the position become the one-line caption.
 */
#include "fonts/FontPreview.h"

// The check keeps GetSize's unchecked table access in bounds: an index of -1 or 20 becomes 11,
// which is 36pt.
CFontPreview::CFontPreview(int sizeIndex)
    : m_sizeIndex(sizeIndex >= 0 && sizeIndex < int(kSizeTable.size()) ? sizeIndex
                                                                       : kDefaultSizeIndex)
{}

bool CFontPreview::Enlarge()
{
    if (m_sizeIndex + 1 >= int(kSizeTable.size()))
        return false;
    ++m_sizeIndex;
    return true;
}

bool CFontPreview::Shrink()
{
    if (m_sizeIndex <= 0)
        return false;
    --m_sizeIndex;
    return true;
}

void CFontPreview::Restore()
{
    bold = italic = underline = strikeout = false;
    m_sizeIndex = kDefaultSizeIndex;
}

void CFontPreview::ToggleCustomText(const QString& fontEditInfo)
{
    if (HasCustomText())
        m_customText.clear();
    else
        ReadCustomText(fontEditInfo);
}

void CFontPreview::ReadCustomText(const QString& fontEditInfo)
{
    // The fallback line is never empty, so HasCustomText turns true even without a stored text and
    // the next toggle returns to the standard sample.
    m_customText = fontEditInfo.isEmpty()
                       ? QStringLiteral("Sorry, No Information to set to be displayed\n"
                                        "还没有设置显示信息")
                       : fontEditInfo + QStringLiteral("\n\n");
}

QString CFontPreview::SampleText(const QString& family) const
{
    return FillFamilyName(HasCustomText() ? m_customText : StandardSampleText(), family);
}

QString CFontPreview::SizeText() const
{
    QString text = QString::number(GetSize()) + QStringLiteral("pt ");
    if (bold)
        text += QStringLiteral("bold ");
    if (italic)
        text += QStringLiteral("italic ");
    if (underline)
        text += QStringLiteral("underline ");
    if (strikeout)
        text += QStringLiteral("strikeout ");
    return text;
}

QString CFontPreview::InfoLine(int index, int count, const QString& family, const QString& sizeText)
{
    // The index counts from zero: index 1 of 30 gives "[2/30] ".
    return u'[' + QString::number(index + 1) + u'/' + QString::number(count) +
           QStringLiteral("] ") + family + QStringLiteral(" : ") + sizeText;
}

QString FillFamilyName(const QString& text, const QString& family)
{
    QString filled = text;
    const qsizetype at = filled.indexOf(QStringLiteral("%s"));
    // The search runs once, before the replacement, so a "%s" inside the family name itself is not
    // expanded.
    if (at >= 0)
        filled.replace(at, 2, family);
    return filled;
}

QString StandardSampleText()
{
    return QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ\n"
                          "abcdefghijklmnopqrstuvwxyz\n"
                          "1234567890\n"
                          "~`!@#$%^&*()_+-=[]{}|\\:;\"'<>,.?/\n"
                          "中文字体示例（%s）\n\n");
}
