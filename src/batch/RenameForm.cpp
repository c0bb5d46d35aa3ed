/*
 * Keeps the fields of one rename and works out the new title from them, with no window of its own.
 * Open loads the picture and the stored choices, FillFromTitle splits the old title into date,
 * number and caption, and the setters then change single fields. BuildTitle turns the fields back
 * into a name, CheckCurrent tests that name against the folder, and SaveProfile stores the values
 * from which a later Open starts. A second set of fields, the user's own values, is what Reset and
 * the two toggles return to. m_keyChanged records that the date or number may have moved, until
 * TakeKeyChanged collects it.
 */
#include "batch/RenameForm.h"

#include "base/PathUtils.h"
#include "batch/PhotoFileOps.h"
#include "batch/RenameRules.h"
#include "browser/FormattedNames.h"
#include "platform/NativePath.h"
#include "platform/Profile.h"

#include <algorithm>
#include <atomic>

namespace {

// One flag for all forms in the process: Open reads it and SaveProfile writes it, so a form that
// never gets to SaveProfile leaves the next one's date check as it was. It is lost when the
// program ends.
std::atomic<bool> g_rememberedUseDate{true};

QString Key(const char* name)
{
    return QString::fromLatin1(name);
}

QString JoinPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? QString(folder + name)
                                             : QString(folder + QLatin1Char('/') + name);
}

// The status is tested first, so an invalid date equals no day, not even the -1 values that
// SaveProfile stores for one.
bool SameDay(const COleDateTime& a, int year, int month, int day)
{
    return a.GetStatus() == COleDateTime::valid && a.GetYear() == year && a.GetMonth() == month &&
           a.GetDay() == day;
}

// Names with a line break or another control character are refused like
// the nine forbidden characters: the detail edit takes several lines, and
// such a name cannot be typed or shown again.
bool HasControlChars(const QString& name)
{
    return std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20; });
}

QString RenameErrorCaption()
{
    return QStringLiteral("重命名错误");
}

} // namespace

void CRenameForm::Open(const Picture& picture, bool formatted, PhotoScope scope,
                       const COleDateTime& now)
{
    m_picture = picture;
    m_now = now;
    m_scope = scope;
    m_date = now;
    m_keyChanged = false;
    m_detailCleared = false;
    m_wrongMode = false;
    // Any stored value other than 0 counts as the shooting time, as does a missing one. This and
    // m_useDate must be set before FillFromTitle, which reads both, the choice by way of
    // ApplyTimeRule.
    m_dateChoice = CProfile::GetInt(Key("RenameDateChoice"), 1) == 0 ? 0 : 1;
    m_reference = m_dateChoice == 0 && !picture.raw;
    m_useDate = RememberedUseDate();
    m_formatted = formatted;
    // The scopes over several pictures always build dated formatted names.
    if (m_scope != SCOPE_CURRENT) {
        m_formatted = true;
        m_useDate = true;
    }
    if (!m_formatted) {
        m_sequence = 0;
        m_summary.clear();
        m_detail = platform::DisplayName(picture.title);
    } else {
        FillFromTitle(picture.title);
    }
    // A camera-made old name is no detail worth keeping; the detail of a
    // formatted name ("b" of "…（a：b）") is the user's own and stays.
    if (m_detail == picture.title && IsPlainAsciiName(m_detail)) {
        m_detail.clear();
        m_detailCleared = true;
    }
    // Saved last, after the camera-made detail is cleared, so that Reset gives back the empty
    // detail and not the camera's name.
    SaveUserValues();
}

// Tries the dated form first, then the undated one, and takes anything else as a free name. Only
// that last case reads the stored day and number; a dated title brings its own key and number, and
// an undated one its number.
void CRenameForm::FillFromTitle(const QString& title)
{
    QString key;
    unsigned sequence = 0;
    if (ParseFormattedName(title, key, sequence, m_summary, m_detail)) {
        COleDateTime date;
        const int type = ParseDateKey(key, date);
        if (type >= kDateKeyYear && type <= kDateKeyDay)
            m_precision = type;
        // A key without a valid date leaves m_date alone; when called from Open that is the
        // clock's time.
        if (date.GetStatus() == COleDateTime::valid)
            m_date = date;
        m_sequence = sequence;
        return;
    }
    if (ParseUndatedFormattedName(title, sequence, m_summary, m_detail)) {
        m_sequence = sequence;
        return;
    }
    // An unformatted name: the last caption's summary, the old name as the
    // detail, and a number after the last one given on the stored day.
    m_summary = CProfile::GetString(Key("RenameLastSummary"));
    m_detail = platform::DisplayName(title);
    if (!m_useDate) {
        m_sequence = 0;
        return;
    }
    // Must run before the comparison below, because it sets the m_date that is compared with the
    // stored day. The result can be dropped: with false passed in, no notice is ever asked for.
    ApplyTimeRule(false);
    const COleDateTime today = m_now;
    const int year = CProfile::GetInt(Key("RenameYear"), today.GetYear());
    const int month = CProfile::GetInt(Key("RenameMonth"), today.GetMonth());
    const int day = CProfile::GetInt(Key("RenameDay"), today.GetDay());
    const int last = CProfile::GetInt(Key("RenameSn"), int(m_sequence));
    // With 150 stored for the same day the new number is 200; on another day counting starts at
    // 100. Under the manual choice m_date is itself the stored day when that is valid, so the
    // count carries on. With nothing stored yet, today and 0 stand in, which gives 50 for a
    // picture of today. The max keeps a negative stored number from wrapping to a huge unsigned
    // one.
    m_sequence = SameDay(m_date, year, month, day) ? unsigned(std::max(last, 0)) + 50 : 100;
}

// Sets m_date, and in most cases m_precision, from the date choice. The shooting time is used for
// a single picture only. In the scopes over several pictures choice 1 stays in force, m_date is
// just the clock's time and the precision is left alone; FolderParams hands the choice on.
bool CRenameForm::ApplyTimeRule(bool userClicked)
{
    m_date = m_now;
    bool notice = false;
    if (m_dateChoice == 1 && m_scope == SCOPE_CURRENT) {
        if (m_picture.shootingTime && m_picture.shootingTime->GetStatus() == COleDateTime::valid) {
            m_date = *m_picture.shootingTime;
            m_precision = kDateKeyDay;
            return false;
        }
        // The field itself is changed, not a local copy: the manual block below then runs, Enables
        // opens the manual controls, and SaveProfile stores 0 unless the choice is made again.
        m_dateChoice = 0;
        notice = userClicked;
    }
    if (m_dateChoice == 0) {
        COleDateTime stored;
        stored.SetDate(CProfile::GetInt(Key("RenameYear"), m_now.GetYear()),
                       CProfile::GetInt(Key("RenameMonth"), m_now.GetMonth()),
                       CProfile::GetInt(Key("RenameDay"), m_now.GetDay()));
        // A stored day that is not a date (-1 after an invalid one) would
        // give names without a date key: today's day stands in.
        m_date = stored.GetStatus() == COleDateTime::valid
                     ? stored
                     : COleDateTime(m_now.GetYear(), m_now.GetMonth(), m_now.GetDay(), 0, 0, 0);
        // A stored precision outside year to day is replaced by day, so DateKey gets a precision
        // in the known range.
        const int type = CProfile::GetInt(Key("RenameTimeType"), kDateKeyDay);
        m_precision = type >= kDateKeyYear && type <= kDateKeyDay ? type : kDateKeyDay;
    }
    return notice;
}

bool CRenameForm::ChooseDate(int choice)
{
    m_dateChoice = choice == 0 ? 0 : 1;
    const bool notice = ApplyTimeRule(true);
    // The chosen date becomes the user's own, so Reset returns to it and not to the date found at
    // opening.
    m_userDate = m_date;
    if (!m_useDate)
        m_sequence = 0;
    m_keyChanged = true;
    return notice;
}

void CRenameForm::SetDate(const COleDateTime& date)
{
    m_date = date;
    m_userDate = date;
    // Has to follow the change of m_date, since the proposal looks for files under the key that
    // DateKey builds from it.
    ProposeNumber();
    m_keyChanged = true;
}

// A value outside year to day is ignored. The number stays as it is although the key changes with
// the precision; CheckCurrent tests the pair later.
void CRenameForm::SetPrecision(int precision)
{
    if (precision < kDateKeyYear || precision > kDateKeyDay)
        return;
    m_precision = precision;
    m_keyChanged = true;
}

// Switching the date off sets the number to 0, and switching it on again does not bring the old
// one back; Reset does, from the user's values.
void CRenameForm::SetUseDate(bool on)
{
    m_useDate = on;
    if (!on)
        m_sequence = 0;
    m_keyChanged = true;
}

void CRenameForm::SetScope(PhotoScope scope)
{
    m_scope = scope;
    ApplyScopeRule();
}

// Several pictures can only be given dated formatted names, so both settings are forced on here.
// Wrong-text mode suspends the rule, and SetWrongTextMode calls this again on leaving the mode to
// catch up with a scope chosen meanwhile.
void CRenameForm::ApplyScopeRule()
{
    if (m_scope != SCOPE_CURRENT && !m_wrongMode) {
        if (!m_formatted)
            SetFormatted(true);
        m_useDate = true;
    }
    if (!m_useDate && !m_wrongMode)
        m_sequence = 0;
}

void CRenameForm::SetFormatted(bool on)
{
    // Without this return, a second switch to the free name would wrap the name already built in
    // m_detail into another formatted one.
    if (on == m_formatted)
        return;
    if (!on) {
        // The free name starts as the name the fields describe.
        m_detail = FormatDatedName(DateKey(), m_sequence, m_summary, m_detail);
        m_formatted = false;
    } else {
        m_formatted = true;
        // The copy is needed: FillFromTitle writes m_detail while it still reads its title
        // argument, so passing m_detail itself would change the title under it.
        const QString freeName = m_detail;
        FillFromTitle(freeName);
        SaveUserValues();
    }
    if (!m_useDate)
        m_sequence = 0;
}

void CRenameForm::SetWrongTextMode(bool on)
{
    m_wrongMode = on;
    if (!on)
        ApplyScopeRule();
}

// m_keyChanged stays untouched, here and in EditDetail, because NamePosition looks at the date key
// and number and not at the caption.
void CRenameForm::EditSummary(const QString& text)
{
    m_summary = text;
    m_userSummary = text;
}

void CRenameForm::EditDetail(const QString& text)
{
    m_detail = text;
    m_userDetail = text;
}

void CRenameForm::EditSequence(unsigned sequence)
{
    m_sequence = sequence;
    m_userSequence = sequence;
    m_keyChanged = true;
}

void CRenameForm::SetWrongTexts(const QString& wrong, const QString& replacement)
{
    m_wrong = wrong;
    m_replacement = replacement;
}

// Precision is not among the saved values and stays as last set, so the date key may still differ
// from the one at opening.
void CRenameForm::Reset()
{
    m_sequence = m_userSequence;
    m_date = m_userDate;
    m_summary = m_userSummary;
    m_detail = m_userDetail;
    m_keyChanged = true;
}

// The user's own text is only read here, which lets a second call switch back. When it equals the
// stored summary, the call changes nothing.
void CRenameForm::ToggleLastSummary()
{
    const QString last = CProfile::GetString(Key("RenameLastSummary"));
    m_summary = m_summary == last ? m_userSummary : last;
}

void CRenameForm::ToggleLastDetail()
{
    const QString last = CProfile::GetString(Key("RenameLastDetail"));
    m_detail = m_detail == last ? m_userDetail : last;
}

void CRenameForm::SaveUserValues()
{
    m_userSequence = m_sequence;
    m_userDate = m_date;
    m_userSummary = m_summary;
    m_userDetail = m_detail;
}

// Does nothing for free or undated names. Undated numbers are settled in CheckCurrent instead.
void CRenameForm::ProposeNumber()
{
    if (!m_formatted || !m_useDate)
        return;
    m_sequence =
        ProposeSequenceNumber(m_picture.folder, DateKey(), m_picture.ext, m_sequence, nullptr);
}

// Starts from the defaults of RenameEnables and sets what the fields allow. In wrong-text mode it
// returns early, so the summary, number, date and preview entries keep their default of false.
RenameEnables CRenameForm::Enables() const
{
    RenameEnables e;
    const bool current = m_scope == SCOPE_CURRENT;
    const bool manual = m_dateChoice == 0;
    e.shootingLabel = current ? QStringLiteral("数码Exif时间") : QStringLiteral("Exif时间优先");
    e.formattedCheck = current && !m_wrongMode;
    e.useDateCheck = !m_wrongMode;
    e.wrongTexts = m_wrongMode;
    e.detail = !m_formatted || m_useDetail;
    if (m_wrongMode) {
        e.reference = false;
        return e;
    }
    e.summary = m_formatted && m_useSummary;
    e.spin = m_formatted;
    e.number = m_formatted && current;
    // Over several pictures the picker stays open even with the shooting time chosen; for one
    // picture it needs a formatted, dated name and the manual choice.
    e.datePicker = !current || (m_formatted && manual && m_useDate);
    e.reference = m_formatted && m_useDate && current && !m_picture.raw;
    e.timeRadios = m_formatted && m_useDate;
    e.precisionRadios = e.timeRadios && manual;
    e.previews = e.reference && m_reference;
    return e;
}

QString CRenameForm::DateKey() const
{
    return FormatDateKey(m_date, m_precision);
}

// The settings for using summary and detail have no effect here; they act through Enables and
// FolderParams.
QString CRenameForm::BuildTitle() const
{
    if (!m_formatted)
        return m_detail;
    if (!m_useDate)
        return FormatUndatedName(m_summary, m_detail, m_sequence);
    return FormatDatedName(DateKey(), m_sequence, m_summary, m_detail);
}

QString CRenameForm::OldPath() const
{
    return JoinPath(m_picture.folder, OldFileName());
}

// Checks run from cheap to costly: same name, forbidden characters, empty title, then the folder.
// It is not const because an undated clash moves m_sequence.
RenameCheck CRenameForm::CheckCurrent()
{
    RenameCheck check;
    QString title = BuildTitle();
    QString fileName = title + QLatin1Char('.') + m_picture.ext;
    // Comes before the character checks, so a picture whose present name would be refused can
    // still keep it.
    if (fileName == OldFileName())
        return check;
    const auto refuse = [&](RenameCheck::Kind kind, const QString& text) {
        check.kind = kind;
        check.caption = RenameErrorCaption();
        check.text = text;
        return check;
    };
    if (HasForbiddenNameChars(fileName) || HasControlChars(fileName))
        return refuse(RenameCheck::Forbidden, ForbiddenNameCharsText());
    // An empty name would leave only the extension: a hidden file.
    if (title.trimmed().isEmpty())
        return refuse(RenameCheck::Forbidden, QStringLiteral("文件名不能为空！"));
    if (m_formatted && m_useDate) {
        // Key and number alone decide, whatever the caption: two pictures of one day both numbered
        // 50 clash even when their summaries differ.
        const QString clash =
            FindDatedClash(m_picture.folder, DateKey(), m_sequence, m_picture.ext, OldPath());
        if (!clash.isEmpty()) {
            check.clash = clash;
            return refuse(RenameCheck::DatedClash,
                          QStringLiteral("您命名的图片与以下图片具有相同的时间点！\n\t") + clash +
                              QStringLiteral("\n请重新选择图片时间或者序号！"));
        }
    } else if (m_formatted) {
        // The undated form: another picture of this caption takes the next
        // free number.
        QString path = OldPath();
        QString exts;
        // Summary a, detail b and extension jpg give the pattern （a：b*.jpg, where the star stands
        // for whatever follows the detail. The caption cannot bring in a star or question mark of
        // its own, as the check above has refused them.
        const QString probe =
            JoinPath(m_picture.folder, QChar(u'（') + m_summary + QChar(u'：') + m_detail +
                                           QStringLiteral("*.") + m_picture.ext);
        if (FindMatchingFile(probe, path, exts, nullptr)) {
            const unsigned free = FindFreeUndatedNumber(m_picture.folder, m_summary, m_detail,
                                                        m_sequence, m_picture.ext, OldPath());
            if (free == 0)
                return refuse(RenameCheck::Exhausted,
                              QStringLiteral("所有图片的索引已经分配完毕！"));
            // The new number stays in the form, so SaveProfile stores it too. The name must be
            // rebuilt and compared again, because the free number can be the one the picture
            // already has.
            m_sequence = free;
            title = BuildTitle();
            fileName = title + QLatin1Char('.') + m_picture.ext;
            if (fileName == OldFileName())
                return check;
        }
    }
    check.kind = RenameCheck::Rename;
    check.newPath = JoinPath(m_picture.folder, fileName);
    return check;
}

// With 12 of 12 pictures selected the result is SCOPE_ALL, with 11 it stays SCOPE_SELECTED. An
// empty list never turns a selection into the whole folder.
PhotoScope CRenameForm::EffectiveScope(PhotoScope scope, int selectedCount, int pictureCount)
{
    if (scope == SCOPE_SELECTED && pictureCount > 0 && selectedCount >= pictureCount)
        return SCOPE_ALL;
    return scope;
}

CRenameParams CRenameForm::FolderParams(CPhotoList* list) const
{
    CRenameParams params;
    params.list = list;
    params.useShootingTime = m_dateChoice == 1;
    params.manualTime = m_date;
    params.useSummary = m_useSummary;
    params.useDetail = m_useDetail;
    params.summary = m_summary;
    params.detail = m_detail;
    return params;
}

// With a free name only the two choices are stored, so the last caption, day and number survive
// for the next formatted name. The -1 parts written for an invalid date make ApplyTimeRule fall
// back to today.
void CRenameForm::SaveProfile() const
{
    CProfile::WriteInt(Key("RenameDateChoice"), m_dateChoice);
    if (m_formatted) {
        const bool valid = m_date.GetStatus() == COleDateTime::valid;
        CProfile::WriteInt(Key("RenameSn"), int(m_sequence));
        CProfile::WriteInt(Key("RenameYear"), valid ? m_date.GetYear() : -1);
        CProfile::WriteInt(Key("RenameMonth"), valid ? m_date.GetMonth() : -1);
        CProfile::WriteInt(Key("RenameDay"), valid ? m_date.GetDay() : -1);
        CProfile::WriteInt(Key("RenameTimeType"), m_precision);
        CProfile::WriteString(Key("RenameLastSummary"), m_summary);
        CProfile::WriteString(Key("RenameLastDetail"), m_detail);
    }
    SetRememberedUseDate(m_useDate);
}

// Of 5 pictures, position 1 gives 1 and 2, position 4 gives 3 and 4, and position 9 is pulled back
// to 5 and gives 4 and 5. A count of 0 also yields 1 and 1, so the caller has to know that the
// list is not empty.
NeighbourPair CRenameForm::NeighboursAt(int p, int count)
{
    if (count <= 1)
        return {1, 1};
    if (count == 2)
        return {1, 2};
    p = std::clamp(p, 1, count);
    if (p == 1)
        return {1, 2};
    return {p - 1, p};
}

int CRenameForm::NamePosition(std::span<const QString> baseNames) const
{
    return FindNamePosition(baseNames, DateKey(), m_sequence);
}

// Both titles are parsed into locals first, so a false result leaves the form unchanged.
bool CRenameForm::FitBetween(const QString& earlierTitle, const QString& laterTitle)
{
    QString key1, key2, summary1, summary2, detail1, detail2;
    unsigned n1 = 0, n2 = 0;
    if (!ParseFormattedName(earlierTitle, key1, n1, summary1, detail1) ||
        !ParseFormattedName(laterTitle, key2, n2, summary2, detail2))
        return false;
    COleDateTime date1, date2;
    const int type1 = ParseDateKey(key1, date1);
    const int type2 = ParseDateKey(key2, date2);
    // The coarser of the two keys.
    m_precision = std::clamp(std::min(type1, type2), int(kDateKeyYear), int(kDateKeyDay));
    const unsigned before = m_sequence;
    const bool sameDate = date1.GetStatus() == COleDateTime::valid &&
                          date2.GetStatus() == COleDateTime::valid && date1 == date2;
    // On one date, 100 and 200 give 150; on different dates an earlier number of 100 also gives
    // 150, by adding 50. The halves are cut off, so 100 and 101 give 100 again; whether a number
    // is taken is left to CheckCurrent.
    m_sequence = sameDate ? (n1 + n2) / 2 : n1 + 50;
    // The number held before the call picks the day. If it was 300 and the new one is 150, the
    // later picture's date is taken; if it was 120, the earlier one's.
    const COleDateTime& date = m_sequence < before ? date2 : date1;
    if (date.GetStatus() == COleDateTime::valid)
        m_date = date;
    // A text is taken over only when both neighbours share it; otherwise the user's own returns,
    // which also drops one taken over by an earlier call.
    m_summary = summary1 == summary2 ? summary1 : m_userSummary;
    m_detail = detail1 == detail2 ? detail1 : m_userDetail;
    m_keyChanged = true;
    return true;
}

// Fields are written only once the neighbour's title has parsed, so false means nothing changed.
bool CRenameForm::Adopt(const QString& neighbourTitle, const QString& beyondTitle, bool before)
{
    QString key, summary, detail;
    unsigned n = 0;
    if (!ParseFormattedName(neighbourTitle, key, n, summary, detail))
        return false;
    COleDateTime date;
    const int type = ParseDateKey(key, date);
    if (type >= kDateKeyYear && type <= kDateKeyDay)
        m_precision = type;
    if (date.GetStatus() == COleDateTime::valid)
        m_date = date;
    m_summary = summary;
    m_detail = detail;
    QString beyondKey, ignored1, ignored2;
    unsigned beyond = 0;
    // Between 100 and 200 under the same key the number becomes 150, on either side. Without such
    // a picture beyond, 100 leads to 50 before it or 150 after it. Below 50 the result is 0, since
    // the unsigned subtraction would wrap.
    if (ParseFormattedName(beyondTitle, beyondKey, beyond, ignored1, ignored2) &&
        beyondKey == key) {
        m_sequence = (n + beyond) / 2;
    } else if (before) {
        m_sequence = n >= 50 ? n - 50 : 0;
    } else {
        m_sequence = n + 50;
    }
    m_keyChanged = true;
    return true;
}

bool CRenameForm::RememberedUseDate()
{
    return g_rememberedUseDate.load();
}

void CRenameForm::SetRememberedUseDate(bool on)
{
    g_rememberedUseDate.store(on);
}
