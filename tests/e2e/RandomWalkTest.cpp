// A seeded random walk through the real program: keys, the main dialog,
// other programs changing the folder, marks, second starts, turns, the file
// types shown and destructive commands, in any order. After every step the
// walk checks that the band and the screen show the same file, and after a
// step that writes, moves or deletes, that exactly the files shown or marked
// changed and nothing else. Every picture carries its own number in its
// pixels (a grid of large colour blocks), so the walk reads what is on screen.
//
// ORVANTA_WALK_SEED and ORVANTA_WALK_STEPS run any seed and count,
// ORVANTA_WALK_LEAVE_OUT leaves roads out; a failure prints its seed and the
// steps so far.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "e2e/WalkPictures.h"
#include "support/TestSupport.h"

#include "base/NaturalSort.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace {

using program_windows::kMain;
using program_windows::kViewer;
using testing_support::FileHashes;

const QString kCopyMove = QStringLiteral("Orvanta 文件操作");
const QString kDeleteDialog = QStringLiteral("Orvanta 图片删除");
const QString kJump = QStringLiteral("Orvanta 转到");
const QString kRename = QStringLiteral("Orvanta 重命名");
const QString kOptions = QStringLiteral("Orvanta 选项  工具");
// The PNG box of the settings page, in the options sheet.
const QPoint kPngBox(213, 108);
const QString kFilterChanged = QStringLiteral("图片过滤的配置发生改变！");
const QString kOverwrite = QStringLiteral("图片覆盖");
const QString kNamedPrefix = QStringLiteral("当前图片：");
const QString kMessageBox = QStringLiteral("消息框：");
const QString kAskRefresh = QStringLiteral("消息框：提醒：您所选择操作的图片已经被删除！");
const QString kDeleted = QStringLiteral("已删除，正在刷新……");
const QString kSlideshowEnded = QStringLiteral("幻灯片放映结束");
const QString kNothingToShow =
    QStringLiteral("消息框：请注意！：您所选择的文件夹中没有发现可以显示的图形格式文件");

// Names that differ only in case sit side by side; the letters reach them.
const QStringList kNamePool = {QStringLiteral("a"),  QStringLiteral("A"),  QStringLiteral("b"),
                               QStringLiteral("B"),  QStringLiteral("c"),  QStringLiteral("m2"),
                               QStringLiteral("m3"), QStringLiteral("M3"), QStringLiteral("x"),
                               QStringLiteral("y")};
const QStringList kLetters = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                              QStringLiteral("m"), QStringLiteral("x"), QStringLiteral("y")};

// One picture of a folder as the program would list it.
struct Entry
{
    QString name; // the title; a picture of the walk is a ".jpg" or a ".png"
    walk_pictures::Label label;
};
using Listing = std::vector<Entry>;

// The pictures of a folder: the JPEG files, and the PNG files while they are shown.
QStringList PictureFiles(const QString& folder, bool png)
{
    QStringList patterns = {QStringLiteral("*.jpg")};
    if (png)
        patterns << QStringLiteral("*.png");
    return QDir(folder).entryList(patterns, QDir::Files);
}

// The pictures of a folder on disk now, in the photo list's order.
Listing ReadListing(const QString& folder, bool png)
{
    Listing listing;
    const QStringList files = PictureFiles(folder, png);
    for (const QString& file : files) {
        const auto label = walk_pictures::ReadFileLabel(folder + u'/' + file);
        listing.push_back(
            {QFileInfo(file).completeBaseName(), label.value_or(walk_pictures::Label{})});
    }
    std::sort(listing.begin(), listing.end(),
              [](const Entry& a, const Entry& b) { return NaturalLess(a.name, b.name); });
    return listing;
}

// What the band says: the place in the list and the size of the picture.
struct Band
{
    int index = 0;
    int count = 0;
    QSize size;
};

std::optional<Band> ParseBand(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\[(\\d+)/(\\d+)[ \\]][^:]*:(\\d+)×(\\d+)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return Band{match.captured(1).toInt(), match.captured(2).toInt(),
                QSize(match.captured(3).toInt(), match.captured(4).toInt())};
}

// The file the viewer shows, as the band and the screen agree on it.
struct Shown
{
    QString folder;
    QString listed; // its name in the list the band counts in
    QString name;   // the file that holds its bytes now; empty when none does
    int id = 0;
    // For the step's log.
    QString Describe() const
    {
        const QString where = QFileInfo(folder).fileName() + u'/';
        if (name == listed)
            return where + name;
        return where + listed +
               (name.isEmpty() ? QStringLiteral(", its file gone")
                               : QStringLiteral(", now ") + name);
    }
};

QString Describe(const std::map<QString, QByteArray>& before,
                 const std::map<QString, QByteArray>& after)
{
    QStringList lines;
    for (const auto& [path, hash] : before) {
        const auto found = after.find(path);
        if (found == after.end())
            lines << QStringLiteral("removed ") + path;
        else if (found->second != hash)
            lines << QStringLiteral("changed ") + path;
    }
    for (const auto& [path, hash] : after) {
        if (!before.count(path))
            lines << QStringLiteral("added ") + path;
    }
    return lines.join(QStringLiteral(", "));
}

// A line of the program's own words: not a band, nor a note of the folder
// tree or of a picture painted.
bool Says(const QString& line)
{
    return !line.startsWith(u'[') && !line.startsWith(QLatin1String("folder tree ")) &&
           !line.startsWith(QLatin1String("painted "));
}

class Walk
{
public:
    // leftOut names roads the walk does not take: "twins" (names that
    // differ only in case), "same-time" (a file replaced under its
    // modification time), "dialog-handover" (a second start while the
    // delete dialog is open), "random-order" (slideshows in random order),
    // "rename" (F2), "file-types" (PNG files no longer shown, and shown again).
    Walk(OrvantaSession& session, quint32 seed, const QStringList& leftOut)
        : m_s(session), m_seed(seed), m_random(seed), m_leftOut(leftOut),
          m_twins(!leftOut.contains(QStringLiteral("twins"))),
          m_sameTime(!leftOut.contains(QStringLiteral("same-time"))),
          m_dialogHandOver(!leftOut.contains(QStringLiteral("dialog-handover")))
    {
        for (const QString& name : kNamePool) {
            if (m_twins || name == name.toLower())
                m_pool << name;
        }
    }

    void Run(int steps);

private:
    // Set-up -------------------------------------------------------------------
    void MakeFolders();
    bool WritePicture(const QString& folder, const QString& name, bool companions,
                      const QString& ext = QStringLiteral("jpg"));
    int NewId() { return ++m_lastId; }

    // The check after every step ----------------------------------------------
    std::optional<Shown> Agreeing(const QImage& shot, QString* why) const;
    std::optional<Shown> Settle(const QString& label);
    void Remember(const QString& folder)
    {
        m_listings[folder].push_back(ReadListing(folder, m_pngShown));
    }
    void Forget(const QString& folder) { m_listings[folder] = {ReadListing(folder, m_pngShown)}; }
    // A command of the program that changed files reads the folder again.
    void ReadAfter(const QString& folder, bool changed)
    {
        if (changed)
            Forget(folder);
        else
            Remember(folder);
    }

    // The steps --------------------------------------------------------------
    void Browse();
    void MainDialog();
    void ShowAgain();
    void OtherProgram();
    void Mark();
    void Range();
    void SiblingFolder();
    void SecondStart();
    void Turn();
    void DeleteAtOnce();
    void DeleteWithDialog();
    void MoveAway();
    void Slideshow();
    void JumpDialog();
    void StartOn(const QString& path);
    void Rename();
    void FileTypes();

    // Helpers ----------------------------------------------------------------
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    template <typename T> const T& PickOf(const std::vector<T>& items)
    {
        return items[size_t(Pick(int(items.size())))];
    }
    QString PickOf(const QStringList& items) { return items[Pick(int(items.size()))]; }
    // The titles of the pictures the program lists in the folder.
    QStringList Titles(const QString& folder) const;
    // The names of the pool that no file of the folder has, a picture listed
    // or not, a side file or a "PS" copy.
    QStringList FreeNames(const QString& folder) const;
    // The file of a picture by its title.
    static QString PathOf(const QString& folder, const QString& title);
    // The shown picture's file name; empty when its file went.
    static QString FileName(const Shown& shown);
    void Log(const QString& step)
    {
        m_log << QStringLiteral("%1. %2").arg(m_log.size() + 1).arg(step);
    }
    void Fail(const QString& what);
    bool Failed() const { return m_failed; }
    // The pictures a command may touch: the shown one and, for commands over
    // the marked pictures, those marked.
    std::set<QString> Allowed(const QString& folder, const QString& shown,
                              bool marked = true) const;
    // Whether anything changed.
    bool CheckChanges(const std::map<QString, QByteArray>& before, const QString& folder,
                      const std::set<QString>& names, const QString& what);
    void CheckNamed(int from, const QString& file, const QString& dialog);
    void CheckGone(int from, const Shown& shown, const QString& what);
    void EndDialog(int from, const QString& dialog);
    bool AnsweredInsteadOf(int from, const QString& dialog);
    bool AnswerRefreshQuestion(int from);
    void DropMarks();
    bool LeavesPictures(const Shown& shown) const;
    QString Folder(const QString& name) const
    {
        return m_s.HomeFile(QStringLiteral("photos/") + name);
    }
    int TraceSize() const { return int(m_s.Trace().size()); }
    bool TraceSince(int from, const std::function<bool(const QString&)>& test) const;

    OrvantaSession& m_s;
    quint32 m_seed;
    std::mt19937 m_random;
    QStringList m_leftOut;
    // Whether names that differ only in case are among the pictures.
    bool m_twins;
    // Whether another program replaces a file keeping its modification time.
    bool m_sameTime;
    // Whether a second start hands a picture over while the delete dialog is open.
    bool m_dialogHandOver;
    QStringList m_pool;
    // Whether PNG files are among the pictures shown (the options' file types).
    bool m_pngShown = true;
    // Slideshows of this walk go in random order (odd seeds).
    bool m_randomOrder = m_seed % 2 == 1 && !m_leftOut.contains(QStringLiteral("random-order"));
    int m_lastId = 0;
    QString m_w;      // the folder the walk starts in
    QString m_x;      // the folder beside it
    QString m_target; // where Ctrl+M moves to
    QStringList m_log;
    bool m_failed = false;
    std::optional<Shown> m_shown;
    QProcess* m_program = nullptr;
    std::optional<Shown> m_rangeStart;
    // The last step read the shown folder again (F5 in the viewer).
    bool m_reread = false;
    // Where the trace stood when the step began.
    int m_stepFrom = 0;
    // Each folder's listings since the program surely read it last: a list
    // the program read before a change that it has not yet seen is one of them.
    std::map<QString, std::vector<Listing>> m_listings;
    // Marks by folder and exact name: those surely set, and those a refresh
    // or a folder change may or may not have kept.
    std::map<QString, std::set<QString>> m_marks;
    std::map<QString, std::set<QString>> m_maybeMarks;
};

QStringList Walk::Titles(const QString& folder) const
{
    QStringList titles;
    for (const QString& file : PictureFiles(folder, m_pngShown))
        titles << QFileInfo(file).completeBaseName();
    return titles;
}

QStringList Walk::FreeNames(const QString& folder) const
{
    // Side files and "PS" copies that another program left behind take
    // their title too: a rename to it would meet them.
    QStringList taken;
    for (const QString& where : QStringList{folder, folder + QStringLiteral("/PS")}) {
        for (const QString& file : QDir(where).entryList(QDir::Files))
            taken << QFileInfo(file).completeBaseName();
    }
    QStringList free;
    for (const QString& name : m_pool) {
        if (!taken.contains(name))
            free << name;
    }
    return free;
}

QString Walk::PathOf(const QString& folder, const QString& title)
{
    const QString png = folder + u'/' + title + QStringLiteral(".png");
    return QFileInfo::exists(png) ? png : folder + u'/' + title + QStringLiteral(".jpg");
}

QString Walk::FileName(const Shown& shown)
{
    return shown.name.isEmpty() ? QString()
                                : QFileInfo(PathOf(shown.folder, shown.name)).fileName();
}

void Walk::Fail(const QString& what)
{
    m_failed = true;
    const QString leftOut = m_leftOut.isEmpty()
                                ? QString()
                                : QStringLiteral(" ORVANTA_WALK_LEAVE_OUT=") + m_leftOut.join(u',');
    ADD_FAILURE() << "seed " << m_seed << leftOut.toStdString() << ", step " << m_log.size() << ": "
                  << what.toStdString()
                  << "\nsteps so far (run again with ORVANTA_WALK_SEED=" << m_seed
                  << " ORVANTA_WALK_STEPS=" << m_log.size() << leftOut.toStdString() << "):\n"
                  << m_log.join(u'\n').toStdString() << "\nthe program's texts in this step:\n"
                  << m_s.Trace().mid(m_stepFrom).join(u'\n').toStdString()
                  << "\nlast band: " << m_s.LastBand().toStdString();
}

bool Walk::TraceSince(int from, const std::function<bool(const QString&)>& test) const
{
    const QStringList lines = m_s.Trace();
    for (int i = from; i < lines.size(); ++i) {
        if (test(lines[i]))
            return true;
    }
    return false;
}

bool Walk::WritePicture(const QString& folder, const QString& name, bool companions,
                        const QString& ext)
{
    const int id = NewId();
    if (!walk_pictures::WriteLabelled(folder + u'/' + name + u'.' + ext, id))
        return false;
    if (!companions)
        return true;
    const QByteArray side = "<x:xmpmeta>" + QByteArray::number(id) + "</x:xmpmeta>";
    return testing_support::WriteFile(folder + u'/' + name + QStringLiteral(".xmp"), side) &&
           testing_support::WriteFile(folder + u'/' + name + QStringLiteral(".cr2"),
                                      "raw " + QByteArray::number(id)) &&
           QDir().mkpath(folder + QStringLiteral("/PS")) &&
           walk_pictures::WriteLabelled(
               folder + QStringLiteral("/PS/") + name + QStringLiteral(".jpg"), NewId());
}

void Walk::MakeFolders()
{
    m_w = Folder(QStringLiteral("w"));
    m_x = Folder(QStringLiteral("x"));
    m_target = m_s.HomeFile(QStringLiteral("kept"));
    for (const QString& folder : {m_w, m_x, m_target})
        QDir().mkpath(folder);
    // The folder the walk starts in: a picture and its twin in another case,
    // the twin with every companion, and names a rename can mix up.
    const QString w = m_twins ? QStringLiteral("A") : QStringLiteral("b");
    for (const QString& name : QStringList{"a", "b", "c", "m2", "m3"}) {
        if (name != w) {
            ASSERT_TRUE(WritePicture(m_w, name, false));
        }
    }
    ASSERT_TRUE(WritePicture(m_w, w, true));
    // PNG pictures, which the options can hide and show again.
    for (const QString& name : {QStringLiteral("p"), QStringLiteral("q")}) {
        ASSERT_TRUE(WritePicture(m_w, name, false, QStringLiteral("png")));
    }
    const QString x = m_twins ? QStringLiteral("B") : QStringLiteral("b");
    for (const QString& name : QStringList{"a", "b", m_twins ? "C" : "c"}) {
        if (name != x) {
            ASSERT_TRUE(WritePicture(m_x, name, false));
        }
    }
    ASSERT_TRUE(WritePicture(m_x, x, true));
    m_s.SetProfileValue(QStringLiteral("HistroyTree0"), m_w);
    m_s.SetProfileValue(QStringLiteral("HistroyTree1"), m_x);
    m_s.SetProfileValue(QStringLiteral("ShowTree"), 0);
    m_s.SetProfileValue(QStringLiteral("CopyPhotoDir"), m_target);
    m_s.SetProfileValue(QStringLiteral("SlideRandom"), m_randomOrder ? 1 : 0);
    m_s.SetProfileValue(QStringLiteral("SlideWaitTime"), 1);
    m_s.SetProfileValue(QStringLiteral("SlideLoop"), 0);
    // The rename dialog takes the name as typed, not a dated one.
    m_s.SetProfileValue(QStringLiteral("EditFormat"), 0);
    // Camera RAW files are companions of their JPEG, not pictures of their own.
    m_s.SetProfileValue(QStringLiteral("FileTypeSupport"), 125);
    Forget(m_w);
    Forget(m_x);
}

// The band and the screen agree on one file of a listing the program may
// hold: the screen's label is the entry at the band's place, and the band's
// size is that picture's.
std::optional<Shown> Walk::Agreeing(const QImage& shot, QString* why) const
{
    const auto label = walk_pictures::ReadScreenLabel(shot);
    if (!label) {
        *why = QStringLiteral("the screen shows no labelled picture");
        return std::nullopt;
    }
    const QString bandText = m_s.LastBand();
    const auto band = ParseBand(bandText);
    if (!band) {
        *why = QStringLiteral("the band reads no place: ") + bandText;
        return std::nullopt;
    }
    // The latest listing first: its name is the picture's name now.
    for (const auto& [folder, listings] : m_listings) {
        for (auto listing = listings.crbegin(); listing != listings.crend(); ++listing) {
            if (int(listing->size()) != band->count || band->index < 1 || band->index > band->count)
                continue;
            const Entry& entry = (*listing)[size_t(band->index - 1)];
            if (entry.label.id == label->id && entry.label.size == band->size)
                return Shown{folder, entry.name, entry.name, label->id};
        }
    }
    *why = QStringLiteral("the screen shows picture %1 (%2x%3), the band reads %4")
               .arg(label->id)
               .arg(label->size.width())
               .arg(label->size.height())
               .arg(bandText);
    return std::nullopt;
}

// Waits until the screen and the band agree, and again on a second look, so
// that a step still under way is not taken for its end.
std::optional<Shown> Walk::Settle(const QString& label)
{
    QString why;
    std::optional<Shown> last;
    const bool settled = m_s.ShotShows(label, [&](const QImage& shot) {
        const auto shown = Agreeing(shot, &why);
        const bool same = shown && last && shown->id == last->id && shown->listed == last->listed &&
                          shown->folder == last->folder;
        last = shown;
        return same;
    });
    if (!settled || !last) {
        Fail(QStringLiteral("the band and the screen do not show the same file: ") + why);
        return std::nullopt;
    }
    // The name its bytes have now: another program may have renamed or
    // replaced the file since the list was read.
    last->name.clear();
    for (const Entry& entry : ReadListing(last->folder, true)) {
        if (entry.label.id == last->id)
            last->name = entry.name;
    }
    m_shown = last;
    return last;
}

// Starts the program on the picture and waits for its band: a new process
// with no marks, which reads its folders afresh.
void Walk::StartOn(const QString& path)
{
    // A process writes the whole trace file anew with its own lines: the
    // trace starts empty for the new one.
    QFile::remove(m_s.HomeFile(QStringLiteral("trace.txt")));
    const int from = 0;
    m_program = &m_s.Start({path});
    ASSERT_FALSE(m_s.WaitForWindow(kViewer).isEmpty()) << "the viewer did not show";
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return TraceSince(from, [](const QString& line) { return line.startsWith(u'['); });
    })) << "the viewer showed no band";
    m_marks.clear();
    m_maybeMarks.clear();
    m_rangeStart.reset();
    Forget(m_w);
    Forget(m_x);
}

void Walk::Browse()
{
    const QStringList keys = {QStringLiteral("Next"), QStringLiteral("Prior"),
                              QStringLiteral("Home"), QStringLiteral("End"),
                              QStringLiteral("F5"),   QStringLiteral("letter")};
    QString key = PickOf(keys);
    if (key == QLatin1String("letter"))
        key = PickOf(kLetters);
    Log(QStringLiteral("key ") + key);
    ASSERT_TRUE(m_s.Key(kViewer, key));
    m_reread = key == QLatin1String("F5");
    if (m_reread && m_shown) {
        // F5 reads the shown folder again: its marks may or may not stay.
        m_maybeMarks[m_shown->folder].merge(m_marks[m_shown->folder]);
        m_marks[m_shown->folder].clear();
    }
}

void Walk::MainDialog()
{
    Log(QStringLiteral("Return (main dialog)"));
    ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("Return")));
    const QString dialog = m_s.WaitForWindow(kMain);
    ASSERT_FALSE(dialog.isEmpty()) << "Return showed no main dialog";
    // A click on the viewer hides the dialog once the dialog has the keys.
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return m_s.FocusedWindow() == dialog; }))
        << "the main dialog did not take the keys";
    // In the history tree the walk's folder is above the one beside it.
    const QStringList moves = {QString(), QStringLiteral("Down"), QStringLiteral("Down Up"),
                               QStringLiteral("F5"), QStringLiteral("Up")};
    const QString move = PickOf(moves);
    if (!move.isEmpty()) {
        Log(QStringLiteral("  in the main dialog: ") + move);
        ASSERT_TRUE(m_s.Key(kMain, move));
    }
    const int way = Pick(5);
    if (way < 2) {
        Log(QStringLiteral("  Escape"));
        ASSERT_TRUE(m_s.Key(kMain, QStringLiteral("Escape")));
    } else if (way == 2) {
        // The window manager's close (openbox's Alt+F4) ends the program;
        // it starts again on the picture it showed.
        Log(QStringLiteral("  the window manager closes it: the program ends"));
        ASSERT_TRUE(m_s.Key(kMain, QStringLiteral("alt+F4")));
        ASSERT_EQ(OrvantaSession::WaitForExit(*m_program), 0) << "the program did not end";
        QString path = m_shown ? PathOf(m_shown->folder, m_shown->name) : QString();
        if (!QFileInfo::exists(path))
            path = PathOf(m_w, Titles(m_w).value(0));
        Log(QStringLiteral("start again on %1/%2")
                .arg(QFileInfo(QFileInfo(path).path()).fileName(), QFileInfo(path).fileName()));
        StartOn(path);
        return;
    } else {
        // Left of the dialog, on the viewer's black background.
        Log(QStringLiteral("  click on the viewer"));
        const QRect area = m_s.WindowGeometry(kMain);
        ASSERT_GT(area.left(), 8) << "the main dialog covers the viewer's left";
        ASSERT_TRUE(m_s.Click(kViewer, area.left() / 2, area.center().y()));
    }
    // With the shown picture gone and the dialog on a folder without
    // pictures, the return tells so before the dialog would hide, and the
    // viewer closes.
    const auto told = [&] {
        return TraceSince(m_stepFrom,
                          [](const QString& line) { return line.startsWith(kNothingToShow); });
    };
    if (!OrvantaSession::WaitFor([&] { return m_s.VisibleWindow(kMain).isEmpty() || told(); })) {
        Fail(QStringLiteral("the main dialog stayed"));
        return;
    }
    // A re-read in the main dialog keeps marks or drops them.
    DropMarks();
    if (told())
        ShowAgain();
}

// The viewer closed over a folder without pictures: the notice is answered
// and a second start hands over a picture of the folder shown before, which
// a new viewer shows.
void Walk::ShowAgain()
{
    Log(QStringLiteral("  the folder holds no pictures: Return, the viewer closes"));
    ASSERT_TRUE(m_s.Key(QStringLiteral("Orvanta"), QStringLiteral("Return")));
    ASSERT_TRUE(m_s.WaitUntilGone(kViewer)) << "the viewer stayed over a folder without pictures";
    QString folder = m_shown ? m_shown->folder : m_w;
    if (Titles(folder).isEmpty())
        folder = m_w;
    const QString path = PathOf(folder, Titles(folder).value(0));
    Log(QStringLiteral("second start: orvanta %1/%2")
            .arg(QFileInfo(folder).fileName(), QFileInfo(path).fileName()));
    QProcess& second = m_s.Start({path});
    ASSERT_EQ(OrvantaSession::WaitForExit(second), 0) << "the second start did not hand over";
    ASSERT_FALSE(m_s.WaitForWindow(kViewer).isEmpty()) << "the picture handed over is not shown";
    // A new viewer over the folder read afresh.
    m_rangeStart.reset();
    Forget(folder);
}

void Walk::OtherProgram()
{
    // Mostly the shown folder, where it matters.
    const QString folder = m_shown && Pick(4) != 0 ? m_shown->folder : (Pick(2) ? m_w : m_x);
    const QString where = QFileInfo(folder).fileName();
    const QStringList titles = Titles(folder);
    const QStringList free = FreeNames(folder);
    // A folder keeps enough pictures that no deletion empties it.
    int what = Pick(5);
    if (titles.size() <= 3 && (what == 1 || what == 2))
        what = 0;
    if (free.isEmpty() && (what == 0 || what == 2))
        what = 3;
    const QString victim = titles.isEmpty() ? QString() : PickOf(titles);
    const QString path = PathOf(folder, victim);
    switch (what) {
    case 0: {
        // At times a PNG, which the file types shown may hide.
        const QString ext = Pick(4) == 0 ? QStringLiteral("png") : QStringLiteral("jpg");
        const QString name = PickOf(free);
        Log(QStringLiteral("another program adds %1/%2.%3").arg(where, name, ext));
        ASSERT_TRUE(WritePicture(folder, name, ext == QLatin1String("jpg") && Pick(3) == 0, ext));
        break;
    }
    case 1:
        Log(QStringLiteral("another program removes %1/%2").arg(where, QFileInfo(path).fileName()));
        ASSERT_TRUE(QFile::remove(path));
        m_marks[folder].erase(QFileInfo(path).completeBaseName());
        break;
    case 2: {
        const QString name = PickOf(free);
        const QString renamed = name + u'.' + QFileInfo(path).suffix();
        Log(QStringLiteral("another program renames %1/%2 to %3")
                .arg(where, QFileInfo(path).fileName(), renamed));
        ASSERT_TRUE(QFile::rename(path, folder + u'/' + renamed));
        m_marks[folder].erase(QFileInfo(path).completeBaseName());
        m_maybeMarks[folder].insert(QFileInfo(path).completeBaseName());
        break;
    }
    case 3: {
        // The same modification time as the bytes it replaces, or a new one.
        const bool sameTime = Pick(2) == 0 && m_sameTime;
        Log(QStringLiteral("another program replaces %1/%2%3")
                .arg(where, QFileInfo(path).fileName(),
                     sameTime ? QStringLiteral(" keeping its time") : QString()));
        const QDateTime time = QFileInfo(path).lastModified();
        const QString temporary = folder + QStringLiteral("/.walk-new");
        const int id = NewId();
        ASSERT_TRUE(
            walk_pictures::WriteLabelled(temporary, id, path.endsWith(QLatin1String(".png"))));
        if (sameTime) {
            QFile file(temporary);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
        }
        ASSERT_EQ(std::rename(QFile::encodeName(temporary).constData(),
                              QFile::encodeName(path).constData()),
                  0);
        // The shown file replaced: the viewer decodes it again when its
        // watcher tells it. Wait for that, so that the next command does not
        // race the watcher over which bytes are on screen.
        if (m_shown && m_shown->folder == folder && m_shown->name == victim &&
            !m_s.ShotShows(QStringLiteral("replaced-shown"), [&](const QImage& shot) {
                const auto shown = walk_pictures::ReadScreenLabel(shot);
                return shown && shown->id == id;
            }))
            Fail(QStringLiteral("the viewer did not show the file that replaced the shown one"));
        break;
    }
    default: {
        Log(QStringLiteral("another program touches %1/%2").arg(where, QFileInfo(path).fileName()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(Pick(100) - 50),
                                     QFileDevice::FileModificationTime));
        break;
    }
    }
    Remember(folder);
}

void Walk::Mark()
{
    if (m_shown && Pick(5) == 0) {
        Log(QStringLiteral("Ctrl+Shift+A (no marks)"));
        ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("ctrl+shift+a")));
        m_marks[m_shown->folder].clear();
        m_maybeMarks[m_shown->folder].clear();
        return;
    }
    Log(QStringLiteral("Space (mark)"));
    ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("space")));
    if (!m_shown)
        return;
    if (m_shown->name != m_shown->listed) {
        // Marked by the list's name or by the file's: either may be marked now.
        for (const QString& name : {m_shown->listed, m_shown->name}) {
            if (!name.isEmpty())
                m_maybeMarks[m_shown->folder].insert(name);
        }
        return;
    }
    auto& marks = m_marks[m_shown->folder];
    if (!marks.erase(m_shown->name))
        marks.insert(m_shown->name);
    // Unmarked by hand: surely not marked.
    else
        m_maybeMarks[m_shown->folder].erase(m_shown->name);
}

void Walk::Range()
{
    const bool start = !m_rangeStart || Pick(3) == 0;
    Log(start ? QStringLiteral("Ctrl+, (range start)")
              : QStringLiteral("Ctrl+Shift+, (range end)"));
    ASSERT_TRUE(m_s.Key(kViewer,
                        start ? QStringLiteral("ctrl+comma") : QStringLiteral("ctrl+shift+comma")));
    if (!m_shown)
        return;
    if (start) {
        m_rangeStart = *m_shown;
        return;
    }
    // The pictures from the start to the shown one, by the names in the
    // folder now: marked, though a change since may have moved the ends.
    if (m_rangeStart->folder == m_shown->folder) {
        const Listing listing = ReadListing(m_shown->folder, m_pngShown);
        bool inside = false;
        for (const Entry& entry : listing) {
            const bool end = entry.name == m_rangeStart->name || entry.name == m_shown->name;
            if (end || inside)
                m_maybeMarks[m_shown->folder].insert(entry.name);
            if (end && m_rangeStart->name != m_shown->name)
                inside = !inside;
        }
    }
    m_rangeStart.reset();
}

void Walk::SiblingFolder()
{
    const bool next = Pick(2) == 0;
    Log(next ? QStringLiteral("Shift+PgDn (next folder)")
             : QStringLiteral("Shift+PgUp (folder before)"));
    ASSERT_TRUE(
        m_s.Key(kViewer, next ? QStringLiteral("shift+Next") : QStringLiteral("shift+Prior")));
    DropMarks();
}

void Walk::SecondStart()
{
    const QString folder = Pick(3) == 0 ? m_x : m_w;
    const QStringList titles = Titles(folder);
    if (titles.isEmpty())
        return;
    const QString path = PathOf(folder, PickOf(titles));
    const auto label = walk_pictures::ReadFileLabel(path);
    ASSERT_TRUE(label);
    Log(QStringLiteral("second start: orvanta %1/%2")
            .arg(QFileInfo(folder).fileName(), QFileInfo(path).fileName()));
    QProcess& second = m_s.Start({path});
    ASSERT_EQ(OrvantaSession::WaitForExit(second), 0) << "the second start did not hand over";
    // The picture handed over is the one shown.
    const bool handed = m_s.ShotShows(QStringLiteral("handed-over"), [&](const QImage& shot) {
        const auto shown = walk_pictures::ReadScreenLabel(shot);
        return shown && shown->id == label->id;
    });
    const auto shown = walk_pictures::ReadScreenLabel(m_s.Shot(QStringLiteral("after-hand-over")));
    if (!handed || !shown || shown->id != label->id)
        Fail(QStringLiteral("the picture handed over is not shown"));
    DropMarks();
}

// Marks that a step may or may not have kept.
void Walk::DropMarks()
{
    for (auto& [folder, marks] : m_marks) {
        m_maybeMarks[folder].merge(marks);
        marks.clear();
    }
}

// A deletion of the shown and marked pictures leaves some in the folder: a
// folder without pictures would close the viewer and end the walk.
bool Walk::LeavesPictures(const Shown& shown) const
{
    return Titles(shown.folder).size() > qsizetype(Allowed(shown.folder, shown.name).size()) + 1;
}

std::set<QString> Walk::Allowed(const QString& folder, const QString& shown, bool marked) const
{
    std::set<QString> names;
    if (!shown.isEmpty())
        names.insert(shown);
    if (!marked)
        return names;
    for (const auto* marks : {&m_marks, &m_maybeMarks}) {
        const auto found = marks->find(folder);
        if (found != marks->end())
            names.insert(found->second.begin(), found->second.end());
    }
    return names;
}

// Files that changed anywhere under the photos folder belong to the named
// pictures of that folder: the picture, its companions by exact title, its
// PS copy.
bool Walk::CheckChanges(const std::map<QString, QByteArray>& before, const QString& folder,
                        const std::set<QString>& names, const QString& what)
{
    const auto after = FileHashes(Folder(QString()));
    const QString sub = QFileInfo(folder).fileName();
    auto belongs = [&](const QString& path) {
        const QFileInfo file(path);
        const QString dir = file.path();
        return (dir == sub || dir == sub + QStringLiteral("/PS")) &&
               names.count(file.completeBaseName()) != 0;
    };
    QStringList wrong;
    for (const auto& [path, hash] : before) {
        const auto found = after.find(path);
        if ((found == after.end() || found->second != hash) && !belongs(path))
            wrong << path;
    }
    for (const auto& [path, hash] : after) {
        if (!before.count(path) && !belongs(path))
            wrong << path;
    }
    if (!wrong.isEmpty()) {
        QStringList allowed(names.begin(), names.end());
        Fail(QStringLiteral(
                 "%1 touched files of pictures neither shown nor marked (%2/{%3}): %4; all "
                 "changes: %5")
                 .arg(what, sub, allowed.join(u','), wrong.join(QStringLiteral(", ")),
                      Describe(before, after)));
    }
    return after != before;
}

void Walk::Turn()
{
    if (!m_shown)
        return;
    const Shown shown = *m_shown;
    Log(QStringLiteral("Shift+Right (turn %1)").arg(shown.Describe()));
    const auto before = FileHashes(Folder(QString()));
    const int from = TraceSize();
    ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("shift+Right")));
    // The turn writes the shown picture; or the program says why it did not.
    const QString path = PathOf(shown.folder, shown.name);
    const QByteArray hash = testing_support::FileHash(path);
    if (!OrvantaSession::WaitFor(
            [&] { return testing_support::FileHash(path) != hash || TraceSince(from, Says); }))
        Fail(QStringLiteral("the turn neither wrote %1 nor said why").arg(shown.name));
    AnswerRefreshQuestion(from);
    CheckChanges(before, shown.folder, Allowed(shown.folder, shown.name, false),
                 QStringLiteral("the turn"));
    // A turn changes no names: the list stays as the program read it.
    Remember(shown.folder);
}

void Walk::DeleteAtOnce()
{
    if (!m_shown)
        return;
    const Shown shown = *m_shown;
    if (!LeavesPictures(shown))
        return;
    Log(QStringLiteral("Shift+Del (shown: %1)").arg(shown.Describe()));
    const auto before = FileHashes(Folder(QString()));
    const int from = TraceSize();
    ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("shift+Delete")));
    // Deleted and refreshed, a question about the marked pictures, or a
    // refusal: each says so.
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return TraceSince(from, Says); }))
        << "Shift+Del said nothing";
    // With the shown file gone the question is whether to refresh the view:
    // answered, nothing may change.
    if (AnswerRefreshQuestion(from)) {
        ReadAfter(shown.folder,
                  CheckChanges(before, shown.folder, {}, QStringLiteral("Shift+Del")));
        DropMarks();
        return;
    }
    const bool asked =
        TraceSince(from, [](const QString& line) { return line.startsWith(kMessageBox); });
    if (asked) {
        Log(QStringLiteral("  a question about the marked pictures: Return"));
        // The dialog names how many are marked; it then deletes them after a moment.
        const int answered = TraceSize();
        ASSERT_TRUE(m_s.Key(QStringLiteral("Orvanta"), QStringLiteral("Return")));
        ASSERT_TRUE(OrvantaSession::WaitFor([&] {
            return TraceSince(answered, [](const QString& line) { return line == kDeleted; });
        })) << "the marked pictures were not deleted";
    }
    const bool changed = CheckChanges(before, shown.folder, Allowed(shown.folder, shown.name),
                                      QStringLiteral("Shift+Del"));
    CheckGone(from, shown, QStringLiteral("Shift+Del"));
    if (asked) {
        m_marks[shown.folder].clear();
        m_maybeMarks[shown.folder].clear();
    }
    DropMarks();
    ReadAfter(shown.folder, changed);
}

// With the shown picture's file gone or renamed by another program, a command
// asks whether to refresh the view: the question is answered. False when it
// was not asked.
bool Walk::AnswerRefreshQuestion(int from)
{
    if (!TraceSince(from, [](const QString& line) { return line.startsWith(kAskRefresh); }))
        return false;
    Log(QStringLiteral("  a question whether to refresh the view: Return"));
    EXPECT_TRUE(m_s.Key(QStringLiteral("Orvanta"), QStringLiteral("Return")));
    EXPECT_TRUE(m_s.WaitUntilGone(QStringLiteral("Orvanta")));
    return true;
}

// The dialog names the shown picture as the one it acts on.
void Walk::CheckNamed(int from, const QString& file, const QString& dialog)
{
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return TraceSince(from, [](const QString& line) { return line.startsWith(kNamedPrefix); });
    })) << dialog.toStdString()
        << " named no current picture";
    QString said;
    TraceSince(from, [&](const QString& line) {
        if (line.startsWith(kNamedPrefix))
            said = line;
        return false;
    });
    // With its file gone the dialog may name what the list holds or refuse.
    if (!file.isEmpty() && said != kNamedPrefix + file + QStringLiteral(" (&C)"))
        Fail(QStringLiteral("%1 names \"%2\" over the shown %3").arg(dialog, said, file));
}

// With the shown picture's file gone or renamed by another program, a command
// may ask whether to refresh the view in place of opening its dialog: the
// question is answered, and the caller checks that nothing changed.
bool Walk::AnsweredInsteadOf(int from, const QString& dialog)
{
    auto asked = [&] {
        return TraceSince(from, [](const QString& line) { return line.startsWith(kMessageBox); });
    };
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return !m_s.VisibleWindow(dialog).isEmpty() || asked();
    })) << dialog.toStdString()
        << " neither opened nor was refused";
    if (!asked())
        return false;
    Log(QStringLiteral("  a message box: ") + m_s.Trace().filter(kMessageBox).last());
    EXPECT_TRUE(m_s.Key(QStringLiteral("Orvanta"), QStringLiteral("Return")));
    EXPECT_TRUE(m_s.WaitUntilGone(QStringLiteral("Orvanta")));
    return true;
}

// The dialog ends after its Return, or a message box says why it cannot act
// (a refusal is a road of its own): the box is answered and the dialog left.
void Walk::EndDialog(int from, const QString& dialog)
{
    auto said = [&] {
        return TraceSince(from, [](const QString& line) { return line.startsWith(kMessageBox); });
    };
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return m_s.VisibleWindow(dialog).isEmpty() || said();
    })) << dialog.toStdString()
        << " stayed";
    if (!said())
        return;
    Log(QStringLiteral("  a message box: ") + m_s.Trace().filter(kMessageBox).last());
    ASSERT_TRUE(m_s.Key(QStringLiteral("Orvanta"), QStringLiteral("Return")));
    ASSERT_TRUE(m_s.WaitUntilGone(QStringLiteral("Orvanta")));
    if (!m_s.VisibleWindow(dialog).isEmpty()) {
        Log(QStringLiteral("  Escape"));
        ASSERT_TRUE(m_s.Key(dialog, QStringLiteral("Escape")));
        ASSERT_TRUE(m_s.WaitUntilGone(dialog)) << dialog.toStdString() << " stayed";
    }
}

// A deletion that said nothing against it removed the shown picture.
void Walk::CheckGone(int from, const Shown& shown, const QString& what)
{
    const QString path = PathOf(shown.folder, shown.name);
    const auto label = walk_pictures::ReadFileLabel(path);
    if (!Failed() && !shown.name.isEmpty() && label && label->id == shown.id &&
        TraceSince(from, [](const QString& line) { return line == kDeleted; }))
        Fail(QStringLiteral("%1 said it deleted but left the shown picture %2 in place")
                 .arg(what, shown.name));
}

// Del opens the dialog, which names the shown picture; at times a second
// start hands another picture over while it is open; the file is ticked
// and deleted.
void Walk::DeleteWithDialog()
{
    if (!m_shown)
        return;
    const Shown shown = *m_shown;
    if (!LeavesPictures(shown))
        return;
    Log(QStringLiteral("Del (shown: %1)").arg(shown.Describe()));
    const auto before = FileHashes(Folder(QString()));
    const int from = TraceSize();
    ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("Delete")));
    if (shown.name != shown.listed && AnsweredInsteadOf(from, kDeleteDialog)) {
        ReadAfter(shown.folder, CheckChanges(before, shown.folder, {}, QStringLiteral("Del")));
        DropMarks();
        return;
    }
    ASSERT_FALSE(m_s.WaitForWindow(kDeleteDialog).isEmpty()) << "Del opened no dialog";
    CheckNamed(from, FileName(shown), QStringLiteral("the delete dialog"));
    if (Failed())
        return;
    QString handedOver;
    if (Pick(2) == 0 && m_dialogHandOver) {
        const QString folder = Pick(2) ? m_w : m_x;
        const QStringList titles = Titles(folder);
        const QString path = PathOf(folder, PickOf(titles));
        Log(QStringLiteral("  second start while the dialog is open: orvanta %1/%2")
                .arg(QFileInfo(folder).fileName(), QFileInfo(path).fileName()));
        QProcess& second = m_s.Start({path});
        ASSERT_EQ(OrvantaSession::WaitForExit(second), 0) << "the second start did not hand over";
        handedOver = path;
    }
    Log(QStringLiteral("  tick 删除当前图片文件, Return"));
    const int ticked = TraceSize();
    ASSERT_TRUE(m_s.Key(kDeleteDialog, QStringLiteral("ctrl+f Return")));
    EndDialog(from, kDeleteDialog);
    // Deleted, or a refusal that says why.
    if (!OrvantaSession::WaitFor([&] { return TraceSince(ticked, Says); }))
        Fail(QStringLiteral("the delete dialog ended and nothing was said"));
    // A picture handed over that the deletion took is shown by no viewer:
    // the main dialog comes instead, and Escape goes back.
    if (!handedOver.isEmpty() && !QFileInfo::exists(handedOver) &&
        !m_s.WaitForWindow(kMain).isEmpty()) {
        Log(QStringLiteral("  the main dialog shows: Escape"));
        ASSERT_TRUE(m_s.Key(kMain, QStringLiteral("Escape")));
        ASSERT_TRUE(m_s.WaitUntilGone(kMain)) << "the main dialog stayed";
    }
    const bool changed = CheckChanges(before, shown.folder, Allowed(shown.folder, shown.name),
                                      QStringLiteral("Del with the dialog"));
    CheckGone(from, shown, QStringLiteral("Del with the dialog"));
    DropMarks();
    ReadAfter(shown.folder, changed);
}

// A slideshow started and stopped after its first step, or run to its end.
void Walk::Slideshow()
{
    const int from = TraceSize();
    const bool toTheEnd = !m_randomOrder && Pick(2) == 0;
    Log(toTheEnd ? QStringLiteral("Ctrl+P (slideshow), to its end")
                 : QStringLiteral("Ctrl+P (slideshow), S after its first step"));
    ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("ctrl+p")));
    if (toTheEnd) {
        ASSERT_TRUE(OrvantaSession::WaitFor(
            [&] {
                return TraceSince(from,
                                  [](const QString& line) { return line == kSlideshowEnded; });
            },
            3 * OrvantaSession::kDeadlineMs))
            << "the slideshow did not end";
        return;
    }
    // A step shows another band; S stops the slideshow, unless it has ended
    // by itself: then the band is what it left (S is no key of the walk's
    // names, should the end come just after the check).
    const bool stepped = OrvantaSession::WaitFor([&] {
        return TraceSince(from, [](const QString& line) { return line.startsWith(u'['); });
    });
    if (TraceSince(from, [](const QString& line) { return line == kSlideshowEnded; }))
        return;
    if (!stepped)
        Fail(QStringLiteral("the slideshow showed no band"));
    ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("s")));
}

void Walk::MoveAway()
{
    if (!m_shown)
        return;
    const Shown shown = *m_shown;
    if (Titles(shown.folder).size() <= 2)
        return;
    Log(QStringLiteral("Ctrl+M, current picture, Return (shown: %1)").arg(shown.Describe()));
    const QString file = FileName(shown);
    const auto before = FileHashes(Folder(QString()));
    const int from = TraceSize();
    ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("ctrl+m")));
    if (shown.name != shown.listed && AnsweredInsteadOf(from, kCopyMove)) {
        ReadAfter(shown.folder, CheckChanges(before, shown.folder, {}, QStringLiteral("Ctrl+M")));
        return;
    }
    ASSERT_FALSE(m_s.WaitForWindow(kCopyMove).isEmpty()) << "Ctrl+M opened no dialog";
    CheckNamed(from, FileName(shown), QStringLiteral("the move dialog"));
    if (Failed())
        return;
    ASSERT_TRUE(m_s.Key(kCopyMove, QStringLiteral("ctrl+c Return")));
    EndDialog(from, kCopyMove);
    const QString moved = m_target + u'/' + file;
    const bool arrived = OrvantaSession::WaitFor([&] { return QFileInfo::exists(moved); });
    const bool changed = CheckChanges(
        before, shown.folder, Allowed(shown.folder, shown.name, false), QStringLiteral("Ctrl+M"));
    const auto label = walk_pictures::ReadFileLabel(moved);
    if (!Failed() && !shown.name.isEmpty() && (!arrived || !label || label->id != shown.id))
        Fail(QStringLiteral("Ctrl+M did not move the shown picture %1").arg(shown.name));
    // The target is emptied for the next move.
    QDir target(m_target);
    target.removeRecursively();
    QDir().mkpath(m_target);
    ReadAfter(shown.folder, changed);
}

// F2 over the shown picture: a free name typed into the dialog's "详细" box,
// which takes the new name when names are not formatted, and Return. The
// picture and its companions take the new name; nothing else changes.
void Walk::Rename()
{
    if (!m_shown || m_leftOut.contains(QStringLiteral("rename")))
        return;
    const Shown shown = *m_shown;
    const QStringList free = FreeNames(shown.folder);
    if (free.isEmpty())
        return;
    const QString name = PickOf(free);
    const QString renamed = name + u'.' + QFileInfo(PathOf(shown.folder, shown.name)).suffix();
    // Over marked pictures F2 renames those (every picture marked: the whole
    // folder by date): the step is the rename of one, so the marks go first.
    if (!Allowed(shown.folder, QString()).empty()) {
        Log(QStringLiteral("Ctrl+Shift+A (no marks)"));
        ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("ctrl+shift+a")));
        m_marks[shown.folder].clear();
        m_maybeMarks[shown.folder].clear();
    }
    Log(QStringLiteral("F2, %1, Return (shown: %2)").arg(name, shown.Describe()));
    const auto before = FileHashes(Folder(QString()));
    const int from = TraceSize();
    ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("F2")));
    if (shown.name != shown.listed && AnsweredInsteadOf(from, kRename)) {
        ReadAfter(shown.folder, CheckChanges(before, shown.folder, {}, QStringLiteral("F2")));
        return;
    }
    ASSERT_FALSE(m_s.WaitForWindow(kRename).isEmpty()) << "F2 opened no dialog";
    CheckNamed(from, FileName(shown), QStringLiteral("the rename dialog"));
    if (Failed())
        return;
    ASSERT_TRUE(m_s.Click(kRename, 300, 123));
    QStringList keys;
    for (const QChar c : name)
        keys << QString(c);
    const int typed = TraceSize();
    ASSERT_TRUE(m_s.Key(kRename, keys.join(u' ') + QStringLiteral(" Return")));
    // No file has the new name byte for byte: nothing may be overwritten.
    if (!OrvantaSession::WaitFor([&] {
            return m_s.VisibleWindow(kRename).isEmpty() || !m_s.VisibleWindow(kOverwrite).isEmpty();
        })) {
        Fail(QStringLiteral("F2 to %1: the rename dialog stayed after Return").arg(name));
        return;
    }
    if (!m_s.VisibleWindow(kOverwrite).isEmpty()) {
        Fail(QStringLiteral("F2 to %1 asks to overwrite a picture, though no file is named %2")
                 .arg(name, renamed));
        return;
    }
    EndDialog(from, kRename);
    // Renamed, or a refusal that says why.
    if (!OrvantaSession::WaitFor([&] {
            return QFileInfo::exists(shown.folder + u'/' + renamed) || TraceSince(typed, Says);
        }))
        Fail(QStringLiteral("F2 neither renamed %1 to %2 nor said why").arg(shown.name, renamed));
    std::set<QString> names = Allowed(shown.folder, shown.name, false);
    names.insert(name);
    const bool changed = CheckChanges(before, shown.folder, names, QStringLiteral("F2"));
    // Marks by name: the renamed picture's may follow it or not.
    if (m_marks[shown.folder].erase(shown.name))
        m_maybeMarks[shown.folder].insert(name);
    ReadAfter(shown.folder, changed);
}

// Ctrl+O, the settings page, PNG off (or on again) among the file types
// shown, OK, and the view refreshed at once as the options offer: a shown PNG
// that is no longer listed gives way to what the list now holds.
void Walk::FileTypes()
{
    if (m_leftOut.contains(QStringLiteral("file-types")))
        return;
    const bool show = !m_pngShown;
    // A folder left without pictures would close the viewer and end the walk.
    for (const QString& folder : {m_w, m_x}) {
        if (!show && PictureFiles(folder, false).size() < 2)
            return;
    }
    Log(show ? QStringLiteral("Ctrl+O, settings, PNG shown again, OK, refresh now")
             : QStringLiteral("Ctrl+O, settings, PNG no longer shown, OK, refresh now"));
    ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("ctrl+o")));
    ASSERT_FALSE(m_s.WaitForWindow(kOptions).isEmpty()) << "Ctrl+O opened no options";
    // The sheet as drawn once it stays put: a click given before the sheet
    // is placed and drawn can go astray.
    const auto steady = [&](const QString& label) {
        QRect placed;
        QImage last;
        QImage sheet;
        if (!m_s.ShotShows(label, [&](const QImage& shot) {
                const QRect now = m_s.WindowGeometry(kOptions);
                sheet = shot.copy(now);
                const bool same = !now.isEmpty() && now == placed && sheet == last;
                placed = now;
                last = sheet;
                return same;
            }))
            Fail(QStringLiteral("the options sheet did not stay put: ") + label);
        return sheet;
    };
    steady(QStringLiteral("options"));
    // The page's tab along the sheet's top, then the PNG box of its types,
    // which shows its new state.
    ASSERT_TRUE(m_s.Click(kOptions, 107, 21));
    const QImage page = steady(QStringLiteral("options-settings"));
    ASSERT_TRUE(m_s.Click(kOptions, kPngBox.x(), kPngBox.y()));
    const QImage ticked = m_s.ShotUntil(QStringLiteral("options-png"), [&](const QImage& shot) {
        return shot.copy(m_s.WindowGeometry(kOptions)) != page;
    });
    ASSERT_NE(ticked.copy(m_s.WindowGeometry(kOptions)), page) << "the PNG box did not change";
    const int from = TraceSize();
    ASSERT_TRUE(m_s.Key(kOptions, QStringLiteral("Return")));
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return TraceSince(from, [](const QString& line) { return line.contains(kFilterChanged); });
    })) << "the options did not offer to refresh the view";
    ASSERT_TRUE(m_s.Key(QStringLiteral("Orvanta"), QStringLiteral("Return")));
    ASSERT_TRUE(m_s.WaitUntilGone(kOptions)) << "the options stayed";
    m_pngShown = show;
    // The shown folder is read again; the other is read afresh when shown.
    Forget(m_w);
    Forget(m_x);
    DropMarks();
}

// Ctrl+G: the jump dialog finds a picture by its first letter and shows it,
// or is left with Escape.
void Walk::JumpDialog()
{
    const bool cancel = Pick(4) == 0;
    const QString letter = PickOf(kLetters);
    Log(cancel ? QStringLiteral("Ctrl+G, %1, Escape").arg(letter)
               : QStringLiteral("Ctrl+G, %1, Return").arg(letter));
    ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("ctrl+g")));
    ASSERT_FALSE(m_s.WaitForWindow(kJump).isEmpty()) << "Ctrl+G opened no jump dialog";
    ASSERT_TRUE(m_s.Key(kJump, letter));
    ASSERT_TRUE(m_s.Key(kJump, cancel ? QStringLiteral("Escape") : QStringLiteral("Return")));
    ASSERT_TRUE(m_s.WaitUntilGone(kJump)) << "the jump dialog stayed";
}

void Walk::Run(int steps)
{
    MakeFolders();
    if (testing::Test::HasFatalFailure())
        return;
    Log(QStringLiteral("start on w/a.jpg"));
    StartOn(m_w + QStringLiteral("/a.jpg"));
    if (testing::Test::HasFatalFailure())
        return;
    if (!Settle(QStringLiteral("start")))
        return;

    struct Kind
    {
        int weight;
        void (Walk::*step)();
    };
    const Kind kinds[] = {
        {30, &Walk::Browse},       {8, &Walk::MainDialog},
        {14, &Walk::OtherProgram}, {8, &Walk::Mark},
        {3, &Walk::Range},         {3, &Walk::SiblingFolder},
        {4, &Walk::SecondStart},   {3, &Walk::Turn},
        {5, &Walk::DeleteAtOnce},  {3, &Walk::DeleteWithDialog},
        {3, &Walk::MoveAway},      {3, &Walk::Slideshow},
        {3, &Walk::JumpDialog},    {3, &Walk::Rename},
        {2, &Walk::FileTypes},
    };
    int total = 0;
    for (const Kind& kind : kinds)
        total += kind.weight;
    for (int step = 0; step < steps && !Failed(); ++step) {
        int pick = Pick(total);
        const Kind* kind = kinds;
        while (pick >= kind->weight)
            pick -= (kind++)->weight;
        m_stepFrom = TraceSize();
        (this->*kind->step)();
        if (testing::Test::HasFatalFailure()) {
            Fail(QStringLiteral("the step could not be taken"));
            return;
        }
        if (Failed())
            return;
        if (!Settle(QStringLiteral("step")))
            return;
        if (m_reread)
            Forget(m_shown->folder);
        m_reread = false;
    }
    // A run by hand tells the road it took.
    if (qEnvironmentVariableIsSet("ORVANTA_WALK_STEPS"))
        std::cout << "walk of seed " << m_seed << ":\n" << m_log.join(u'\n').toStdString() << '\n';
    program_windows::LeaveViewerAndQuit(m_s, *m_program);
}

int EnvironmentNumber(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

class EndToEndRandomWalk : public testing::TestWithParam<quint32>
{
};

} // namespace

TEST_P(EndToEndRandomWalk, TheBandAndTheScreenShowTheFileTheCommandsActOn)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const quint32 seed = quint32(EnvironmentNumber("ORVANTA_WALK_SEED", int(GetParam())));
    const int steps = EnvironmentNumber("ORVANTA_WALK_STEPS", 200);
    // Roads left out (ORVANTA_WALK_LEAVE_OUT=twins,same-time,dialog-handover,file-types,...) let
    // the walk reach the ones behind a road that still fails.
    const QStringList leftOut =
        qEnvironmentVariable("ORVANTA_WALK_LEAVE_OUT").split(u',', Qt::SkipEmptyParts);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    Walk(s, seed, leftOut).Run(steps);
}

// Slideshows in random order (odd seeds) and in the list's order.
INSTANTIATE_TEST_SUITE_P(FixedSeeds, EndToEndRandomWalk, testing::Values(1u, 2u));
