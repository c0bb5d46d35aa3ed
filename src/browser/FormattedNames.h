#pragma once

// Formatted picture names, date keys and the reading of date-time texts.
//
// A formatted name is a file title (the name without its extension) in one
// of two forms:
//   dated:   date key "+" four-digit sequence, optionally "（" summary "：" detail "）"
//            2008-05-01+0003（西湖：断桥）, 2008-05+0012
//   undated: "（" summary "：" detail "）" or "（" summary "：" detail "+" sequence "）"
//            （西湖：断桥+0002）
// The date key is "%Y", "%Y-%m" or "%Y-%m-%d" of the shooting date. The
// brackets and the colon are full-width; the parser also takes the
// full-width comma "，" as the separator of the dated form.

#include "platform/OleDateTime.h"

#include <QString>
#include <QStringList>

#include <span>

class CExifInfo;

// Date key types.
constexpr int kDateKeyNone = 0;
constexpr int kDateKeyYear = 1;
constexpr int kDateKeyMonth = 2;
constexpr int kDateKeyDay = 3;

// The dated form. Always resets sequence, summary and detail first; the date
// text is set only on success. A refused name gives false with detail = the
// whole name (so an unformatted name is its own detail).
bool ParseFormattedName(const QString& name, QString& dateText, unsigned& sequence,
                        QString& summary, QString& detail);
// The undated form, with the same conventions.
bool ParseUndatedFormattedName(const QString& name, unsigned& sequence, QString& summary,
                               QString& detail);
// Either form.
bool IsFormattedName(const QString& name);

// The caption part of a dated name: empty when summary and detail are both
// empty, else "（summary：detail）" (an empty one of the two still gives the
// brackets and the colon).
QString FormatSummaryPart(const QString& summary, const QString& detail);

// The writers' side of the grammar: "%s+%04u" plus the description when
// summary or detail is not empty; and "（%s：%s）" or "（%s：%s+%04u）".
QString FormatDatedName(const QString& dateKey, unsigned sequence, const QString& summary = {},
                        const QString& detail = {});
QString FormatUndatedName(const QString& summary, const QString& detail, unsigned sequence = 0);

// Two display lines for a picture: the parts of a formatted name, else the
// IPTC headline and caption of its metadata (when both are there and not
// empty). False when neither gives lines.
bool GetNameInfo(const CExifInfo* info, const QString& name, QString& line1, QString& line2);
// The viewer overlay's variant: its own first-line text as prefix, which
// replaces a summary that begins with a month.day pair. An empty prefix is
// GetNameInfo.
bool GetNameInfoForDisplay(const CExifInfo* info, const QString& name, QString& line1,
                           QString& line2, const QString& prefix);

// MatchesInitial for a picture's base name: an undated formatted name
// matches by its summary or its detail, any other name as a whole.
bool NameMatchesInitial(const QString& name, char letter);

// The text before the first "（", or the whole name.
QString GetNameBeforeBracket(const QString& name);
// A camera-made name such as DSC_0012: only ASCII letters, digits, '-' and
// '_', not all digits, not empty.
bool IsPlainAsciiName(const QString& text);
// Whether the text begins with a month.day pair ("%02d.%02d").
bool IsMonthDayText(const QString& text);

// The "-"-separated numbers of a date key: 1 to 3 parts, or 0 for none or
// more than three. A part that reads as 0 is counted and ends the reading.
int ReadDateKeyParts(const QString& text, int* year, int* month, int* day);
// The date key type, with out set to the first day the key covers at
// 00:00:00 (an impossible date leaves out invalid; the type still counts).
int ParseDateKey(const QString& text, COleDateTime& out);
// "%Y", "%Y-%m" or "%Y-%m-%d" for the types 1 to 3; empty for any other type.
QString FormatDateKey(const COleDateTime& date, int type);

// Where a new name of the date key and sequence goes in a list of base names
// in natural order: the 1-based position of the first name whose first
// characters are not smaller than "%s+%04u" (code units); the count when none.
int FindNamePosition(std::span<const QString> baseNames, const QString& dateKey, unsigned sequence);
int FindDatePosition(std::span<const QString> baseNames, const COleDateTime& date, int type,
                     unsigned sequence);

// One picture's share of the automatic-naming check: a formatted name, or an
// unformatted one whose file has (or lacks) a date taken (read with a full
// metadata read, normalised).
enum class NameCheck
{
    Formatted,
    UnformattedWithDate,
    UnformattedWithoutDate
};
NameCheck CheckNameForAutoNaming(const QString& baseName, const QString& path);
// The verdict over a run of checks: true when at least one name is
// unformatted and every unformatted one has a date taken.
class CAutoNamingVerdict
{
public:
    // False once the answer is known to be false (the rest need not be read).
    bool Add(NameCheck check);
    bool Result() const { return m_unformatted && !m_missingDate; }

private:
    bool m_unformatted = false;
    bool m_missingDate = false;
};
