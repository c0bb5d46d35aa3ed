/*
 * Renames a folder's pictures in bulk: by date and number, by new captions, or by replacing text
 * in names. In a rename by date, files that share a title form one group and move together; the
 * scan collects groups and times, then picks a route. Route A sorts by date and, when formatted
 * names already exist, first moves every group to an interim name; route B numbers only
 * unformatted pictures, in title order. The renames of a run go through one folder listing, which
 * the number search also reads. The photo list is re-read after the renames, so positions in it
 * hold only until then.
 */
#include "batch/FolderRename.h"

#include "base/Extensions.h"
#include "base/PathUtils.h"
#include "batch/FolderNames.h"
#include "batch/PhotoFileOps.h"
#include "batch/RenameRules.h"
#include "browser/FormattedNames.h"
#include "browser/PhotoList.h"
#include "metadata/ShootingTime.h"
#include "metadata/xImageRAW.h"
#include "platform/SafeWrite.h"
#include "platform/WriteJournal.h"

#include <QDateTime>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace {

// Takes the extension without its dot; callers strip it with mid(1).
bool IsJpegExt(const QString& ext)
{
    static const QStringList jpeg = {QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                     QStringLiteral("jpe"), QStringLiteral("jfif")};
    return jpeg.contains(ext, Qt::CaseInsensitive);
}

// Day key "2024-05-01" with sequence 50 gives "2024-05-01+0050". Four digits are the minimum
// width, so 10050 is written in full.
QString DatedPrefix(const QString& dateKey, unsigned sequence)
{
    return dateKey + QStringLiteral("+%1").arg(sequence, 4, 10, QLatin1Char('0'));
}

void AddFailures(CRenameReport& report, const FileOpErrors& errors)
{
    for (const FileOpError& e : errors)
        report.failures << e.caption + QLatin1Char(' ') + e.text;
}

// The shooting time as the camera RAW decoder gives it: its time stamp, in
// local time.
bool ReadRawShootingTime(const QString& path, COleDateTime& out)
{
    CxImageRAW raw;
    // A zero time stamp counts as no time, so the file is reported as untimed instead of being
    // dated 1970.
    if (raw.Load(path, false, true) != CxImageRAW::kDecoded || raw.Info().m_tTimestamp == 0)
        return false;
    out = COleDateTime::FromQDateTime(QDateTime::fromSecsSinceEpoch(raw.Info().m_tTimestamp));
    return out.GetStatus() == COleDateTime::valid;
}

// One picture of the folder: a title with its JPEG and RAW files, which are
// renamed together and keep one title.
struct Group
{
    // Set by the scan and left alone afterwards: the key into the recorded times and the old
    // selection, and the name to go back to.
    QString oldTitle;
    QStringList exts; // with their dots, as on disk
    QString title;    // the title the files carry now
    bool formatted = false;
    bool dated = false; // the old title is a dated formatted name
    QString oldSummary;
    QString oldDetail;
    COleDateTime date;
    // True only from the interim pass until the group has its final name or is on its way back.
    bool temporary = false; // under its hidden interim name
    bool failed = false;
};

// Re-reads the list after a rename, keeping the current position and
// selecting the renamed pictures that were selected.
void RefreshList(CPhotoList& list, const std::set<QString>& select, bool selectNames)
{
    // The position is kept as a number, not as a name, so it may stand for another picture once
    // names have changed.
    const int current = list.GetCurrent();
    list.Refresh();
    list.SetCurrent(current);
    if (selectNames)
        list.SelectByNames(select);
}

// List positions run from 1 to GetCount() inclusive.
std::set<QString> SelectedNames(const CPhotoList& list)
{
    std::set<QString> names;
    for (int i = 1; i <= list.GetCount(); ++i) {
        if (list.GetMark(i))
            names.insert(list.GetFileName(i));
    }
    return names;
}

// The state of one run. It keeps references to the parameters and the report, which must outlive
// it, and reads the list's folder while being constructed, so params.list must not be null.
class CFolderRenamer
{
public:
    CFolderRenamer(const CRenameParams& params, CBatchProgress* progress, CRenameReport& report)
        : m_params(params), m_progress(progress), m_report(report),
          m_names(params.list->GetFolder())
    {}

    void Run();

private:
    void Scan();
    bool Cancelled() const { return m_progress && m_progress->IsCancelled(); }
    void Step()
    {
        if (m_progress)
            m_progress->Step();
    }
    QString PathOf(const QString& title, const QString& ext) const
    {
        return m_names.PathOf(title + ext);
    }
    bool RenameGroup(Group& g, const QString& newTitle);
    void RestoreGroup(Group& g);
    void RestoreAll();
    // Whether the journal could not be written since the run began: the run
    // stops then, and every picture under its interim name goes back.
    bool JournalBroke() const { return platform::JournalWriteFailures() != m_journalFailures; }
    void StopForJournal();
    COleDateTime DateRouteA(const Group& g) const;
    COleDateTime DateRouteB(const Group& g) const;
    void Number(Group& g, bool routeA, bool tempPass);
    void RouteA();
    void RouteB();

    const CRenameParams& m_params;
    CBatchProgress* m_progress;
    CRenameReport& m_report;
    CFolderNames m_names;
    std::vector<Group> m_groups;
    bool m_anyFormatted = false;
    bool m_anyUnformatted = false;
    // Meaningful only when shooting times are asked for; the first file without one clears it for
    // the whole folder.
    bool m_allTimed = true;
    // Keyed by the name at scan time, so the times can still be found while the files carry
    // interim names.
    std::map<QString, COleDateTime> m_times; // file name -> shooting time
    std::set<QString> m_selected;            // file names selected before
    std::set<QString> m_select;              // file names to select after
    unsigned m_step = 50;
    unsigned m_number = 0;
    // The count at construction, so that failures from before this run do not stop it.
    quint64 m_journalFailures = platform::JournalWriteFailures();
    // Stands in for "no picture yet": a first picture with any other date starts at m_step.
    COleDateTime m_previous{1970, 2, 1, 1, 1, 1};
};

void CFolderRenamer::Scan()
{
    // The map's natural title order carries over to m_groups. It is the numbering order of route B
    // and settles ties between equal dates in route A.
    std::map<QString, Group, NaturalNameLess> groups;
    for (const QString& name : m_names.Files()) {
        const QString ext = GetFileExt(name);
        // Fewer than two characters means no extension, or a dot with nothing after it.
        if (ext.size() < 2 || !(IsJpegExt(ext.mid(1)) || IsRawExtension(ext.mid(1))))
            continue;
        Group& g = groups[GetFileTitle(name)];
        g.exts << ext;
    }
    for (auto& [title, g] : groups) {
        g.oldTitle = g.title = title;
        // Decides which file is renamed first and whose time is used first. The order is by code
        // unit, so ".CR2" comes before ".jpg".
        g.exts.sort();
        unsigned sequence = 0;
        QString key;
        g.dated = ParseFormattedName(title, key, sequence, g.oldSummary, g.oldDetail);
        if (!g.dated)
            g.oldSummary = g.oldDetail = QString();
        g.formatted = IsFormattedName(title);
        m_anyFormatted |= g.formatted;
        m_anyUnformatted |= !g.formatted;
        // One untimed file already rules out route A, and route B reads its times itself, so
        // reading the remaining files would be wasted work.
        if (!m_params.useShootingTime || !m_allTimed)
            continue;
        for (const QString& ext : g.exts) {
            const QString path = PathOf(title, ext);
            COleDateTime time;
            const bool timed = IsRawExtension(ext.mid(1)) ? ReadRawShootingTime(path, time)
                                                          : ReadExifShootingTime(path, time);
            if (!timed) {
                m_allTimed = false;
                break;
            }
            m_times[title + ext] = time;
        }
    }
    for (auto& [title, g] : groups)
        m_groups.push_back(std::move(g));
}

// Renames every file of the group to newTitle; the files follow the title
// the first one finally took. When one fails, those already renamed go back.
bool CFolderRenamer::RenameGroup(Group& g, const QString& newTitle)
{
    // If "A" is asked for and the first file ends up as "A-1", the next extension asks for "A-1"
    // too, which keeps the pair under one title.
    QString taken = newTitle;
    std::vector<QString> done;
    for (const QString& ext : g.exts) {
        QString finalTitle;
        FileOpErrors errors;
        const int result = RenamePhotoFile(PathOf(g.title, ext), PathOf(taken, ext), nullptr,
                                           &finalTitle, &errors, &m_names);
        AddFailures(m_report, errors);
        if (result != kRenameDone) {
            // No errors are collected on the way back; the failure that caused it is already in
            // the report. g.title has not changed yet, so it still names the place to return to.
            for (const QString& back : done)
                RenamePhotoFile(PathOf(taken, back), PathOf(g.title, back), nullptr, nullptr,
                                nullptr, &m_names);
            return false;
        }
        taken = finalTitle;
        done.push_back(ext);
    }
    g.title = taken;
    return true;
}

void CFolderRenamer::RestoreGroup(Group& g)
{
    if (!g.temporary)
        return;
    // Cleared before the attempt, so a second call for the same group does nothing.
    g.temporary = false;
    if (!RenameGroup(g, g.oldTitle)) {
        m_report.failures
            << QStringLiteral("%1%2 → %3").arg(g.title, g.exts.join(u'/'), g.oldTitle);
    } else if (g.title != g.oldTitle) {
        // The old name was taken meanwhile: the picture kept its caption
        // under the free name next to it.
        m_report.failures << QStringLiteral("%1 → %2").arg(g.oldTitle, g.title);
    }
}

void CFolderRenamer::RestoreAll()
{
    // Groups that already have their final name are not temporary and keep it.
    for (Group& g : m_groups)
        RestoreGroup(g);
}

void CFolderRenamer::StopForJournal()
{
    for (Group& g : m_groups) {
        // Counted before RestoreGroup clears the flag. A group whose own rename just failed is no
        // longer temporary, or never was, and was counted where it failed, so it is not counted
        // twice.
        if (g.temporary)
            m_report.failed += int(g.exts.size());
        RestoreGroup(g);
    }
}

COleDateTime CFolderRenamer::DateRouteA(const Group& g) const
{
    if (!m_params.useShootingTime)
        return m_params.manualTime;
    for (const QString& ext : g.exts) {
        // Looked up by the old title, because g.title may be the interim one by now.
        const auto found = m_times.find(g.oldTitle + ext);
        if (found != m_times.end())
            return found->second;
    }
    return m_params.manualTime;
}

// Reads the times again, since the scan stopped at its first untimed file and m_times may be
// incomplete. A picture without a time gets the manual one.
COleDateTime CFolderRenamer::DateRouteB(const Group& g) const
{
    if (m_params.useShootingTime) {
        for (const QString& ext : g.exts) {
            COleDateTime time;
            if (ReadExifShootingTime(PathOf(g.title, ext), time))
                return time;
        }
    }
    return m_params.manualTime;
}

// Gives the group its final name: the day key, the number (restarting at the
// step unless the picture was shot at the same moment as the one before,
// raised past the numbers taken) and the caption.
void CFolderRenamer::Number(Group& g, bool routeA, bool tempPass)
{
    const COleDateTime& date = g.date;
    const bool same = date.GetStatus() == COleDateTime::valid &&
                      m_previous.GetStatus() == COleDateTime::valid && date == m_previous;
    if (!same)
        m_number = m_step;
    m_previous = date;
    const QString key = date.Format(u"%Y-%m-%d");
    // With a step of 50, the day's first picture gets 0050. A second one shot at the same moment
    // keeps 50, finds it taken and gets 0100; a later one that day restarts at 50 and climbs to
    // 0150. An entry holds its number whatever its caption or extension.
    while (m_names.HasPrefix(DatedPrefix(key, m_number)))
        m_number += m_step;

    QString summary = m_params.useSummary ? m_params.summary : QString();
    QString detail = m_params.useDetail ? m_params.detail : QString();
    // Keeps the old title as the detail, so "IMG_1234" is not lost when it joins formatted names.
    // In route A without an interim pass, where no name was formatted, the old title is dropped.
    if (!m_params.useDetail && (!routeA || tempPass))
        detail = g.oldTitle;
    // A dated picture keeps the caption parts that are not being replaced; this overrides the old
    // title set as detail above.
    if (routeA && g.dated) {
        if (!m_params.useSummary)
            summary = g.oldSummary;
        if (!m_params.useDetail)
            detail = g.oldDetail;
    }
    const QString title = DatedPrefix(key, m_number) + FormatSummaryPart(summary, detail);
    if (m_progress)
        m_progress->SetStatus(g.oldTitle + g.exts.first());
    if (RenameGroup(g, title)) {
        // Must be cleared once the final name is taken, or a later cancel or journal stop would
        // rename the picture back.
        g.temporary = false;
        m_report.renamed += int(g.exts.size());
        for (const QString& ext : g.exts) {
            if (m_selected.count(g.oldTitle + ext))
                m_select.insert(g.title + ext);
        }
        return;
    }
    m_report.failed += int(g.exts.size());
    m_report.failures << QStringLiteral("%1 → %2").arg(g.oldTitle, title);
    // A picture is not left hidden under its interim name: it goes back.
    RestoreGroup(g);
}

void CFolderRenamer::RouteA()
{
    const bool tempPass = m_anyFormatted;
    const int n = int(m_groups.size());
    // Steps per group: the optional interim rename, fetching the date, and the final rename.
    if (m_progress)
        m_progress->SetRange(n * (tempPass ? 3 : 2));
    if (tempPass && !JournalRunFolder(m_names.Folder(), &m_report.notice)) {
        // Without a journal a kill would leave the pictures hidden: none moves.
        for (const Group& g : m_groups)
            m_report.failed += int(g.exts.size());
        return;
    }
    if (tempPass) {
        m_report.notice = QStringLiteral("所有图片将按照EXIF时间重新命名！");
        // Without this pass an old "2024-05-01+0050" would still hold its number while the folder
        // is renumbered, and the new sequence would have to skip it.
        for (int i = 0; i < n; ++i) {
            if (Cancelled()) {
                m_report.cancelled = true;
                RestoreAll();
                return;
            }
            // Out of the way of the new names under a hidden interim name that
            // keeps the old one, caption and all: should the run be killed,
            // the next start gives it back.
            Group& g = m_groups[i];
            if (RenameGroup(g, platform::InterimTitle(g.oldTitle))) {
                g.temporary = true;
            } else {
                // Left out of the later passes: RenameGroup has sent its files back, so it stays
                // under its old title.
                g.failed = true;
                m_report.failed += int(g.exts.size());
                m_report.failures << g.oldTitle;
                if (JournalBroke()) {
                    StopForJournal();
                    return;
                }
            }
            Step();
        }
    }
    // Points into m_groups, which must not grow or be reordered from here on.
    std::vector<Group*> order;
    for (Group& g : m_groups) {
        if (g.failed)
            continue;
        g.date = DateRouteA(g);
        order.push_back(&g);
        Step();
    }
    // Equal dates keep the order of their titles.
    std::stable_sort(order.begin(), order.end(), [](const Group* a, const Group* b) {
        return double(a->date) < double(b->date);
    });
    // Number compares a date only with the one before it, so equal moments have to be neighbours.
    for (Group* g : order) {
        if (Cancelled()) {
            m_report.cancelled = true;
            RestoreAll();
            return;
        }
        Number(*g, true, tempPass);
        if (JournalBroke()) {
            StopForJournal();
            return;
        }
        Step();
    }
}

// Formatted pictures keep their names and no interim names are used, so a cancel has nothing to
// restore; pictures renamed so far keep their new names.
void CFolderRenamer::RouteB()
{
    if (m_progress)
        m_progress->SetRange(int(m_groups.size()));
    for (Group& g : m_groups) {
        if (Cancelled()) {
            m_report.cancelled = true;
            return;
        }
        if (!g.formatted) {
            g.date = DateRouteB(g);
            Number(g, false, false);
        }
        Step();
    }
}

void CFolderRenamer::Run()
{
    // Taken before any rename, while the list's names still match the files.
    m_selected = SelectedNames(*m_params.list);
    Scan();
    CPhotoList& list = *m_params.list;
    // With nothing unformatted, dates and numbers stay and only captions are rewritten. A folder
    // without pictures also ends here.
    if (!m_anyUnformatted) {
        RewriteCaptions(list, m_progress, m_params.useSummary, m_params.useDetail, m_params.summary,
                        m_params.detail, true, &m_report);
        return;
    }
    // Counts titles, not files: a RAW file and its JPEG need one number.
    m_step = RenameStep(int(m_groups.size()));
    if (!m_params.useShootingTime || m_allTimed)
        RouteA();
    else
        RouteB();
    RefreshList(list, m_select, true);
}

// The list's pictures of a scope, by title, each with its extensions.
std::map<QString, QStringList, NaturalNameLess> PicturesByTitle(const CPhotoList& list, int scope,
                                                                bool* allFormatted)
{
    std::map<QString, QStringList, NaturalNameLess> titles;
    if (allFormatted)
        *allFormatted = true;
    for (int i = 1; i <= list.GetCount(); ++i) {
        // Scope 0 takes the whole list, 1 the current picture, 2 the marked ones.
        const bool taken = scope == 0 || (scope == 1 && i == list.GetCurrent()) ||
                           (scope == 2 && list.GetMark(i) != 0);
        if (!taken)
            continue;
        const QString title = list.GetBaseName(i);
        if (allFormatted && !IsFormattedName(title))
            *allFormatted = false;
        titles[title] << list.GetExt(i);
    }
    return titles;
}

// Renames one picture of the list's folder; true when it took the new name.
bool RenameListPicture(CFolderNames& names, const QString& title, const QString& ext,
                       const QString& newTitle, CRenameReport* report, std::set<QString>* select)
{
    // The list gives extensions without their dot; a name without an extension gets no trailing
    // dot.
    const QString suffix = ext.isEmpty() ? QString() : QString(QLatin1Char('.') + ext);
    QString finalTitle;
    FileOpErrors errors;
    const int result =
        RenamePhotoFile(names.PathOf(title + suffix), names.PathOf(newTitle + suffix), nullptr,
                        &finalTitle, &errors, &names);
    if (report)
        AddFailures(*report, errors);
    if (result != kRenameDone) {
        if (report) {
            ++report->failed;
            report->failures << QStringLiteral("%1 → %2").arg(title + suffix, newTitle + suffix);
        }
        return false;
    }
    if (report)
        ++report->renamed;
    // Uses the title really taken, which may differ from the one asked for.
    if (select)
        select->insert(finalTitle + suffix);
    return true;
}

} // namespace

void RenameFolderByDate(const CRenameParams& params, CBatchProgress* progress,
                        CRenameReport* report)
{
    // Receives the results when the caller wants no report, since the renamer needs one to write
    // to.
    CRenameReport ignored;
    if (!params.list)
        return;
    CFolderRenamer(params, progress, report ? *report : ignored).Run();
}

QString RefusedCaptionText()
{
    return QStringLiteral(
        "选中图片中包含未格式化命名图片！目前仅支持对所有已格式化命名图片的修改！");
}

// All or nothing at the start: one unformatted name in scope refuses the request before any file
// is touched. After that it returns true even if single renames fail; those are in the report.
bool RewriteCaptions(CPhotoList& list, CBatchProgress* progress, bool useSummary, bool useDetail,
                     const QString& summary, const QString& detail, bool wholeFolder,
                     CRenameReport* report)
{
    bool allFormatted = true;
    const auto titles = PicturesByTitle(list, wholeFolder ? 0 : 2, &allFormatted);
    if (!allFormatted) {
        if (report) {
            report->accepted = false;
            report->notice = RefusedCaptionText();
        }
        return false;
    }
    if (progress)
        progress->SetRange(int(titles.size()));
    CFolderNames names(list.GetFolder());
    std::set<QString> select;
    for (const auto& [title, exts] : titles) {
        QString key, oldSummary, oldDetail;
        unsigned sequence = 0;
        if (ParseFormattedName(title, key, sequence, oldSummary, oldDetail)) {
            // The day key and number are carried over, and a caption part not in use keeps its old
            // text.
            const QString newTitle = FormatDatedName(
                key, sequence, useSummary ? summary : oldSummary, useDetail ? detail : oldDetail);
            for (const QString& ext : exts) {
                if (newTitle != title)
                    RenameListPicture(names, title, ext, newTitle, report, &select);
                else
                    select.insert(title + QLatin1Char('.') + ext);
            }
        }
        if (progress)
            progress->Step();
    }
    RefreshList(list, select, !wholeFolder);
    return true;
}

int ReplaceNameText(CPhotoList& list, int scope, const QString& wrong, const QString& replacement,
                    CRenameReport* report)
{
    // Replacing an empty string would insert the replacement around every character: "ab" with "x"
    // would become "xaxbx".
    if (wrong.isEmpty())
        return 0;
    const auto titles = PicturesByTitle(list, scope, nullptr);
    CFolderNames names(list.GetFolder());
    std::set<QString> select;
    int count = 0;
    for (const auto& [title, exts] : titles) {
        QString key, summary, detail;
        unsigned sequence = 0;
        QString newTitle;
        if (ParseFormattedName(title, key, sequence, summary, detail)) {
            // Only the caption parts are searched, so replacing "2024" cannot alter the date or
            // number of a formatted name; any other title is searched whole.
            newTitle = FormatDatedName(key, sequence, QString(summary).replace(wrong, replacement),
                                       QString(detail).replace(wrong, replacement));
        } else {
            newTitle = QString(title).replace(wrong, replacement);
        }
        if (newTitle == title)
            continue;
        for (const QString& ext : exts) {
            // Counts files, so a RAW and JPEG pair under one title adds two.
            if (RenameListPicture(names, title, ext, newTitle, report, &select))
                ++count;
        }
    }
    RefreshList(list, select, true);
    return count;
}

QString ReplaceResultText(int count)
{
    if (count == 0)
        return QStringLiteral("指定目录中没有发现需要替换的图片信息！");
    return QStringLiteral("%1张图片信息被成功替换！").arg(count);
}
