/*
 * Turns one chosen rule into marks on a photo list. Apply picks the rule by its mode: the date,
 * time and information rules each give ApplyRelation a test per picture, while typed names and
 * loaded selections become entries that MatchEntries looks up in the list. Saving, loading and
 * deleting work on the selection file of the list's folder. CPictureFacts sits below the rules as
 * a cache by path, so a picture's metadata is read when a rule first asks for it. A rule that
 * cannot run goes through Fail, whose message, style and focus the caller reads after Apply gives
 * false.
 */
#include "browser/ComplexSelect.h"

#include "base/MessageBoxCodes.h"
#include "browser/FormattedNames.h"
#include "browser/PhotoList.h"
#include "browser/SelectionFile.h"
#include "metadata/ExifInfo.h"
#include "metadata/ShootingTime.h"

#include <algorithm>
#include <cmath>

using namespace complex_select;

namespace {

// The control numbers the messages send the focus to.
constexpr int kIdInfoText = 1098;
constexpr int kIdEntries = 1115;
constexpr int kIdSaveName = 1099;

// Strips only space, tab, CR and LF. The CR matters because ReadEntries splits at LF alone, so a
// CRLF text leaves a CR at the end of each line.
QString TrimEntry(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

// The sequence number of a formatted name, when it has one.
std::optional<unsigned> SequenceOf(const QString& baseName)
{
    QString date, summary, detail;
    unsigned sequence = 0;
    if (ParseFormattedName(baseName, date, sequence, summary, detail))
        return sequence;
    // An undated name with sequence 0 counts as having no number; a dated name gives its sequence
    // even when it is 0.
    if (ParseUndatedFormattedName(baseName, sequence, summary, detail) && sequence != 0)
        return sequence;
    return std::nullopt;
}

// The number written as wide as the entry, zero-padded ("%0<n>u").
bool SequenceMatches(unsigned sequence, const QString& entry)
{
    // The entry's own length sets the width: sequence 7 matches "7" and "007". Sequence 12 matches
    // "12" and "0012" but not "2", since the padding never cuts digits off.
    return QStringLiteral("%1").arg(sequence, int(entry.size()), 10, QChar(u'0')) == entry;
}

} // namespace

// CPictureFacts ---------------------------------------------------------

CPictureFacts::CPictureFacts(const CPhotoList& list) : m_list(list) {}

// The reference points into the hash, so it holds only until the next call that may insert.
// Callers finish with it before they ask about another path.
CPictureFacts::Facts& CPictureFacts::At(const QString& path)
{
    // A stat for each file only when it is first met and after each read of
    // the list, not at every question of a rule.
    const unsigned read = m_list.GetReadCount();
    auto found = m_facts.find(path);
    // Within one read of the list the stored facts are taken as they are, without looking at the
    // file.
    if (found != m_facts.end() && found->read == read)
        return *found;
    const platform::CFileStamp now = platform::CFileStamp::Of(path);
    if (found == m_facts.end() || found->stamp != now) {
        // Inserting over an existing key replaces the whole entry, so a changed stamp drops the
        // time and the metadata together, with the flags that say they were read.
        found = m_facts.insert(path, Facts());
        found->stamp = now;
    }
    found->read = read;
    return *found;
}

std::optional<COleDateTime> CPictureFacts::ShootingTime(const QString& path)
{
    Facts& facts = At(path);
    if (!facts.timeRead) {
        // Set before the read, so that a failure is remembered too: a file without a usable time
        // is not opened again at each question, only after its stamp has changed.
        facts.timeRead = true;
        COleDateTime time;
        if (ReadExifShootingTime(path, time) && time.GetStatus() == COleDateTime::valid)
            facts.time = time;
    }
    return facts.time;
}

// One load of the metadata serves both Software and Model. As with the time, a failed load is
// remembered and leaves both without a value.
void CPictureFacts::ReadInfo(const QString& path, Facts& facts)
{
    if (facts.infoRead)
        return;
    facts.infoRead = true;
    const CExifInfo info(path, false);
    if (!info.IsLoaded())
        return;
    QString software;
    facts.software = info.GetSoftwareText(software);
    facts.model = info.Model();
}

std::optional<QString> CPictureFacts::Software(const QString& path)
{
    Facts& facts = At(path);
    ReadInfo(path, facts);
    return facts.software;
}

std::optional<QString> CPictureFacts::Model(const QString& path)
{
    Facts& facts = At(path);
    ReadInfo(path, facts);
    return facts.model;
}

// An empty time is stored as an answer as well: the picture is then known to have none, and
// ShootingTime does not open the file.
void CPictureFacts::SetShootingTime(const QString& path, const std::optional<COleDateTime>& time)
{
    Facts& facts = At(path);
    facts.timeRead = true;
    facts.time = time;
}

void CPictureFacts::SetMetadata(const QString& path, const CExifInfo& info)
{
    // Metadata that did not load says nothing about the picture, so the facts stay unread and a
    // later question still goes to the file.
    if (!info.IsLoaded())
        return;
    Facts& facts = At(path);
    facts.infoRead = true;
    QString software;
    facts.software = info.GetSoftwareText(software);
    facts.model = info.Model();
}

// CComplexSelect --------------------------------------------------------

CComplexSelect::CComplexSelect(CPhotoList& list, CPictureFacts& facts)
    : m_list(list), m_facts(facts)
{}

// Gives false in every case, so that a rule can report and leave in one return statement.
bool CComplexSelect::Fail(const QString& message, unsigned style, int focus)
{
    m_message = message;
    m_messageStyle = style;
    m_focus = focus;
    return false;
}

QStringList CComplexSelect::ReadEntries(const QString& text)
{
    QStringList entries;
    std::set<QString> seen;
    for (const QString& line : text.split(u'\n')) {
        const QString entry = TrimEntry(line);
        // The set only filters repeats, and the list keeps the order. The comparison is made after
        // trimming and minds case: "a" and " a" become one entry, "a" and "A" stay two.
        if (!entry.isEmpty() && seen.insert(entry).second)
            entries << entry;
    }
    return entries;
}

bool CComplexSelect::Apply(const ComplexSelectParams& params)
{
    // Cleared first so that nothing remains from an earlier rule. False with an empty message is
    // possible: the user declined to replace a saved selection.
    m_message.clear();
    m_messageStyle = 0;
    m_focus = 0;
    switch (params.mode) {
    case kModeAll:
        m_list.SetAllMarks(1);
        return true;
    case kModeNone:
        m_list.SetAllMarks(0);
        return true;
    case kModeInvert:
        m_list.InvertMarks();
        return true;
    case kModeByDate:
        return SelectByDate(params);
    case kModeByTime:
        return SelectByTime(params);
    case kModeByInfo:
        return SelectByInfo(params);
    case kModeByNames:
        return SelectByNames(params);
    case kModeSave:
        return SaveSelection(params);
    case kModeLoad:
        return LoadSelection(params);
    case kModeDelete:
        return DeleteSelection(params);
    default:
        // Picking by hand is the jump dialog's work; the dialog runs it.
        return true;
    }
}

// Intersect and reselect clear a mark before the test, so the test must not depend on the mark of
// the picture it is asked about. Union skips marked pictures and intersect unmarked ones, which
// spares the test and any file read behind it. With marks 1,1,0 and matches on the last two
// pictures, reselect gives 0,1,1, union 1,1,1, exclude 1,0,0 and intersect 0,1,0.
void CComplexSelect::ApplyRelation(int relation, const std::function<bool(int)>& matches)
{
    const unsigned value = relation == kRelationExclude ? 0 : 1;
    const int count = m_list.GetCount();
    for (int i = 1; i <= count; ++i) {
        switch (relation) {
        case kRelationIntersect:
            if (m_list.GetMark(i) == 0)
                continue;
            m_list.SetMark(i, 0);
            break;
        case kRelationReselect:
            m_list.SetMark(i, 0);
            break;
        case kRelationExclude:
            break;
        default: // union
            if (m_list.GetMark(i) != 0)
                continue;
            break;
        }
        if (matches(i))
            m_list.SetMark(i, value);
    }
}

// A date in the name wins over the one in the file and spares opening it, but only when the name
// as a whole parses as a dated formatted name. Other pictures are judged by their shooting time,
// and may have no date at all.
std::optional<COleDateTime> CComplexSelect::DateOf(int index)
{
    COleDateTime date;
    if (ParseDateKey(m_list.GetBaseName(index), date) != kDateKeyNone &&
        date.GetStatus() == COleDateTime::valid) {
        QString key, summary, detail;
        unsigned sequence = 0;
        if (ParseFormattedName(m_list.GetBaseName(index), key, sequence, summary, detail))
            return date;
    }
    return m_facts.ShootingTime(m_list.GetFilePath(index));
}

bool CComplexSelect::SelectByDate(const ComplexSelectParams& params)
{
    // The times of day in the parameters are dropped and both end days count whole: from and to on
    // the same day cover 00:00:00 to 23:59:59 of it.
    COleDateTime from(params.from.GetYear(), params.from.GetMonth(), params.from.GetDay(), 0, 0, 0);
    COleDateTime to(params.to.GetYear(), params.to.GetMonth(), params.to.GetDay(), 23, 59, 59);
    // An end before the start means no end: from 10 May to 1 May takes all pictures dated 10 May
    // or later.
    const bool openEnd = to < from;
    ApplyRelation(params.relation, [&](int i) {
        const std::optional<COleDateTime> date = DateOf(i);
        if (!date)
            return false;
        return from <= *date && (openEnd || *date <= to);
    });
    return true;
}

bool CComplexSelect::SelectByTime(const ComplexSelectParams& params)
{
    const int current = m_list.GetCurrent();
    const int count = m_list.GetCount();
    if (current < 1 || current > count)
        return true;
    // The time rule goes by the shooting time in the file alone, since a date in a name is not
    // asked for here.
    const std::optional<COleDateTime> reference = m_facts.ShootingTime(m_list.GetFilePath(current));
    if (!reference) {
        m_list.SetMark(current, params.relation == kRelationExclude ? 0 : 1);
        return true;
    }
    // The chain of shots no more than the limit apart, walked from the
    // current picture both ways; the first gap ends it on that side.
    std::vector<char> inChain(count + 1, 0);
    inChain[current] = 1;
    for (const int step : {-1, 1}) {
        // The last picture taken into the chain is the one the next is measured against, not the
        // current picture. With a limit of 15, shots at 10:00, 10:12 and 10:25 are all in the
        // chain of the first, though the last is 25 minutes away from it.
        COleDateTime last = *reference;
        for (int i = current + step; i >= 1 && i <= count; i += step) {
            const std::optional<COleDateTime> time = m_facts.ShootingTime(m_list.GetFilePath(i));
            // A picture without a time cannot be measured, so it ends the chain on its side just
            // as a gap does.
            if (!time)
                break;
            // The absolute value lets the list run in either time order. The distance is rounded
            // to whole minutes and the limit itself still belongs to the chain: with 15, a
            // distance of 15 stays and 16 ends it.
            const double minutes = std::fabs((*time - last).GetTotalMinutes());
            if (std::llround(minutes) > params.minutes)
                break;
            inChain[i] = 1;
            last = *time;
        }
    }
    ApplyRelation(params.relation, [&](int i) { return inChain[i] != 0; });
    return true;
}

bool CComplexSelect::SelectByInfo(const ComplexSelectParams& params)
{
    if (params.infoText.isEmpty()) {
        static const QString prompts[] = {
            QStringLiteral("请输入待选中图片的关键信息！"),
            QStringLiteral("请输入需要选中图片的编辑程序名！"),
            QStringLiteral("请输入需要选中图片的相机型号信息！"),
            QStringLiteral("请输入需要选中图片的类型！"),
        };
        // The prompts stand in the order of the kInfo numbers, 0 to 3; the clamp keeps any other
        // kind inside the array.
        const int kind = std::clamp(params.infoKind, 0, 3);
        return Fail(prompts[kind], MB_ICONINFORMATION, kIdInfoText);
    }
    const QString text = params.infoText.toLower();
    ApplyRelation(params.relation, [&](int i) {
        switch (params.infoKind) {
        case kInfoSoftware: {
            // A picture whose metadata gives no value does not match, so reselect and intersect
            // leave it unmarked.
            const std::optional<QString> software = m_facts.Software(m_list.GetFilePath(i));
            return software && software->toLower().contains(text);
        }
        case kInfoModel: {
            const std::optional<QString> model = m_facts.Model(m_list.GetFilePath(i));
            return model && model->toLower().contains(text);
        }
        case kInfoType:
            // The type must match as a whole, apart from case, while the other kinds accept the
            // text anywhere in theirs.
            return m_list.GetExt(i).compare(params.infoText, Qt::CaseInsensitive) == 0;
        default:
            return m_list.GetBaseName(i).toLower().contains(text);
        }
    });
    return true;
}

bool CComplexSelect::SelectByNames(const ComplexSelectParams& params)
{
    const QStringList entries = ReadEntries(params.entriesText);
    if (entries.isEmpty())
        return Fail(QStringLiteral("请输入待选中图片的序号或文件名！"), MB_ICONINFORMATION,
                    kIdEntries);
    MatchEntries(entries, params.inOrder, params.relation);
    return true;
}

// Gives the 1-based index of the first hit at or after from, or 0. Within a pass the list order
// decides, whether a picture is hit by its number, its base name or its full file name.
int CComplexSelect::FindEntry(const QString& entry, int from, bool onlySelected) const
{
    // A name as the picture spells it wins: "a" of a saved selection is
    // "a.jpg", not "A.jpg" before it; a name typed in another case still finds one.
    const int count = m_list.GetCount();
    for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (int i = std::max(from, 1); i <= count; ++i) {
            if (onlySelected && m_list.GetMark(i) == 0)
                continue;
            const std::optional<unsigned> sequence = SequenceOf(m_list.GetBaseName(i));
            if (sequence && SequenceMatches(*sequence, entry))
                return i;
            if (entry.compare(m_list.GetBaseName(i), cs) == 0 ||
                entry.compare(m_list.GetFileName(i), cs) == 0)
                return i;
        }
    }
    return 0;
}

// All searches finish before the first mark changes, because FindEntry reads the marks when only
// selected pictures count. When nothing is found, reselect and intersect clear the whole list, and
// union and exclude change nothing.
void CComplexSelect::MatchEntries(const QStringList& entries, bool inOrder, int relation)
{
    // Intersect keeps the selected pictures that an entry names and clears
    // the rest, so its search looks at selected pictures only.
    const bool onlySelected = relation == kRelationIntersect;
    std::set<int> matched;
    int previous = 0;
    const auto match = [&](const QString& entry) {
        // In order, each search starts after the last hit, and an entry not found does not move
        // that point. In a list a, b, c the entries "c", "a" find only c, as the search for "a"
        // starts behind it; without the order both are found.
        const int found = FindEntry(entry, inOrder ? previous + 1 : 1, onlySelected);
        if (found != 0) {
            matched.insert(found);
            previous = found;
        }
    };
    for (const QString& entry : entries)
        match(entry);
    // Commas, plain or full-width, separate entries only when no whole line found a picture, so a
    // file name with a comma in it can still be found. "001,003" is then looked up as "001" and
    // "003".
    if (matched.empty()) {
        previous = 0;
        for (const QString& entry : entries) {
            QString list = entry;
            list.replace(QStringLiteral("，"), QStringLiteral(","));
            for (const QString& piece : list.split(u',')) {
                const QString trimmed = TrimEntry(piece);
                if (!trimmed.isEmpty())
                    match(trimmed);
            }
        }
    }
    const int count = m_list.GetCount();
    for (int i = 1; i <= count; ++i) {
        const bool hit = matched.count(i) != 0;
        switch (relation) {
        case kRelationReselect:
        case kRelationIntersect:
            m_list.SetMark(i, hit && (relation == kRelationReselect || m_list.GetMark(i) != 0));
            break;
        case kRelationExclude:
            if (hit)
                m_list.SetMark(i, 0);
            break;
        default:
            if (hit)
                m_list.SetMark(i, 1);
            break;
        }
    }
}

bool CComplexSelect::SaveSelection(const ComplexSelectParams& params)
{
    const QString name = params.saveName.trimmed();
    const QString failed = QStringLiteral("保存选择信息失败！");
    // A name that would break the file's section lines cannot be kept.
    if (name.isEmpty() || name.contains(u'[') || name.contains(u']') || name.contains(u'\n') ||
        name.contains(u'\r'))
        return Fail(failed, MB_ICONSTOP, kIdSaveName);
    CSelectionFile file(CSelectionFile::PathOf(m_list.GetFolder()));
    // A file that does not load ends the save here, before anything is written.
    if (!file.Load())
        return Fail(failed, MB_ICONSTOP);
    if (file.HasSection(name)) {
        const QString question =
            QStringLiteral("选择信息“") + name + QStringLiteral("”已经存在，需要覆盖吗？");
        if (!m_confirm || !m_confirm(question))
            return false;
    }
    // The names are collected in list order and without extension; LoadSelection relies on this
    // order for its search.
    QStringList lines;
    const int count = m_list.GetCount();
    for (int i = 1; i <= count; ++i)
        if (m_list.GetMark(i) != 0)
            lines << m_list.GetBaseName(i);
    if (!file.WriteSection(name, lines))
        return Fail(failed, MB_ICONSTOP);
    return true;
}

bool CComplexSelect::LoadSelection(const ComplexSelectParams& params)
{
    CSelectionFile file(CSelectionFile::PathOf(m_list.GetFolder()));
    std::optional<QStringList> lines;
    if (file.Load())
        lines = file.Section(params.loadName);
    // A file that does not load, a selection that is not there and one without lines all end in
    // the same message, before any mark is touched.
    if (!lines || lines->isEmpty())
        return Fail(QStringLiteral("获取选择信息失败！"), MB_ICONSTOP);
    // The saved lines are in the order of the list they came from; a search
    // in order must follow that order, not the order of their texts.
    MatchEntries(ReadEntries(lines->join(u'\n')), true, params.relation);
    return true;
}

bool CComplexSelect::DeleteSelection(const ComplexSelectParams& params)
{
    // Works on the file alone: the marks of the list stay as they are.
    CSelectionFile file(CSelectionFile::PathOf(m_list.GetFolder()));
    if (file.Load())
        file.DeleteSection(params.loadName);
    return true;
}
