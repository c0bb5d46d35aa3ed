#pragma once

#include <QString>

#include <array>

// The sample the font window draws: its size from a table of 20 sizes, the
// four styles, and the text, the standard sample or a text of the user's.
// The family name goes into the text where it holds the first "%s"; the
// text is never used as a format.
class CFontPreview
{
public:
    static constexpr std::array<int, 20> kSizeTable = {6,  8,  10, 12, 14, 16, 18, 20, 24,  28,
                                                       32, 36, 42, 48, 56, 64, 76, 80, 100, 120};
    static constexpr int kDefaultSizeIndex = 11;

    // A size index out of the table's range is the default.
    explicit CFontPreview(int sizeIndex = kDefaultSizeIndex);

    int GetSizeIndex() const { return m_sizeIndex; }
    int GetSize() const { return kSizeTable[static_cast<size_t>(m_sizeIndex)]; }
    // One size up or down; false (nothing changes) at the table's ends.
    bool Enlarge();
    bool Shrink();
    // The default size and no style.
    void Restore();

    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    bool IsStyled() const { return bold || italic || underline || strikeout; }

    bool HasCustomText() const { return !m_customText.isEmpty(); }
    // With a text of the user's shown, back to the standard sample; else the
    // user's text (the profile value FontEditInfo) is shown.
    void ToggleCustomText(const QString& fontEditInfo);
    // The user's text as that value now holds it, or, when it is empty, a
    // line saying there is none.
    void ReadCustomText(const QString& fontEditInfo);

    // The sample for a family.
    QString SampleText(const QString& family) const;
    // "36pt bold italic ": the size and the styles that are on.
    QString SizeText() const;
    // "[2/30] DejaVu Sans : 36pt ".
    static QString InfoLine(int index, int count, const QString& family, const QString& sizeText);

private:
    int m_sizeIndex = kDefaultSizeIndex;
    QString m_customText;
};

// The text with its first "%s" replaced by the family name; every other
// character, "%" included, stays as it is.
QString FillFamilyName(const QString& text, const QString& family);

// The standard sample, with "%s" where the family name goes.
QString StandardSampleText();
