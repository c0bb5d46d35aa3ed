// A seeded random walk through the real program: keys, the main dialog,
// other programs changing the folder, marks, second starts, turns and their
// undo, the file types shown, links, the dialogs and destructive commands, in
// any order. After every step the walk checks that the band and the screen
// show the same file; a step that may write, move or delete predicts what the
// program may do (act on the shown or marked files, or refuse, say why and
// change nothing) and the walk waits until the files, read by their hashes,
// and the program's words show one of those outcomes; between the steps no
// file changes. Every picture carries its own number in its pixels (a grid
// of large colour blocks), so the walk reads what is on screen.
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
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace {

using program_windows::kMain;
using program_windows::kViewer;

const QString kBox = QStringLiteral("Orvanta");
const QString kCopyMove = QStringLiteral("Orvanta 文件操作");
const QString kDeleteDialog = QStringLiteral("Orvanta 图片删除");
const QString kJump = QStringLiteral("Orvanta 转到");
const QString kComplexSelect = QStringLiteral("Orvanta 复杂选择");
const QString kChoose = QStringLiteral("Orvanta 选择");
const QString kRename = QStringLiteral("Orvanta 重命名");
const QString kOptions = QStringLiteral("Orvanta 选项  工具");
const QString kCombine = QStringLiteral("Orvanta 综合处理");
const QString kResize = QStringLiteral("Orvanta 批量缩放");
// The combine dialog's "删除原图片" box, right of its convert radio.
const QPoint kDeleteOriginalBox(220, 240);
// The long edge Ctrl+R resizes to.
constexpr int kResizeEdge = 256;
// The PNG box of the settings page, in the options sheet.
const QPoint kPngBox(213, 108);
const QString kFilterChanged = QStringLiteral("图片过滤的配置发生改变！");
const QString kOverwrite = QStringLiteral("图片覆盖");
const QString kNamedPrefix = QStringLiteral("当前图片：");
const QString kMessageBox = QStringLiteral("消息框：");
const QString kDeleted = QStringLiteral("已删除，正在刷新……");
const QString kDeleteMarked = QStringLiteral("你确认都将它们删除吗？");
const QString kSlideshowEnded = QStringLiteral("幻灯片放映结束");
const QString kNothingToShow =
    QStringLiteral("消息框：请注意！：您所选择的文件夹中没有发现可以显示的图形格式文件");
const QString kMarkedCount = QStringLiteral("已选择%1张图片");

// Names that differ only in case sit side by side; the letters reach them.
const QStringList kNamePool = {QStringLiteral("a"),  QStringLiteral("A"),  QStringLiteral("b"),
                               QStringLiteral("B"),  QStringLiteral("c"),  QStringLiteral("m2"),
                               QStringLiteral("m3"), QStringLiteral("M3"), QStringLiteral("x"),
                               QStringLiteral("y")};
const QStringList kLetters = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                              QStringLiteral("m"), QStringLiteral("x"), QStringLiteral("y")};

// The program's words for a command it did not carry out: the file it was
// to act on is not the one the user saw, or there is nothing to do.
bool IsRefusal(const QString& line)
{
    static const QRegularExpression known(
        QStringLiteral("^(.+ 已被其他程序(更改|删除或改名)，未执行任何操作"
                       "|图片文件已被其他程序(修改|删除).*未保存"
                       "|删除失败：.*"
                       "|没有可以(撤销|重做)的操作！|(撤销|重做)操作失败！"
                       "|没有可以恢复的图片！|恢复操作失败！"
                       "|消息框：提醒：您所选择操作的图片已经被删除！.*"
                       "|消息框：请注意：以下图片未能删除.*"
                       "|消息框：内部错误！：没有找到该图片的索引！)$"));
    return known.match(line).hasMatch();
}

// A line of the program's own words: not a band, nor a note of the folder
// tree or of a picture painted.
bool Says(const QString& line)
{
    return !line.startsWith(u'[') && !line.startsWith(QLatin1String("folder tree ")) &&
           !line.startsWith(QLatin1String("painted "));
}

QString TitleOf(const QString& file)
{
    const qsizetype dot = file.lastIndexOf(u'.');
    return dot < 0 ? file : file.left(dot);
}

QString ExtOf(const QString& file)
{
    const qsizetype dot = file.lastIndexOf(u'.');
    return dot < 0 ? QString() : file.mid(dot + 1);
}

// Files ----------------------------------------------------------------------

// A file below the walk's root as the walk checks it.
struct FileState
{
    QByteArray hash; // of the bytes read through a link; empty when it leads nowhere
    QString link;    // a symbolic link's own text; empty for any other file
    bool operator==(const FileState&) const = default;
};
// By path below the walk's root.
using Files = std::map<QString, FileState>;

QString LinkText(const QString& path)
{
    QByteArray text(4096, '\0');
    const ssize_t n =
        ::readlink(QFile::encodeName(path).constData(), text.data(), size_t(text.size()));
    return n > 0 ? QFile::decodeName(text.left(n)) : QString();
}

Files SnapshotOf(const QString& root)
{
    Files files;
    QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir() && !info.isSymLink())
            continue;
        FileState state;
        if (info.isSymLink())
            state.link = LinkText(path);
        if (info.isFile())
            state.hash = testing_support::FileHash(path);
        files[QDir(root).relativeFilePath(path)] = state;
    }
    return files;
}

QString Describe(const Files& before, const Files& after)
{
    QStringList lines;
    for (const auto& [path, state] : before) {
        const auto found = after.find(path);
        if (found == after.end())
            lines << QStringLiteral("removed ") + path;
        else if (found->second.hash != state.hash)
            lines << QStringLiteral("changed ") + path;
        else if (found->second.link != state.link)
            lines << QStringLiteral("link changed ") + path;
    }
    for (const auto& [path, state] : after) {
        if (!before.count(path))
            lines << QStringLiteral("added ") + path;
    }
    return lines.isEmpty() ? QStringLiteral("none") : lines.join(QStringLiteral(", "));
}

// The paths that changed outside the units.
QStringList OutsideUnits(const std::set<QString>& unit, const Files& before, const Files& after)
{
    QStringList wrong;
    for (const auto* files : {&before, &after}) {
        for (const auto& [path, state] : *files) {
            const auto b = before.find(path);
            const auto a = after.find(path);
            const bool same = b != before.end() && a != after.end() && b->second == a->second;
            if (!same && !unit.count(path) && !wrong.contains(path))
                wrong << path;
        }
    }
    return wrong;
}

// The identity of the file at a path, links followed, as the program's gate
// compares it.
struct Stamp
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const Stamp&) const = default;
    // The same file after a rename of its own, which moved its change time on.
    bool IsSameFileAs(const Stamp& other) const
    {
        return exists && other.exists && device == other.device && inode == other.inode &&
               size == other.size && modifiedNs == other.modifiedNs;
    }
};

Stamp StampOf(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true,
            quint64(st.st_dev),
            quint64(st.st_ino),
            qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

// Whether any entry is at the path, a link that leads nowhere too.
bool Taken(const QString& path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Listings --------------------------------------------------------------------

// One picture of a folder as the program would list it.
struct Entry
{
    QString file;               // its name; a picture of the walk is a ".jpg" or a ".png"
    walk_pictures::Label label; // id 0 when it reads none
};
using Listing = std::vector<Entry>;

bool IsPictureName(const QString& file, bool png)
{
    const QString ext = ExtOf(file).toLower();
    return ext == QLatin1String("jpg") || (png && ext == QLatin1String("png"));
}

// The photo list's order: titles in the natural order, the extensions of
// one title by their code units.
bool ListedBefore(const QString& a, const QString& b)
{
    const QString ta = TitleOf(a);
    const QString tb = TitleOf(b);
    if (ta != tb)
        return NaturalLess(ta, tb);
    return ExtOf(a) < ExtOf(b);
}

// The pictures of a folder as the program lists them, in its order: every
// entry whose extension names a type shown (the program tests no
// attribute), a link that leads nowhere too.
QStringList PictureFiles(const QString& folder, bool png)
{
    QStringList files;
    const auto entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                                    QDir::NoDotAndDotDot);
    for (const QFileInfo& info : entries) {
        if ((!info.isDir() || info.isSymLink()) && IsPictureName(info.fileName(), png))
            files << info.fileName();
    }
    std::sort(files.begin(), files.end(), ListedBefore);
    return files;
}

Listing ReadListing(const QString& folder, bool png)
{
    Listing listing;
    for (const QString& file : PictureFiles(folder, png)) {
        const auto label = walk_pictures::ReadFileLabel(folder + u'/' + file);
        listing.push_back({file, label.value_or(walk_pictures::Label{})});
    }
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
    QString listed; // its file name in the list the band counts in
    QString file;   // the file that holds its bytes now; empty when none does
    int id = 0;
    Stamp stamp; // of the file at the listed name, as shown
    QString Path() const { return folder + u'/' + listed; }
    // For the step's log.
    QString Describe() const
    {
        const QString where = QFileInfo(folder).fileName() + u'/';
        if (file == listed)
            return where + file;
        return where + listed +
               (file.isEmpty() ? QStringLiteral(", its file gone")
                               : QStringLiteral(", now ") + file);
    }
};

// Outcomes ---------------------------------------------------------------------

// How a file ends a step.
struct Change
{
    enum Kind
    {
        Gone,
        Bytes,  // the state given; a link restored may come back as a file
        Turned, // the picture id turned by a quarter, at size
    };
    Kind kind = Gone;
    FileState state;
    bool anyLink = false;
    int id = 0;
    QSize size;
};

// One thing the program may do in a step: the files it changes (every other
// file keeps its bytes) and what it says.
struct Outcome
{
    QString what;
    std::map<QString, Change> changes; // by path below the walk's root
    bool refused = false;              // it says why it did nothing; else it says no refusal
    QString says;                      // a line it must show
    QString never;                     // a line it must not show
};

// The viewer's edit history of one file name as the walk expects the program
// to keep it: the bytes of each state, the one the file holds, the file as
// the program's last write left it, and from where on the states belong to
// the file now at the name (before looseFloor the file had another
// identity with the same bytes: the program may go back there or refuse).
struct History
{
    std::vector<QByteArray> states;
    int at = 0;
    int floor = 0;
    int looseFloor = 0;
    Stamp stamp;
};

// One step of the viewer's file undo (Alt+Z): the files a deletion took, to
// come back where they were or beside; and a "PS" copy that took the
// picture's place, to go back to "PS".
struct Deletion
{
    QString picture;      // path of the picture deleted
    Files files;          // by path below the root: what comes back
    QString movedFrom;    // the "PS" copy that took the picture's place
    FileState movedState; // that copy's state
    Stamp movedStamp;     // the copy as it lay in the picture's place
};

class Walk
{
public:
    // leftOut names roads the walk does not take: "twins" (names that
    // differ only in case), "same-time" (a file replaced under its
    // modification time, or rewritten in place), "dialog-handover" (a second
    // start while the delete dialog is open), "random-order" (slideshows in
    // random order), "rename" (F2), "file-types" (PNG files no longer shown,
    // and shown again), "undo" (Ctrl+Z, Ctrl+Y), "restore" (Alt+Z), "links"
    // (symbolic and hard links), "selection" (the complex selection),
    // "dialog-changes" (the folder changed while a dialog is open),
    // "convert" (Ctrl+E to JPEG), "resize" (Ctrl+R over the original).
    Walk(OrvantaSession& session, quint32 seed, const QStringList& leftOut)
        : m_s(session), m_seed(seed), m_random(seed), m_leftOut(leftOut),
          m_twins(!LeftOut("twins")), m_sameTime(!LeftOut("same-time")),
          m_dialogHandOver(!LeftOut("dialog-handover"))
    {
        for (const QString& name : kNamePool) {
            if (m_twins || name == name.toLower())
                m_pool << name;
        }
    }

    void Run(int steps);

private:
    bool LeftOut(const char* road) const { return m_leftOut.contains(QLatin1String(road)); }

    // Set-up -------------------------------------------------------------------
    void MakeFolders();
    bool WritePicture(const QString& folder, const QString& title, bool companions,
                      const QString& ext = QStringLiteral("jpg"));
    int NewId() { return ++m_lastId; }

    // Paths ----------------------------------------------------------------------
    QString Rel(const QString& path) const { return QDir(m_root).relativeFilePath(path); }
    QString Abs(const QString& rel) const { return m_root + u'/' + rel; }
    QString Folder(const QString& name) const { return m_root + QStringLiteral("/photos/") + name; }

    // The check after every step ----------------------------------------------
    std::optional<Shown> Agreeing(const QImage& shot, QString* why) const;
    std::optional<Shown> Settle(const QString& label);
    bool InputHandled();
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

    // Files and outcomes ---------------------------------------------------------
    Files Snapshot() const { return SnapshotOf(m_root); }
    // Nothing changed since the last step ended.
    void CheckQuiet();
    // The walk changed files itself: they are the state to compare with.
    void Took() { m_files = Snapshot(); }
    bool Matches(const Files& before, const Files& after, const Outcome& outcome, int from,
                 QString* why) const;
    // Waits until the files and the program's words show one of the
    // outcomes (message boxes answered meanwhile); fails with what changed
    // when none shows. The outcome's index, or nothing after a failure.
    std::optional<size_t> Judge(int from, const Files& before, const std::vector<Outcome>& outcomes,
                                const QString& what);
    // Each message box shown since from is answered with Return, once.
    void AnswerBoxes(int from);
    Outcome Refused(const QString& what) const { return {what, {}, true, {}, {}}; }
    // The names that read one file: the path, and every symbolic link to
    // the same file and that file itself when path is a link.
    std::vector<QString> NamesOfFile(const Files& files, const QString& path) const;
    // The unit of a picture that moves, is renamed or deleted with it: its
    // "PS" copy (its exact name first; a copy whose extension differs in
    // case only when no file of the folder has the copy's name) and the
    // files of its exact title of the extensions given.
    QString BackupOf(const QString& folder, const QString& file) const;
    QStringList Companions(const QString& folder, const QString& file, bool raw,
                           bool twinsShare = true) const;
    // The first "title-i.ext" beside path that nothing holds, i from 1.

    // Where a command over the shown picture may act: the file at the name
    // the viewer shows while it is the one shown, the file under its new
    // name should the viewer follow a rename; and whether it may refuse.
    std::vector<QString> ShownTargets(bool* mayRefuse) const;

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
    void UndoEdit();
    void RedoEdit();
    void RestoreDeleted();
    void DeleteAtOnce();
    void DeleteWithDialog();
    void MoveAway() { MoveTo(false); }
    // Ctrl+M onto a picture of the shown name with a sidecar and a "PS"
    // copy in the target, answered with "覆盖".
    void MoveOver() { MoveTo(true); }
    void MoveTo(bool over);
    void Slideshow();
    void JumpDialog();
    void ChooseByHand();
    void StartOn(const QString& path);
    void Rename();
    void FileTypes();
    void Convert();
    void ResizeShown();

    // Parts of steps ----------------------------------------------------------
    void UndoOrRedo(bool redo);
    void FollowHistory(const QString& from, const QString& to);
    void DeleteMarked(int from, const Shown& shown, const Files& before,
                      const std::set<QString>& unit, const std::set<QString>& replacedMarks);
    void TurnOutcomes(const QString& target, std::vector<Outcome>* outcomes) const;
    void RecordTurn(const QString& target, const Files& before, const Files& after,
                    const Stamp& stampBefore);
    Outcome DeleteOutcome(const QString& target, bool companions, Deletion* deletion) const;
    void WaitForReload(const Stamp& before, int oldId, int from);
    std::set<QString> Units(const QString& folder, const std::set<QString>& names) const;
    void AddBefore(const QString& folder, const QString& first);
    int ReplaceShown(int from);
    QString ConvertTarget(const QString& source, const QStringList& claimed) const;
    void RestoreOverwritten(const Shown& shown, const std::map<QString, QByteArray>& unit);
    // The file a check list's status line names, and how many it ticked.
    bool ReadStatus(int from, QString* file, int* checked) const;
    void ClearMarks();
    // Another program renamed a file: the viewer's edit history may follow
    // it to the new name, or stay behind.
    void HistoryMayFollow(const QString& from, const QString& to)
    {
        if (const auto history = m_histories.find(from); history != m_histories.end()) {
            History followed = history->second;
            followed.stamp = StampOf(to);
            followed.looseFloor = int(followed.states.size());
            m_histories[to] = followed;
        }
    }

    // Helpers ----------------------------------------------------------------
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    template <typename T> const T& PickOf(const std::vector<T>& items)
    {
        return items[size_t(Pick(int(items.size())))];
    }
    QString PickOf(const QStringList& items) { return items[Pick(int(items.size()))]; }
    // The pictures the program lists in the folder, by file name.
    QStringList Pictures(const QString& folder) const { return PictureFiles(folder, m_pngShown); }
    // The titles of the pool that no file of the folder has, a picture
    // listed or not, a side file or a "PS" copy.
    QStringList FreeNames(const QString& folder) const;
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
    void CheckNamed(int from, const QString& file, const QString& dialog);
    void EndDialog(int from, const QString& dialog);
    bool AnsweredInsteadOf(int from, const QString& dialog);
    void DropMarks();
    bool LeavesPictures(const Shown& shown) const;
    int TraceSize() const { return int(m_s.Trace().size()); }
    bool TraceSince(int from, const std::function<bool(const QString&)>& test) const;
    QString LastSince(int from, const std::function<bool(const QString&)>& test) const;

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
    bool m_randomOrder = m_seed % 2 == 1 && !LeftOut("random-order");
    int m_lastId = 0;
    QString m_root;    // below it, every file the walk checks
    QString m_w;       // the folder the walk starts in
    QString m_x;       // the folder beside it
    QString m_library; // pictures outside the folders shown, which links lead to
    QString m_target;  // where Ctrl+M moves to
    QStringList m_log;
    bool m_failed = false;
    std::optional<Shown> m_shown;
    // The viewer may or may not have read the shown file again since another
    // program changed what identifies it (and nothing else that shows).
    bool m_shownUncertain = false;
    QProcess* m_program = nullptr;
    std::optional<Shown> m_rangeStart;
    // The last step read the shown folder again (F5 in the viewer).
    bool m_reread = false;
    // Where the trace stood when the step began, and the boxes answered since.
    int m_stepFrom = 0;
    int m_boxesAnswered = 0;
    // Where it stood when each of the last few steps began: a failure shows
    // what the program said over them, since a step may fail on what the
    // program did a step or two before.
    std::deque<int> m_recentFrom;
    // The step the walk takes next, drawn by the one before.
    void (Walk::*m_next)() = nullptr;
    // The files as the last step left them.
    Files m_files;
    // Each folder's listings since the program surely read it last: a list
    // the program read before a change that it has not yet seen is one of them.
    std::map<QString, std::vector<Listing>> m_listings;
    // Marks by folder and exact file name: those surely set (with the file
    // as it was marked), and those a refresh or a folder change may or may
    // not have kept.
    std::map<QString, std::map<QString, Stamp>> m_marks;
    std::map<QString, std::set<QString>> m_maybeMarks;
    // The viewer's edit histories by file path, and its file undo steps
    // (oldest first); after a deletion of marked pictures the walk no longer
    // knows the steps and leaves Alt+Z alone until the program starts again.
    std::map<QString, History> m_histories;
    std::vector<Deletion> m_deletions;
    bool m_deletionsKnown = true;
    bool m_editsKnown = true;
    // What the viewer must show after the step: a file, or one of some pictures.
    QString m_mustShow;
    std::set<int> m_mustShowIds;
    // Files (device, inode) of which the walk removed another name.
    std::set<std::pair<quint64, quint64>> m_unlinked;
    // How often each command did what, for a run by hand.
    std::map<QString, int> m_outcomes;
};

QStringList Walk::FreeNames(const QString& folder) const
{
    // Side files and "PS" copies that another program left behind take
    // their title too: a rename to it would meet them.
    QStringList taken;
    for (const QString& where : QStringList{folder, folder + QStringLiteral("/PS")}) {
        const QStringList names = QDir(where).entryList(QDir::AllEntries | QDir::System |
                                                        QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& name : names)
            taken << TitleOf(name);
    }
    QStringList free;
    for (const QString& name : m_pool) {
        if (!taken.contains(name))
            free << name;
    }
    return free;
}

void Walk::Fail(const QString& what)
{
    if (m_failed)
        return;
    m_failed = true;
    const QString leftOut = m_leftOut.isEmpty()
                                ? QString()
                                : QStringLiteral(" ORVANTA_WALK_LEAVE_OUT=") + m_leftOut.join(u',');
    ADD_FAILURE() << "seed " << m_seed << leftOut.toStdString() << ", step " << m_log.size() << ": "
                  << what.toStdString()
                  << "\nsteps so far (run again with ORVANTA_WALK_SEED=" << m_seed
                  << " ORVANTA_WALK_STEPS=" << m_log.size() << leftOut.toStdString() << "):\n"
                  << m_log.join(u'\n').toStdString() << "\nthe program's texts in the last steps:\n"
                  << m_s.Trace()
                         .mid(m_recentFrom.empty() ? m_stepFrom : m_recentFrom.front())
                         .join(u'\n')
                         .toStdString()
                  << "\nlast band: " << m_s.LastBand().toStdString();
}

bool Walk::TraceSince(int from, const std::function<bool(const QString&)>& test) const
{
    return !LastSince(from, test).isNull();
}

QString Walk::LastSince(int from, const std::function<bool(const QString&)>& test) const
{
    const QStringList lines = m_s.Trace();
    for (int i = int(lines.size()) - 1; i >= from; --i) {
        if (test(lines[i]))
            return lines[i];
    }
    return {};
}

bool Walk::WritePicture(const QString& folder, const QString& title, bool companions,
                        const QString& ext)
{
    const int id = NewId();
    if (!walk_pictures::WriteLabelled(folder + u'/' + title + u'.' + ext, id))
        return false;
    if (!companions)
        return true;
    const QByteArray side = "<x:xmpmeta>" + QByteArray::number(id) + "</x:xmpmeta>";
    return testing_support::WriteFile(folder + u'/' + title + QStringLiteral(".xmp"), side) &&
           testing_support::WriteFile(folder + u'/' + title + QStringLiteral(".cr2"),
                                      "raw " + QByteArray::number(id)) &&
           QDir().mkpath(folder + QStringLiteral("/PS")) &&
           walk_pictures::WriteLabelled(folder + QStringLiteral("/PS/") + title + u'.' + ext,
                                        NewId());
}

void Walk::MakeFolders()
{
    m_root = m_s.HomeFile(QStringLiteral("walk"));
    m_w = Folder(QStringLiteral("w"));
    m_x = Folder(QStringLiteral("x"));
    m_library = m_root + QStringLiteral("/library");
    m_target = m_s.HomeFile(QStringLiteral("kept"));
    for (const QString& folder : {m_w, m_x, m_library, m_target})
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
    // A twin whose extension differs in case, with a "PS" copy of its own,
    // which is no copy of the other.
    if (m_twins) {
        ASSERT_TRUE(WritePicture(m_w, QStringLiteral("c"), false, QStringLiteral("JPG")));
        ASSERT_TRUE(walk_pictures::WriteLabelled(m_w + QStringLiteral("/PS/c.JPG"), NewId()));
        // Twins of one title in two types that share its sidecar: a step on
        // one leaves the sidecar with the other.
        ASSERT_TRUE(WritePicture(m_w, QStringLiteral("d"), false));
        ASSERT_TRUE(WritePicture(m_w, QStringLiteral("d"), false, QStringLiteral("png")));
        ASSERT_TRUE(
            testing_support::WriteFile(m_w + QStringLiteral("/d.xmp"), "<x:xmpmeta>d</x:xmpmeta>"));
    }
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
    // Pictures outside the folders shown, which links lead to; one link to
    // start with.
    for (const QString& name : {QStringLiteral("l1"), QStringLiteral("l2"), QStringLiteral("l3")}) {
        ASSERT_TRUE(WritePicture(m_library, name, false));
    }
    if (!LeftOut("links")) {
        ASSERT_TRUE(
            QFile::link(QStringLiteral("../../library/l1.jpg"), m_w + QStringLiteral("/y.jpg")));
    }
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
    // Ctrl+E opens on its conversion to JPEG; Ctrl+R resizes to a long edge.
    m_s.SetProfileValue(QStringLiteral("WorkFunc"), 2);
    m_s.SetProfileValue(QStringLiteral("ResizeX"), kResizeEdge);
    Forget(m_w);
    Forget(m_x);
    Took();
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
    // Both folders may hold the same picture at the same place (links to one
    // file): the folder of the picture painted last comes first.
    const QString painted = LastSince(
        0, [](const QString& line) { return line.startsWith(QLatin1String("painted ")); });
    const QString paintedIn = QFileInfo(painted.mid(8)).path();
    std::vector<std::pair<QString, const std::vector<Listing>*>> folders;
    for (const auto& [folder, listings] : m_listings) {
        const auto at = folder == paintedIn ? folders.begin() : folders.end();
        folders.insert(at, {folder, &listings});
    }
    // The oldest listing first: a file another program renamed since may
    // still be held under its old name; Settle finds the name it has now.
    for (const auto& [folder, listings] : folders) {
        for (const Listing& listing : *listings) {
            if (int(listing.size()) != band->count || band->index < 1 || band->index > band->count)
                continue;
            const Entry& entry = listing[size_t(band->index - 1)];
            if (entry.label.id == label->id && entry.label.size == band->size)
                return Shown{folder, entry.file, entry.file, label->id, {}};
        }
    }
    // A name listed may hold other bytes than when its folder was read: a
    // file written through another name (a link in another folder) too.
    std::map<QString, std::optional<walk_pictures::Label>> now;
    for (const auto& [folder, listings] : folders) {
        for (const Listing& listing : *listings) {
            if (int(listing.size()) != band->count || band->index < 1 || band->index > band->count)
                continue;
            const Entry& entry = listing[size_t(band->index - 1)];
            const QString path = folder + u'/' + entry.file;
            if (!now.count(path))
                now[path] = walk_pictures::ReadFileLabel(path);
            const auto& here = now[path];
            if (here && here->id == label->id && here->size == band->size)
                return Shown{folder, entry.file, entry.file, label->id, {}};
        }
    }
    // What the lists the program may hold have at the band's place, to tell
    // a stale picture from a list the walk does not know.
    QStringList held;
    for (const auto& [folder, listings] : m_listings) {
        for (const Listing& listing : listings) {
            if (int(listing.size()) != band->count || band->index < 1 || band->index > band->count)
                continue;
            const Entry& entry = listing[size_t(band->index - 1)];
            held << QStringLiteral("%1/%2 (picture %3, %4x%5)")
                        .arg(QFileInfo(folder).fileName(), entry.file)
                        .arg(entry.label.id)
                        .arg(entry.label.size.width())
                        .arg(entry.label.size.height());
        }
    }
    *why = QStringLiteral("the screen shows picture %1 (%2x%3), the band reads %4; the lists "
                          "the program may hold have there: %5")
               .arg(label->id)
               .arg(label->size.width())
               .arg(label->size.height())
               .arg(bandText, held.isEmpty() ? QStringLiteral("none") : held.join(u','));
    return std::nullopt;
}

// Every key sent so far has been handled: the program traces the fence key
// when it comes to it, after the keys before it.
bool Walk::InputHandled()
{
    const int from = TraceSize();
    return m_s.Key(kViewer, QStringLiteral("Pause")) && OrvantaSession::WaitFor([&] {
               return TraceSince(from, [](const QString& line) {
                   return line == QLatin1String("input handled");
               });
           });
}

// Waits until the program has handled the step's keys, then until the screen
// and the band agree, and again on a second look, so that a step still under
// way is not taken for its end. Without the first wait a key still on its way
// (a busy machine) looked like one that changed nothing, and the next step
// acted on the picture the late key went to.
std::optional<Shown> Walk::Settle(const QString& label)
{
    if (!InputHandled()) {
        Fail(QStringLiteral("the program did not come to the keys sent"));
        return std::nullopt;
    }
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
    const auto here = walk_pictures::ReadFileLabel(last->Path());
    if (!here || here->id != last->id) {
        last->file.clear();
        for (const Entry& entry : ReadListing(last->folder, true)) {
            if (entry.label.id == last->id) {
                last->file = entry.file;
                break;
            }
        }
    }
    last->stamp = StampOf(last->Path());
    // The viewer read the file afresh when it shows another picture.
    if (!m_shown || m_shown->folder != last->folder || m_shown->listed != last->listed ||
        m_shown->id != last->id)
        m_shownUncertain = false;
    m_shown = last;
    return last;
}

// Starts the program on the picture and waits for its band: a new process
// with no marks and no undo, which reads its folders afresh.
void Walk::StartOn(const QString& path)
{
    // A process writes the whole trace file anew with its own lines: the
    // trace starts empty for the new one.
    QFile::remove(m_s.HomeFile(QStringLiteral("trace.txt")));
    m_stepFrom = 0;
    m_recentFrom = {0};
    m_boxesAnswered = 0;
    m_program = &m_s.Start({path});
    ASSERT_FALSE(m_s.WaitForWindow(kViewer).isEmpty()) << "the viewer did not show";
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return TraceSince(0, [](const QString& line) { return line.startsWith(u'['); });
    })) << "the viewer showed no band";
    m_marks.clear();
    m_maybeMarks.clear();
    m_rangeStart.reset();
    m_histories.clear();
    m_deletions.clear();
    m_deletionsKnown = true;
    m_editsKnown = true;
    m_shownUncertain = false;
    Forget(m_w);
    Forget(m_x);
}

void Walk::CheckQuiet()
{
    const Files now = Snapshot();
    if (now != m_files)
        Fail(QStringLiteral("files changed while no step changed them: ") + Describe(m_files, now));
    m_files = now;
}

bool Walk::Matches(const Files& before, const Files& after, const Outcome& outcome, int from,
                   QString* why) const
{
    std::set<QString> paths;
    for (const auto* files : {&before, &after}) {
        for (const auto& [path, state] : *files)
            paths.insert(path);
    }
    for (const auto& [path, change] : outcome.changes)
        paths.insert(path);
    for (const QString& path : paths) {
        const auto b = before.find(path);
        const auto a = after.find(path);
        const auto c = outcome.changes.find(path);
        const bool had = b != before.end();
        const bool has = a != after.end();
        if (c == outcome.changes.end()) {
            if (had != has || (had && !(a->second == b->second))) {
                *why = (has ? (had ? QStringLiteral("changed ") : QStringLiteral("added "))
                            : QStringLiteral("removed ")) +
                       path;
                return false;
            }
            continue;
        }
        const Change& change = c->second;
        if (change.kind == Change::Gone) {
            if (has) {
                *why = path + QStringLiteral(" is still there");
                return false;
            }
        } else if (change.kind == Change::Bytes) {
            if (!has || a->second.hash != change.state.hash) {
                *why = path +
                       (has ? QStringLiteral(" holds other bytes") : QStringLiteral(" is missing"));
                return false;
            }
            if (!change.anyLink && a->second.link != change.state.link) {
                *why = path + QStringLiteral(" is a link \"%1\", not \"%2\"")
                                  .arg(a->second.link, change.state.link);
                return false;
            }
        } else {
            if (!has || (had && a->second.hash == b->second.hash)) {
                *why = path +
                       (has ? QStringLiteral(" did not change") : QStringLiteral(" is missing"));
                return false;
            }
            if (a->second.link != (had ? b->second.link : QString())) {
                *why = path + QStringLiteral(" is no longer the link it was");
                return false;
            }
            const auto label = walk_pictures::ReadFileLabel(Abs(path));
            if (!label || label->id != change.id || label->size != change.size) {
                *why = path + QStringLiteral(" shows %1 at %2x%3, not picture %4 turned")
                                  .arg(label ? label->id : 0)
                                  .arg(label ? label->size.width() : 0)
                                  .arg(label ? label->size.height() : 0)
                                  .arg(change.id);
                return false;
            }
        }
    }
    const QString refusal = LastSince(from, IsRefusal);
    if (outcome.refused != !refusal.isNull()) {
        *why = outcome.refused ? QStringLiteral("it said no refusal")
                               : QStringLiteral("it said \"%1\"").arg(refusal);
        return false;
    }
    if (!outcome.says.isEmpty() &&
        !TraceSince(from, [&](const QString& line) { return line == outcome.says; })) {
        *why = QStringLiteral("it did not say \"%1\"").arg(outcome.says);
        return false;
    }
    return true;
}

std::optional<size_t> Walk::Judge(int from, const Files& before,
                                  const std::vector<Outcome>& outcomes, const QString& what)
{
    Files after;
    std::optional<size_t> matched;
    QStringList whys;
    // The wait ends on a match or on the walk's failure; no match is judged below.
    static_cast<void>(OrvantaSession::WaitFor([&] {
        AnswerBoxes(from);
        after = Snapshot();
        whys.clear();
        for (size_t i = 0; i < outcomes.size(); ++i) {
            QString why;
            if (Matches(before, after, outcomes[i], from, &why)) {
                matched = i;
                return true;
            }
            whys << outcomes[i].what + QStringLiteral(": ") + why;
        }
        return Failed();
    }));
    m_files = after;
    if (matched) {
        Log(QStringLiteral("  -> ") + outcomes[*matched].what);
        ++m_outcomes[what + QStringLiteral(": ") + outcomes[*matched].what.section(u' ', 0, 0)];
    }
    if (!matched)
        Fail(QStringLiteral("%1 did none of what it may do (%2); the files changed: %3")
                 .arg(what, whys.join(QStringLiteral("; ")), Describe(before, after)));
    return matched;
}

void Walk::AnswerBoxes(int from)
{
    Q_UNUSED(from);
    const QStringList lines = m_s.Trace();
    QStringList boxes;
    for (int i = m_stepFrom; i < lines.size(); ++i) {
        if (lines[i].startsWith(kMessageBox))
            boxes << lines[i];
    }
    while (m_boxesAnswered < boxes.size() && !Failed()) {
        const QString box = boxes[m_boxesAnswered++];
        Log(QStringLiteral("  a message box: %1: Return").arg(box.mid(kMessageBox.size())));
        if (!m_s.Key(kBox, QStringLiteral("Return")) || !m_s.WaitUntilGone(kBox))
            Fail(QStringLiteral("the message box stayed: ") + box);
    }
}

std::vector<QString> Walk::NamesOfFile(const Files& files, const QString& path) const
{
    const QString file = QFileInfo(Abs(path)).canonicalFilePath();
    std::vector<QString> names{path};
    if (file.isEmpty())
        return names;
    for (const auto& [other, state] : files) {
        if (other != path && (!state.link.isEmpty() || !files.at(path).link.isEmpty()) &&
            QFileInfo(Abs(other)).canonicalFilePath() == file)
            names.push_back(other);
    }
    return names;
}

QString Walk::BackupOf(const QString& folder, const QString& file) const
{
    const QString ps = folder + QStringLiteral("/PS/");
    if (Taken(ps + file))
        return ps + file;
    const QStringList copies =
        QDir(folder + QStringLiteral("/PS")).entryList(QDir::Files | QDir::System | QDir::Hidden);
    for (const QString& copy : copies) {
        if (TitleOf(copy) == TitleOf(file) &&
            ExtOf(copy).compare(ExtOf(file), Qt::CaseInsensitive) == 0 &&
            !Taken(folder + u'/' + copy))
            return ps + copy;
    }
    return {};
}

QStringList Walk::Companions(const QString& folder, const QString& file, bool raw,
                             bool twinsShare) const
{
    QStringList companions;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden);
    // A twin (another picture of the title: "a.JPG" beside "a.jpg") keeps
    // what the title's files share when one of them goes.
    for (const QString& name : names) {
        if (twinsShare && name != file && TitleOf(name) == TitleOf(file) &&
            IsPictureName(name, true))
            return {};
    }
    for (const QString& name : names) {
        const QString ext = ExtOf(name).toLower();
        if (name == file || TitleOf(name) != TitleOf(file) || ext == ExtOf(file).toLower())
            continue;
        if (ext == QLatin1String("xmp") || (raw && ext == QLatin1String("cr2")))
            companions << folder + u'/' + name;
    }
    return companions;
}

std::vector<QString> Walk::ShownTargets(bool* mayRefuse) const
{
    *mayRefuse = true;
    if (!m_shown)
        return {};
    if (m_shown->file == m_shown->listed) {
        if (!(StampOf(m_shown->Path()) == m_shown->stamp))
            return {};
        // A PNG the options no longer show, the change answered "later",
        // may be left alone as well; and a file another of whose names the
        // walk removed, which set its change time anew behind the viewer.
        const Stamp stamp = StampOf(m_shown->Path());
        const bool unlinked = m_unlinked.count({stamp.device, stamp.inode}) > 0;
        *mayRefuse = m_shownUncertain || !IsPictureName(m_shown->listed, m_pngShown) || unlinked;
        return {m_shown->Path()};
    }
    // Renamed by another program: the viewer may follow it.
    if (!m_shown->file.isEmpty())
        return {m_shown->folder + u'/' + m_shown->file};
    return {};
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
    // Home and End end at a place the band names. The next step looks at
    // the screen once they are there: on a loaded machine the screen and the
    // band may still agree on the picture before, and the next command then
    // acts on the one the key went to.
    if (key == QLatin1String("Home") || key == QLatin1String("End")) {
        const bool home = key == QLatin1String("Home");
        const bool there = OrvantaSession::WaitFor([&] {
            const auto band = ParseBand(m_s.LastBand());
            return band && band->index == (home ? 1 : band->count);
        });
        if (!there)
            Fail(key + QStringLiteral(" did not show the list's ") +
                 (home ? QStringLiteral("first") : QStringLiteral("last")) +
                 QStringLiteral(" picture: the band reads ") + m_s.LastBand());
    }
    m_reread = key == QLatin1String("F5");
    if (m_reread && m_shown) {
        // F5 reads the shown folder and file again: its marks may or may not stay.
        m_shownUncertain = false;
        for (const auto& [file, stamp] : m_marks[m_shown->folder])
            m_maybeMarks[m_shown->folder].insert(file);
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
        QString path = m_shown && !m_shown->file.isEmpty() ? m_shown->folder + u'/' + m_shown->file
                                                           : QString();
        if (!QFileInfo(path).isFile())
            path = m_w + u'/' + Pictures(m_w).value(0);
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
// a new viewer shows, with no undo of its own yet.
void Walk::ShowAgain()
{
    AnswerBoxes(m_stepFrom);
    Log(QStringLiteral("  the folder holds no pictures: the viewer closes"));
    ASSERT_TRUE(m_s.WaitUntilGone(kViewer)) << "the viewer stayed over a folder without pictures";
    QString folder = m_shown ? m_shown->folder : m_w;
    if (Pictures(folder).isEmpty())
        folder = m_w;
    const QString path = folder + u'/' + Pictures(folder).value(0);
    Log(QStringLiteral("second start: orvanta %1/%2")
            .arg(QFileInfo(folder).fileName(), QFileInfo(path).fileName()));
    QProcess& second = m_s.Start({path});
    ASSERT_EQ(OrvantaSession::WaitForExit(second), 0) << "the second start did not hand over";
    ASSERT_FALSE(m_s.WaitForWindow(kViewer).isEmpty()) << "the picture handed over is not shown";
    // A new viewer over the folder read afresh.
    m_rangeStart.reset();
    m_histories.clear();
    m_deletions.clear();
    m_deletionsKnown = true;
    m_editsKnown = true;
    Forget(folder);
}

void Walk::OtherProgram()
{
    // Mostly the shown folder, where it matters.
    const QString folder = m_shown && Pick(4) != 0 ? m_shown->folder : (Pick(2) ? m_w : m_x);
    const QString where = QFileInfo(folder).fileName();
    const QStringList pictures = Pictures(folder);
    const QStringList free = FreeNames(folder);
    enum What
    {
        Add,
        Remove,
        RenameAway,
        Replace,
        Touch,
        Rewrite,
        SymbolicLink,
        HardLink,
        CaseTwin,
    };
    static constexpr int kWeights[] = {4, 2, 2, 3, 1, 2, 1, 1, 1};
    int pick = Pick(16);
    int what = 0;
    while (pick >= kWeights[what])
        pick -= kWeights[what++];
    // A folder keeps enough pictures that no deletion empties it.
    if (pictures.size() <= 3 && (what == Remove || what == RenameAway))
        what = Add;
    if (!m_sameTime && what == Rewrite)
        what = Replace;
    if (LeftOut("links") && (what == SymbolicLink || what == HardLink))
        what = Add;
    if (!m_twins && what == CaseTwin)
        what = Add;
    if (free.isEmpty() && what != Remove && what != Replace && what != Touch && what != Rewrite)
        what = Replace;
    if (pictures.isEmpty() && what != Add)
        return;
    const QString victim = pictures.isEmpty() ? QString() : PickOf(pictures);
    const QString path = folder + u'/' + victim;
    // What identifies the shown file, to tell whether the viewer must read it again.
    const QString shownPath = m_shown ? m_shown->Path() : QString();
    const Stamp shownBefore = StampOf(shownPath);
    const int from = TraceSize();
    switch (what) {
    case Add: {
        // At times a PNG, which the file types shown may hide.
        const QString ext = Pick(4) == 0 ? QStringLiteral("png") : QStringLiteral("jpg");
        const QString name = PickOf(free);
        const bool companions = ext == QLatin1String("jpg") && Pick(3) == 0;
        Log(QStringLiteral("another program adds %1/%2.%3%4")
                .arg(where, name, ext,
                     companions ? QStringLiteral(" with its companions and \"PS\" copy")
                                : QString()));
        ASSERT_TRUE(WritePicture(folder, name, companions, ext));
        break;
    }
    case Remove:
        Log(QStringLiteral("another program removes %1/%2").arg(where, victim));
        ASSERT_TRUE(QFile::remove(path));
        m_marks[folder].erase(victim);
        break;
    case RenameAway: {
        const QString renamed = PickOf(free) + u'.' + ExtOf(victim);
        Log(QStringLiteral("another program renames %1/%2 to %3").arg(where, victim, renamed));
        ASSERT_EQ(::rename(QFile::encodeName(path).constData(),
                           QFile::encodeName(folder + u'/' + renamed).constData()),
                  0);
        m_marks[folder].erase(victim);
        m_maybeMarks[folder].insert(victim);
        HistoryMayFollow(path, folder + u'/' + renamed);
        break;
    }
    case Replace: {
        // The same modification time as the bytes it replaces, or a new one.
        const bool sameTime = Pick(2) == 0 && m_sameTime;
        Log(QStringLiteral("another program replaces %1/%2%3")
                .arg(where, victim, sameTime ? QStringLiteral(" keeping its time") : QString()));
        const QDateTime time = QFileInfo(path).lastModified();
        const QString temporary = folder + QStringLiteral("/.walk-new");
        ASSERT_TRUE(walk_pictures::WriteLabelled(temporary, NewId(),
                                                 ExtOf(victim).toLower() == QLatin1String("png")));
        if (sameTime) {
            QFile file(temporary);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
        }
        ASSERT_EQ(
            ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()),
            0);
        break;
    }
    case Touch: {
        // Whole minutes away from its time, so that the band's time changes.
        const int minutes = (1 + Pick(50)) * (Pick(2) ? 1 : -1);
        Log(QStringLiteral("another program touches %1/%2 (%3 min)")
                .arg(where, victim)
                .arg(minutes));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QFileInfo(path).lastModified().addSecs(60 * minutes),
                                     QFileDevice::FileModificationTime));
        break;
    }
    case Rewrite: {
        // In place, the same size and times (cp --preserve=timestamps): only
        // the change time tells.
        const auto label = walk_pictures::ReadFileLabel(path);
        const QByteArray bytes =
            label && ExtOf(victim).toLower() == QLatin1String("jpg")
                ? walk_pictures::LabelledJpegOfSize(NewId(), label->size, QFileInfo(path).size())
                : QByteArray();
        if (bytes.isEmpty())
            return;
        Log(QStringLiteral("another program rewrites %1/%2 in place, keeping its size and times")
                .arg(where, victim));
        ASSERT_TRUE(testing_support::RewriteKeepingTimes(path, bytes));
        break;
    }
    case SymbolicLink: {
        const QString name = PickOf(free) + QStringLiteral(".jpg");
        const QString target = QStringLiteral("../../library/l%1.jpg").arg(1 + Pick(3));
        Log(QStringLiteral("another program links %1/%2 -> %3").arg(where, name, target));
        ASSERT_TRUE(QFile::link(target, folder + u'/' + name));
        break;
    }
    case HardLink: {
        // To a picture of the folder or one outside the folders shown.
        const QString source =
            Pick(2) ? path : m_library + QStringLiteral("/l%1.jpg").arg(1 + Pick(3));
        const QString name = PickOf(free) + u'.' + ExtOf(source);
        Log(QStringLiteral("another program makes %1/%2 a hard link of %3")
                .arg(where, name, Rel(source)));
        ASSERT_EQ(::link(QFile::encodeName(source).constData(),
                         QFile::encodeName(folder + u'/' + name).constData()),
                  0);
        break;
    }
    case CaseTwin: {
        // The picture's twin whose extension differs in case, with a "PS"
        // copy of its own.
        const QString ext = ExtOf(victim);
        const QString other = ext == ext.toLower() ? ext.toUpper() : ext.toLower();
        const QString twin = TitleOf(victim) + u'.' + other;
        if (Taken(folder + u'/' + twin) || !BackupOf(folder, victim).isEmpty())
            return;
        // At times with a sidecar of the title, which the twins then share:
        // a delete, move or rename of one leaves it with the other.
        const QString sidecar = folder + u'/' + TitleOf(victim) + QStringLiteral(".xmp");
        const bool shared = Pick(2) == 0 && !Taken(sidecar);
        Log(QStringLiteral("another program adds %1/%2 with its own copy PS/%2%3")
                .arg(where, twin,
                     shared ? QStringLiteral(" and a sidecar the twins share") : QString()));
        ASSERT_TRUE(walk_pictures::WriteLabelled(folder + u'/' + twin, NewId(),
                                                 other.toLower() == QLatin1String("png")));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/PS")));
        ASSERT_TRUE(walk_pictures::WriteLabelled(folder + QStringLiteral("/PS/") + twin, NewId(),
                                                 other.toLower() == QLatin1String("png")));
        if (shared) {
            ASSERT_TRUE(testing_support::WriteFile(sidecar, "<x:xmpmeta/>"));
        }
        break;
    }
    default:
        break;
    }
    if (m_shown && shownBefore.exists) {
        const Stamp shownAfter = StampOf(shownPath);
        if (shownAfter.exists && !(shownAfter == shownBefore))
            WaitForReload(shownBefore, m_shown->id, from);
    }
    Remember(folder);
    Took();
}

// Another program changed the shown file: the viewer reads it again when its
// watch tells it. The walk waits for that where it shows (other pixels, or
// another time in the band), so that the next command does not race the
// watch over which file the user saw; a change of the file's identity alone
// leaves the walk unsure whether the viewer has read it again.
void Walk::WaitForReload(const Stamp& before, int oldId, int from)
{
    const Stamp now = StampOf(m_shown->Path());
    const auto label = walk_pictures::ReadFileLabel(m_shown->Path());
    const int id = label ? label->id : 0;
    if (id != oldId) {
        const auto shows = [&](const QImage& shot) {
            const auto shown = walk_pictures::ReadScreenLabel(shot);
            return shown && shown->id == id;
        };
        if (!shows(m_s.ShotUntil(QStringLiteral("reloaded"), shows)))
            Fail(QStringLiteral("the viewer still shows picture %1 after another program put "
                                "picture %2 in its place")
                     .arg(oldId)
                     .arg(id));
        return;
    }
    if (now.modifiedNs / 60000000000 != before.modifiedNs / 60000000000) {
        if (!OrvantaSession::WaitFor([&] { return TraceSince(from, OrvantaSession::TellsPlace); }))
            Fail(QStringLiteral("the band did not tell the shown file's new time"));
        return;
    }
    m_shownUncertain = true;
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
    if (m_shown->file != m_shown->listed) {
        // Marked by the list's name or by the file's: either may be marked now.
        for (const QString& name : {m_shown->listed, m_shown->file}) {
            if (!name.isEmpty())
                m_maybeMarks[m_shown->folder].insert(name);
        }
        return;
    }
    auto& marks = m_marks[m_shown->folder];
    if (!marks.erase(m_shown->file))
        marks[m_shown->file] = StampOf(m_shown->Path());
    // Unmarked by hand: surely not marked.
    else
        m_maybeMarks[m_shown->folder].erase(m_shown->file);
}

void Walk::ClearMarks()
{
    if (!m_shown || Allowed(m_shown->folder, QString()).empty())
        return;
    Log(QStringLiteral("Ctrl+Shift+A (no marks)"));
    ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("ctrl+shift+a")));
    m_marks[m_shown->folder].clear();
    m_maybeMarks[m_shown->folder].clear();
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
    // Every mark is set anew, as each file is now, when the start is found
    // by its name: the marks before are no longer sure either way.
    if (m_rangeStart->folder == m_shown->folder) {
        auto& marks = m_marks[m_shown->folder];
        for (const auto& [file, stamp] : marks)
            m_maybeMarks[m_shown->folder].insert(file);
        marks.clear();
        bool inside = false;
        for (const QString& file : Pictures(m_shown->folder)) {
            const bool end = file == m_rangeStart->file || file == m_shown->file;
            if (end || inside)
                m_maybeMarks[m_shown->folder].insert(file);
            if (end && m_rangeStart->file != m_shown->file)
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
    const QStringList pictures = Pictures(folder);
    if (pictures.isEmpty())
        return;
    const QString path = folder + u'/' + PickOf(pictures);
    const auto label = walk_pictures::ReadFileLabel(path);
    if (!label)
        return;
    Log(QStringLiteral("second start: orvanta %1/%2")
            .arg(QFileInfo(folder).fileName(), QFileInfo(path).fileName()));
    QProcess& second = m_s.Start({path});
    ASSERT_EQ(OrvantaSession::WaitForExit(second), 0) << "the second start did not hand over";
    // The picture handed over is the one shown.
    const auto shows = [&](const QImage& shot) {
        const auto shown = walk_pictures::ReadScreenLabel(shot);
        return shown && shown->id == label->id;
    };
    if (!shows(m_s.ShotUntil(QStringLiteral("handed-over"), shows)))
        Fail(QStringLiteral("the picture handed over is not shown"));
    // Its folder was read afresh with the file types shown now, a change
    // answered "later" too.
    Forget(folder);
    DropMarks();
}

// Marks that a step may or may not have kept.
void Walk::DropMarks()
{
    for (auto& [folder, marks] : m_marks) {
        for (const auto& [file, stamp] : marks)
            m_maybeMarks[folder].insert(file);
        marks.clear();
    }
}

// A deletion of the shown and marked pictures leaves some in the folder: a
// folder without pictures would close the viewer and end the walk.
bool Walk::LeavesPictures(const Shown& shown) const
{
    return Pictures(shown.folder).size() >
           qsizetype(Allowed(shown.folder, shown.listed).size()) + 1;
}

std::set<QString> Walk::Allowed(const QString& folder, const QString& shown, bool marked) const
{
    std::set<QString> names;
    if (!shown.isEmpty())
        names.insert(shown);
    if (!marked)
        return names;
    const auto sure = m_marks.find(folder);
    if (sure != m_marks.end()) {
        for (const auto& [file, stamp] : sure->second)
            names.insert(file);
    }
    const auto maybe = m_maybeMarks.find(folder);
    if (maybe != m_maybeMarks.end())
        names.insert(maybe->second.begin(), maybe->second.end());
    return names;
}

void Walk::TurnOutcomes(const QString& target, std::vector<Outcome>* outcomes) const
{
    const auto label = walk_pictures::ReadFileLabel(target);
    if (!label || !m_files.count(Rel(target)))
        return;
    Outcome turned{QStringLiteral("turned ") + Rel(target), {}, false, {}, {}};
    // Through a link the file it leads to turns, and the link stays.
    for (const QString& name : NamesOfFile(m_files, Rel(target))) {
        Change change;
        change.kind = Change::Turned;
        change.id = label->id;
        change.size = label->size.transposed();
        turned.changes[name] = change;
    }
    outcomes->push_back(turned);
}

void Walk::RecordTurn(const QString& target, const Files& before, const Files& after,
                      const Stamp& stampBefore)
{
    History& history = m_histories[target];
    const QByteArray was = before.at(Rel(target)).hash;
    const QByteArray is = after.at(Rel(target)).hash;
    if (history.states.empty()) {
        history = History{{was, is}, 1, 0, 0, {}};
    } else {
        history.states.resize(size_t(history.at) + 1);
        if (!(stampBefore == history.stamp)) {
            if (history.states.back() == was) {
                // The same bytes under another identity (touched): the
                // program may take them for the state it knew, or not.
                history.looseFloor = history.at;
            } else {
                // Another file came under the name: what went before is not its own.
                history.states.push_back(was);
                history.floor = history.looseFloor = int(history.states.size()) - 1;
            }
        }
        history.states.push_back(is);
        history.at = int(history.states.size()) - 1;
    }
    history.stamp = StampOf(target);
}

// The target of an outcome that acted: the one of targets whose file it changed.
QString ActedOn(const std::vector<QString>& targets, const Outcome& outcome,
                const std::function<QString(const QString&)>& rel)
{
    for (const QString& target : targets) {
        if (outcome.changes.count(rel(target)))
            return target;
    }
    return {};
}

// Shift+Right turns the shown picture and writes it; or, when the file is no
// longer the one shown, the program says so and writes nothing. At times
// another program rewrites the shown file in place a moment before (the
// same size and times): the program turns what it then shows, or refuses.
void Walk::Turn()
{
    if (!m_shown)
        return;
    const Shown shown = *m_shown;
    const bool rewrite = m_sameTime && Pick(4) == 0 && shown.file == shown.listed &&
                         ExtOf(shown.listed).toLower() == QLatin1String("jpg");
    if (rewrite) {
        const auto label = walk_pictures::ReadFileLabel(shown.Path());
        const QByteArray bytes = label ? walk_pictures::LabelledJpegOfSize(
                                             NewId(), label->size, QFileInfo(shown.Path()).size())
                                       : QByteArray();
        if (bytes.isEmpty())
            return;
        Log(QStringLiteral("another program rewrites %1 in place, keeping its size and times; "
                           "at once Shift+Right")
                .arg(shown.Describe()));
        ASSERT_TRUE(testing_support::RewriteKeepingTimes(shown.Path(), bytes));
        Took();
    } else {
        Log(QStringLiteral("Shift+Right (turn %1)").arg(shown.Describe()));
    }
    const Files before = m_files;
    bool mayRefuse = true;
    std::vector<QString> targets = ShownTargets(&mayRefuse);
    if (rewrite)
        targets = {shown.Path()};
    std::vector<Outcome> outcomes;
    std::map<QString, Stamp> stamps;
    for (const QString& target : targets) {
        TurnOutcomes(target, &outcomes);
        stamps[target] = StampOf(target);
    }
    if (mayRefuse || rewrite || outcomes.empty())
        outcomes.push_back(Refused(QStringLiteral("refused")));
    const int from = TraceSize();
    ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("shift+Right")));
    const auto which = Judge(from, before, outcomes, QStringLiteral("the turn"));
    if (which && !outcomes[*which].refused) {
        const QString target =
            ActedOn(targets, outcomes[*which], [&](const QString& t) { return Rel(t); });
        RecordTurn(target, before, m_files, stamps[target]);
    }
    // A turn changes no names: the list stays as the program read it.
    Remember(shown.folder);
}

void Walk::UndoEdit()
{
    if (!LeftOut("undo"))
        UndoOrRedo(false);
}

void Walk::RedoEdit()
{
    if (!LeftOut("undo"))
        UndoOrRedo(true);
}

// Ctrl+Z (Ctrl+Y) sets the shown file back (forward) while it is the file
// the program's last write left; otherwise it refuses, or says there is
// nothing to undo, and changes nothing.
void Walk::UndoOrRedo(bool redo)
{
    if (!m_shown || !m_editsKnown)
        return;
    // Over marked pictures the command runs over all of them: the step is
    // the undo of one, so the marks go first.
    ClearMarks();
    const Shown shown = *m_shown;
    Log(QStringLiteral("%1 (shown: %2)")
            .arg(redo ? QStringLiteral("Ctrl+Y") : QStringLiteral("Ctrl+Z"), shown.Describe()));
    bool mayRefuse = true;
    const std::vector<QString> targets = ShownTargets(&mayRefuse);
    std::vector<Outcome> outcomes;
    std::map<QString, int> steps;
    for (const QString& target : targets) {
        const auto found = m_histories.find(target);
        if (found == m_histories.end())
            continue;
        const History& history = found->second;
        const int to = redo ? history.at + 1 : history.at - 1;
        if (to < history.floor || to >= int(history.states.size()) ||
            !(StampOf(target) == history.stamp))
            continue;
        Outcome set{
            QStringLiteral("%1 %2 to state %3")
                .arg(redo ? QStringLiteral("redone") : QStringLiteral("undone"), Rel(target))
                .arg(to),
            {},
            false,
            {},
            {}};
        for (const QString& name : NamesOfFile(m_files, Rel(target))) {
            Change change;
            change.kind = Change::Bytes;
            change.state = {history.states[size_t(to)], m_files.at(name).link};
            set.changes[name] = change;
        }
        outcomes.push_back(set);
        steps[target] = to;
        if (to < history.looseFloor)
            mayRefuse = true;
    }
    if (mayRefuse || outcomes.empty())
        outcomes.push_back(Refused(QStringLiteral("nothing done")));
    const Files before = m_files;
    const int from = TraceSize();
    ASSERT_TRUE(m_s.Key(kViewer, redo ? QStringLiteral("ctrl+y") : QStringLiteral("ctrl+z")));
    const auto which =
        Judge(from, before, outcomes, redo ? QStringLiteral("Ctrl+Y") : QStringLiteral("Ctrl+Z"));
    if (which && !outcomes[*which].refused) {
        const QString target =
            ActedOn(targets, outcomes[*which], [&](const QString& t) { return Rel(t); });
        History& history = m_histories[target];
        history.at = steps[target];
        history.stamp = StampOf(target);
    }
    Remember(shown.folder);
}

// A file renamed keeps its edit history: the program finds it again by the
// file under its new name, whoever renamed it.
void Walk::FollowHistory(const QString& from, const QString& to)
{
    const auto found = m_histories.find(from);
    if (found == m_histories.end())
        return;
    History history = found->second;
    m_histories.erase(found);
    const Stamp now = StampOf(to);
    history.stamp = history.stamp.IsSameFileAs(now) ? now : Stamp{};
    m_histories[to] = history;
}

// Alt+Z puts back the files of the newest deletion where they were, or
// beside them under a free name when another file took the place, and the
// viewer shows the picture put back.
void Walk::RestoreDeleted()
{
    if (!m_shown || !m_deletionsKnown || LeftOut("restore"))
        return;
    Log(QStringLiteral("Alt+Z (restore the newest deletion%1)")
            .arg(m_deletions.empty() ? QStringLiteral(": none") : QString()));
    std::vector<Outcome> outcomes;
    QString picture;
    if (m_deletions.empty()) {
        outcomes.push_back(Refused(QStringLiteral("nothing to restore")));
    } else {
        const Deletion& deletion = m_deletions.back();
        Outcome restored{QStringLiteral("restored ") + Rel(deletion.picture), {}, false, {}, {}};
        const auto restore = [&](const QString& path, const QString& target) {
            Change change;
            change.kind = Change::Bytes;
            change.state = deletion.files.at(Rel(path));
            change.anyLink = true;
            restored.changes[Rel(target)] = change;
            return target;
        };
        bool mayRefuse = false;
        // The "PS" copy that took the picture's place goes back to "PS"
        // while it is still there and its old place is free.
        bool pictureFreed = false;
        if (!deletion.movedFrom.isEmpty()) {
            if (StampOf(deletion.picture) == deletion.movedStamp && !Taken(deletion.movedFrom)) {
                Change back;
                back.kind = Change::Bytes;
                back.state = deletion.movedState;
                restored.changes[Rel(deletion.movedFrom)] = back;
                pictureFreed = true;
            } else {
                mayRefuse = true;
            }
        }
        // The unit comes back whole under one title: its own while every
        // member's name is free, else the first "title-n" that no file of
        // the folder or of its "PS" holds.
        const QString folder = QFileInfo(deletion.picture).path();
        const QString title = TitleOf(QFileInfo(deletion.picture).fileName());
        // A "PS" copy deleted with its picture comes back into "PS".
        const auto titled = [&](const QString& rel, const QString& t) -> QString {
            const bool copy = QFileInfo(Abs(rel)).path() == folder + QStringLiteral("/PS");
            return folder + (copy ? QStringLiteral("/PS/") : QStringLiteral("/")) + t + u'.' +
                   ExtOf(Abs(rel));
        };
        const auto fits = [&](const QString& t) {
            if (t != title) {
                for (const QString& sub : {folder, QString(folder + QStringLiteral("/PS"))})
                    for (const QString& name :
                         QDir(sub).entryList(QDir::Files | QDir::System | QDir::Hidden))
                        if (TitleOf(name) == t)
                            return false;
            }
            for (const auto& [rel, state] : deletion.files) {
                const QString path = titled(rel, t);
                if (Taken(path) && !(pictureFreed && path == deletion.picture))
                    return false;
            }
            return true;
        };
        QString free = title;
        for (int n = 1; !fits(free); ++n)
            free = title + u'-' + QString::number(n);
        picture = restore(deletion.picture, titled(Rel(deletion.picture), free));
        for (const auto& [rel, state] : deletion.files) {
            if (Abs(rel) != deletion.picture)
                restore(Abs(rel), titled(rel, free));
        }
        outcomes.push_back(restored);
        if (mayRefuse)
            outcomes.push_back(Refused(QStringLiteral("refused")));
    }
    const Files before = m_files;
    const int from = TraceSize();
    ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("alt+z")));
    const auto which = Judge(from, before, outcomes, QStringLiteral("Alt+Z"));
    if (!which || outcomes[*which].refused)
        return;
    m_deletions.pop_back();
    const QString folder = QFileInfo(picture).path();
    // The main window shows the picture put back, when its type is shown,
    // reading its folder again; else the lists it holds stay as they were.
    const bool listed = IsPictureName(QFileInfo(picture).fileName(), m_pngShown);
    ReadAfter(folder, listed);
    if (listed)
        m_mustShow = picture;
    DropMarks();
}

// The outcome of a deletion of the picture at target: it goes, or its "PS"
// copy takes its place; with companions, the files of its title a camera or
// an editor writes go too. Deletion gets what Alt+Z is to put back.
Outcome Walk::DeleteOutcome(const QString& target, bool companions, Deletion* deletion) const
{
    const QString folder = QFileInfo(target).path();
    const QString file = QFileInfo(target).fileName();
    Outcome deleted{QStringLiteral("deleted ") + Rel(target), {}, false, kDeleted, {}};
    deletion->picture = target;
    deletion->files[Rel(target)] = m_files.at(Rel(target));
    const QString backup = BackupOf(folder, file);
    Change gone;
    gone.kind = Change::Gone;
    if (backup.isEmpty()) {
        deleted.changes[Rel(target)] = gone;
    } else {
        Change copy;
        copy.kind = Change::Bytes;
        copy.state = m_files.at(Rel(backup));
        deleted.changes[Rel(target)] = copy;
        deleted.changes[Rel(backup)] = gone;
        deletion->movedFrom = backup;
        deletion->movedState = copy.state;
    }
    if (companions) {
        for (const QString& companion : Companions(folder, file, true)) {
            deleted.changes[Rel(companion)] = gone;
            deletion->files[Rel(companion)] = m_files.at(Rel(companion));
        }
    }
    return deleted;
}

void Walk::DeleteAtOnce()
{
    if (!m_shown)
        return;
    const Shown shown = *m_shown;
    if (!LeavesPictures(shown))
        return;
    // At times another program rewrites the shown file in place a moment
    // before (the same size and times).
    const bool rewrite = m_sameTime && Pick(5) == 0 && shown.file == shown.listed &&
                         ExtOf(shown.listed).toLower() == QLatin1String("jpg");
    QByteArray bytes;
    if (rewrite) {
        const auto label = walk_pictures::ReadFileLabel(shown.Path());
        if (label)
            bytes = walk_pictures::LabelledJpegOfSize(NewId(), label->size,
                                                      QFileInfo(shown.Path()).size());
    }
    if (!bytes.isEmpty()) {
        Log(QStringLiteral("another program rewrites %1 in place, keeping its size and times; "
                           "at once Shift+Del")
                .arg(shown.Describe()));
        ASSERT_TRUE(testing_support::RewriteKeepingTimes(shown.Path(), bytes));
        Took();
    } else {
        Log(QStringLiteral("Shift+Del (shown: %1)").arg(shown.Describe()));
    }
    const Files before = m_files;
    bool mayRefuse = true;
    std::vector<QString> targets = ShownTargets(&mayRefuse);
    if (!bytes.isEmpty())
        targets = {shown.Path()};
    std::vector<Outcome> outcomes;
    std::vector<Deletion> deletions;
    for (const QString& target : targets) {
        Deletion deletion;
        outcomes.push_back(DeleteOutcome(target, true, &deletion));
        deletions.push_back(deletion);
    }
    if (mayRefuse || !bytes.isEmpty() || outcomes.empty()) {
        Outcome refused = Refused(QStringLiteral("refused"));
        refused.never = kDeleted;
        outcomes.push_back(refused);
    }
    // Over marked pictures: the files they may take.
    const std::set<QString> unit = Units(shown.folder, Allowed(shown.folder, shown.listed));
    // The marked pictures another program replaced since they were marked.
    std::set<QString> replacedMarks;
    for (const auto& [file, stamp] : m_marks[shown.folder])
        if (!(StampOf(shown.folder + u'/' + file) == stamp))
            replacedMarks.insert(file);
    const int from = TraceSize();
    ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("shift+Delete")));
    // Deleted and refreshed, a question about the marked pictures, or a
    // refusal: each says so.
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return TraceSince(from, Says); }))
        << "Shift+Del said nothing";
    if (TraceSince(from, [](const QString& line) {
            return line.startsWith(kMessageBox) && line.contains(kDeleteMarked);
        })) {
        DeleteMarked(from, shown, before, unit, replacedMarks);
        return;
    }
    const auto which = Judge(from, before, outcomes, QStringLiteral("Shift+Del"));
    if (which && !outcomes[*which].refused) {
        Deletion deletion = deletions[*which];
        deletion.movedStamp = StampOf(deletion.picture);
        if (!Taken(deletion.picture))
            m_histories.erase(deletion.picture);
        m_deletions.push_back(deletion);
        m_marks[shown.folder].erase(QFileInfo(deletion.picture).fileName());
    }
    DropMarks();
    ReadAfter(shown.folder, which && !outcomes[*which].refused);
}

// Shift+Del over marked pictures asks first, then deletes them all with
// their companions and "PS" copies: only the pictures marked (surely or
// perhaps) and the shown one change, every picture surely marked, as it was
// marked, goes, and one another program replaced since it was marked stays
// as that program left it (told as a refusal).
void Walk::DeleteMarked(int from, const Shown& shown, const Files& before,
                        const std::set<QString>& unit, const std::set<QString>& replacedMarks)
{
    if (!OrvantaSession::WaitFor([&] {
            AnswerBoxes(from);
            return TraceSince(
                from, [](const QString& line) { return line == kDeleted || IsRefusal(line); });
        })) {
        Fail(QStringLiteral("the marked pictures were neither deleted nor refused"));
        return;
    }
    // What was refused is told in a box over the delete dialog, which goes
    // once it is answered.
    if (!OrvantaSession::WaitFor([&] {
            AnswerBoxes(from);
            return m_s.VisibleWindow(kDeleteDialog).isEmpty();
        })) {
        Fail(QStringLiteral("the delete dialog over the marked pictures stayed"));
        return;
    }
    const std::set<QString> names = Allowed(shown.folder, shown.listed);
    const Files after = Snapshot();
    m_files = after;
    QStringList wrong = OutsideUnits(unit, before, after);
    for (const auto& [file, stamp] : m_marks[shown.folder]) {
        const QString path = shown.folder + u'/' + file;
        if (after.count(Rel(path)) && StampOf(path) == stamp)
            wrong << Rel(path) + QStringLiteral(" (marked, still there)");
    }
    for (const QString& file : replacedMarks) {
        const QString rel = Rel(shown.folder + u'/' + file);
        const auto was = before.find(rel);
        const auto now = after.find(rel);
        if (was != before.end() && (now == after.end() || !(now->second == was->second)))
            wrong << rel + QStringLiteral(" (replaced since it was marked, yet touched)");
    }
    if (!wrong.isEmpty())
        Fail(QStringLiteral("Shift+Del over the marked pictures (%1) touched or left: %2; all "
                            "changes: %3")
                 .arg(QStringList(names.begin(), names.end()).join(u','),
                      wrong.join(QStringLiteral(", ")), Describe(before, after)));
    // The walk no longer knows the undo steps of each picture.
    m_deletionsKnown = false;
    for (const auto& [path, state] : before) {
        if (!after.count(path))
            m_histories.erase(Abs(path));
    }
    m_marks[shown.folder].clear();
    m_maybeMarks[shown.folder].clear();
    DropMarks();
    Forget(shown.folder);
}

// The dialog names the shown picture as the one it acts on.
void Walk::CheckNamed(int from, const QString& file, const QString& dialog)
{
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return TraceSince(from, [](const QString& line) { return line.startsWith(kNamedPrefix); });
    })) << dialog.toStdString()
        << " named no current picture";
    const QString said =
        LastSince(from, [](const QString& line) { return line.startsWith(kNamedPrefix); });
    // With its file gone the dialog may name what the list holds or refuse.
    if (!file.isEmpty() && said != kNamedPrefix + file + QStringLiteral(" (&C)"))
        Fail(QStringLiteral("%1 names \"%2\" over the shown %3").arg(dialog, said, file));
}

// A command over the shown picture may refuse (a message box, or a refusal
// in the band) in place of opening its dialog: true then; the caller judges
// what changed.
bool Walk::AnsweredInsteadOf(int from, const QString& dialog)
{
    const auto refused = [&] {
        return TraceSince(from, [](const QString& line) {
            return line.startsWith(kMessageBox) || IsRefusal(line);
        });
    };
    if (!OrvantaSession::WaitFor([&] { return !m_s.VisibleWindow(dialog).isEmpty() || refused(); }))
        Fail(dialog + QStringLiteral(" neither opened nor was refused"));
    if (!m_s.VisibleWindow(dialog).isEmpty())
        return false;
    AnswerBoxes(from);
    return true;
}

// The dialog ends after its Return, or a message box says why it cannot act:
// the box is answered and the dialog left.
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
    AnswerBoxes(from);
    if (!m_s.VisibleWindow(dialog).isEmpty()) {
        Log(QStringLiteral("  Escape"));
        ASSERT_TRUE(m_s.Key(dialog, QStringLiteral("Escape")));
        ASSERT_TRUE(m_s.WaitUntilGone(dialog)) << dialog.toStdString() << " stayed";
    }
}

// The files of the pictures named in a folder as it is now, with their
// companions and "PS" copies.
std::set<QString> Walk::Units(const QString& folder, const std::set<QString>& names) const
{
    std::set<QString> unit;
    for (const QString& name : names) {
        unit.insert(Rel(folder + u'/' + name));
        for (const QString& companion : Companions(folder, name, true, false))
            unit.insert(Rel(companion));
        const QString backup = BackupOf(folder, name);
        if (!backup.isEmpty())
            unit.insert(Rel(backup));
    }
    return unit;
}

// Another program adds a picture that the list shows before the one given,
// while a dialog is open.
void Walk::AddBefore(const QString& folder, const QString& first)
{
    QStringList free = FreeNames(folder);
    if (free.isEmpty())
        return;
    QString name = free.first();
    for (const QString& candidate : free) {
        if (ListedBefore(candidate + QStringLiteral(".jpg"), first)) {
            name = candidate;
            break;
        }
    }
    Log(QStringLiteral("  meanwhile another program adds %1/%2.jpg")
            .arg(QFileInfo(folder).fileName(), name));
    ASSERT_TRUE(WritePicture(folder, name, false));
}

// Another program puts a new picture in the shown file's place while a
// dialog is open, which makes the viewer read the picture and its folder
// again; the walk waits a while for the band to count the folder anew. The
// new picture's id, or 0 when the shown file was left alone.
int Walk::ReplaceShown(int from)
{
    if (!m_shown || m_shown->file != m_shown->listed || !m_files.count(Rel(m_shown->Path())))
        return 0;
    const QString path = m_shown->Path();
    const int id = NewId();
    Log(QStringLiteral("  meanwhile another program replaces %1").arg(m_shown->Describe()));
    const QString temporary = m_shown->folder + QStringLiteral("/.walk-new");
    EXPECT_TRUE(
        walk_pictures::WriteLabelled(temporary, id, ExtOf(path).toLower() == QLatin1String("png")));
    EXPECT_EQ(
        ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()), 0);
    const int count = int(Pictures(m_shown->folder).size());
    const bool counted = OrvantaSession::WaitFor(
        [&] {
            const QString band = LastSince(from, OrvantaSession::TellsPlace);
            const auto parsed = ParseBand(band);
            return parsed && parsed->count == count;
        },
        4000);
    Log(counted ? QStringLiteral("  the viewer read the folder again")
                : QStringLiteral("  the viewer did not read the folder again yet"));
    // The list as that read left it, which a later change the viewer only
    // notes (a removal) leaves standing.
    Remember(m_shown->folder);
    return id;
}

bool Walk::ReadStatus(int from, QString* file, int* checked) const
{
    static const QRegularExpression pattern(
        QStringLiteral("^总共(\\d+)张，(?:已选中(\\d+)张|无选中图片)\\s+(.*)$"));
    const QString line =
        LastSince(from, [](const QString& text) { return pattern.match(text).hasMatch(); });
    if (line.isNull())
        return false;
    const auto match = pattern.match(line);
    if (checked)
        *checked = match.captured(2).toInt();
    if (file) {
        // Names that read alike show their extension; others only their
        // title, which one file of the list the status counts has: a PNG on
        // disk that the list leaves out is not it.
        const QString name = match.captured(3).trimmed();
        *file = name;
        if (m_shown && !Taken(m_shown->folder + u'/' + name)) {
            const int count = match.captured(1).toInt();
            const auto held = m_listings.find(m_shown->folder);
            QStringList titled;
            if (held != m_listings.end()) {
                for (auto listing = held->second.rbegin(); listing != held->second.rend();
                     ++listing) {
                    if (int(listing->size()) != count)
                        continue;
                    for (const Entry& entry : *listing) {
                        if (TitleOf(entry.file) == name && !titled.contains(entry.file))
                            titled << entry.file;
                    }
                }
            }
            for (const bool png : {m_pngShown, true}) {
                for (const QString& listed : PictureFiles(m_shown->folder, png)) {
                    if (titled.isEmpty() && TitleOf(listed) == name)
                        titled << listed;
                }
            }
            if (!titled.isEmpty())
                *file = titled.front();
        }
    }
    return true;
}

// Ctrl+G: the jump dialog finds a picture by its first letter and shows it,
// or is left with Escape. At times another program changes the folder while
// it is open (the list read again behind it): the picture chosen is still
// the one shown, by its name, or the viewer stays where it was.
void Walk::JumpDialog()
{
    const bool cancel = Pick(4) == 0;
    const QString letter = PickOf(kLetters);
    Log(cancel ? QStringLiteral("Ctrl+G, %1, Escape").arg(letter)
               : QStringLiteral("Ctrl+G, %1, Return").arg(letter));
    const int from = TraceSize();
    ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("ctrl+g")));
    ASSERT_FALSE(m_s.WaitForWindow(kJump).isEmpty()) << "Ctrl+G opened no jump dialog";
    if (!OrvantaSession::WaitFor([&] { return ReadStatus(from, nullptr, nullptr); })) {
        Fail(QStringLiteral("the jump dialog's list showed no status"));
        return;
    }
    QString chosen;
    ReadStatus(from, &chosen, nullptr);
    const int typed = TraceSize();
    ASSERT_TRUE(m_s.Key(kJump, letter));
    // The letter takes the next picture whose name begins with it, when
    // there is another one: the status names it. A list read before the
    // options hid PNG files still lists them.
    const QString folder = m_shown ? m_shown->folder : m_w;
    const QStringList pictures = PictureFiles(folder, true);
    const bool another = std::any_of(pictures.begin(), pictures.end(), [&](const QString& file) {
        return file != chosen && file.startsWith(letter, Qt::CaseInsensitive);
    });
    const bool moved = OrvantaSession::WaitFor([&] { return ReadStatus(typed, &chosen, nullptr); },
                                               another ? OrvantaSession::kDeadlineMs : 1500);
    if (moved && !chosen.startsWith(letter, Qt::CaseInsensitive)) {
        Fail(QStringLiteral("the jump dialog took %1 for the letter %2").arg(chosen, letter));
        return;
    }
    Log(QStringLiteral("  the dialog chose ") + chosen);
    const QString path = folder + u'/' + chosen;
    int stays = m_shown ? m_shown->id : 0;
    // The folder read again meanwhile takes the file types shown now: a PNG
    // they hide, shown or chosen, is no longer in the list.
    bool reread = false;
    if (!cancel && m_shown && !LeftOut("dialog-changes") && Pick(2) == 0) {
        AddBefore(folder, chosen);
        if (const int id = ReplaceShown(from))
            stays = id;
        reread = true;
        if (!IsPictureName(m_shown->listed, m_pngShown))
            stays = 0;
        // At times the picture chosen goes, or is renamed.
        if (m_shown->Path() != path && Pick(3) == 0) {
            Log(QStringLiteral("  meanwhile another program removes %1").arg(chosen));
            ASSERT_TRUE(QFile::remove(path));
        }
        Remember(folder);
        Took();
    }
    ASSERT_TRUE(m_s.Key(kJump, cancel ? QStringLiteral("Escape") : QStringLiteral("Return")));
    // With no row chosen (the shown file gone, no name of the letter), or
    // the chosen picture gone meanwhile, OK says so and the dialog stays: it
    // is left with Escape.
    const auto told = [&](const QString& text) {
        return TraceSince(from, [&](const QString& line) {
            return line.startsWith(kMessageBox) && line.endsWith(text);
        });
    };
    const QString kUnchosen = QStringLiteral("您还没有选中图片！");
    const QString kUnfound = QStringLiteral("没有找到该图片的索引！");
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return m_s.VisibleWindow(kJump).isEmpty() || told(kUnchosen) || told(kUnfound);
    })) << "the jump dialog stayed";
    AnswerBoxes(from);
    const bool unfound = told(kUnfound);
    const bool none = told(kUnchosen) || unfound;
    if (none) {
        if (told(kUnchosen) && !chosen.isEmpty())
            Fail(
                QStringLiteral("the jump dialog chose %1, yet says nothing is chosen").arg(chosen));
        if (unfound && Taken(path) && (IsPictureName(chosen, m_pngShown) || !reread))
            Fail(QStringLiteral("the jump dialog did not find %1, which is there").arg(chosen));
        Log(QStringLiteral("  Escape"));
        ASSERT_TRUE(m_s.Key(kJump, QStringLiteral("Escape")));
        ASSERT_TRUE(m_s.WaitUntilGone(kJump)) << "the jump dialog stayed";
    }
    const auto now = walk_pictures::ReadFileLabel(path);
    if (cancel || none || !now) {
        if (stays)
            m_mustShowIds.insert(stays);
    } else {
        m_mustShowIds.insert(now->id);
    }
}

QString TickedNames(const std::map<QString, Stamp>& ticked)
{
    QStringList names;
    for (const auto& [file, stamp] : ticked)
        names << file;
    return names.join(u',');
}

// Ctrl+S, by hand (Ctrl+G): the jump dialog in its select mode, where the
// shown picture and one or two more are ticked; at times another program
// changes the folder meanwhile. The marks are then the pictures ticked, by
// their names or identity, never others at their places; now and then
// Shift+Del deletes them next.
void Walk::ChooseByHand()
{
    if (!m_shown || LeftOut("selection"))
        return;
    const QString folder = m_shown->folder;
    Log(QStringLiteral("Ctrl+Shift+A, Ctrl+S, Ctrl+G (by hand), Return"));
    ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("ctrl+shift+a")));
    m_marks[folder].clear();
    m_maybeMarks[folder].clear();
    const int from = TraceSize();
    ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("ctrl+s")));
    ASSERT_FALSE(m_s.WaitForWindow(kComplexSelect).isEmpty()) << "Ctrl+S opened no dialog";
    ASSERT_TRUE(m_s.Key(kComplexSelect, QStringLiteral("ctrl+g Return")));
    ASSERT_FALSE(m_s.WaitForWindow(kChoose).isEmpty()) << "choosing by hand opened no list";
    QString current;
    if (!OrvantaSession::WaitFor([&] { return ReadStatus(from, &current, nullptr); })) {
        Fail(QStringLiteral("the list to choose from showed no status"));
        return;
    }
    std::map<QString, Stamp> ticked;
    const int ticks = 1 + Pick(3);
    for (int i = 0; i < ticks && !Failed(); ++i) {
        if (i > 0) {
            const QString key = Pick(2) ? QStringLiteral("Down") : PickOf(kLetters);
            const QString was = current;
            ASSERT_TRUE(m_s.Key(kChoose, key));
            // A key that finds nothing new leaves the row where it is.
            const bool moved = OrvantaSession::WaitFor(
                [&] { return ReadStatus(from, &current, nullptr) && current != was; }, 1500);
            if (!moved || current == was || ticked.count(current))
                continue;
        }
        int checked = 0;
        ReadStatus(from, nullptr, &checked);
        Log(QStringLiteral("  Space: tick ") + current);
        ASSERT_TRUE(m_s.Key(kChoose, QStringLiteral("space")));
        int now = 0;
        if (!OrvantaSession::WaitFor(
                [&] { return ReadStatus(from, nullptr, &now) && now == checked + 1; })) {
            Fail(QStringLiteral("Space did not tick %1 (the status counts %2)")
                     .arg(current)
                     .arg(now));
            return;
        }
        ticked[current] = StampOf(folder + u'/' + current);
    }
    if (!LeftOut("dialog-changes") && Pick(2) == 0) {
        AddBefore(folder, ticked.empty() ? QString() : ticked.begin()->first);
        ReplaceShown(from);
        Remember(folder);
        Took();
    }
    Log(QStringLiteral("  Return"));
    ASSERT_TRUE(m_s.Key(kChoose, QStringLiteral("Return")));
    ASSERT_TRUE(m_s.WaitUntilGone(kChoose)) << "the list to choose from stayed";
    ASSERT_TRUE(m_s.WaitUntilGone(kComplexSelect)) << "the complex selection stayed";
    // Marked: what was ticked and is still as it was; what another program
    // replaced may keep its mark by name or lose it with its identity.
    int sure = 0;
    int perhaps = 0;
    for (const auto& [file, stamp] : ticked) {
        const QString path = folder + u'/' + file;
        if (StampOf(path) == stamp) {
            m_marks[folder][file] = stamp;
            ++sure;
        } else if (Taken(path)) {
            m_maybeMarks[folder].insert(file);
            ++perhaps;
        }
    }
    const auto counted = [&](const QString& line) {
        for (int n = sure; n <= sure + perhaps; ++n) {
            if (line == (n ? kMarkedCount.arg(n) : QStringLiteral("没有选择任何图片")))
                return true;
        }
        return false;
    };
    if (!OrvantaSession::WaitFor([&] { return TraceSince(from, counted); })) {
        Fail(QStringLiteral("after ticking %1 the viewer did not tell %2 to %3 marked (it said "
                            "\"%4\")")
                 .arg(TickedNames(ticked))
                 .arg(sure)
                 .arg(sure + perhaps)
                 .arg(LastSince(from, [](const QString& line) {
                     return line.startsWith(QStringLiteral("已选择")) ||
                            line == QStringLiteral("没有选择任何图片");
                 })));
        return;
    }
    if (sure >= 2 && Pick(2) == 0)
        m_next = &Walk::DeleteAtOnce;
}

// Del opens the dialog, which names the shown picture; at times a second
// start hands another picture over while it is open, or another program
// renames or replaces the shown file; the file is ticked and deleted, or
// the program refuses, says so and deletes nothing.
void Walk::DeleteWithDialog()
{
    if (!m_shown)
        return;
    // At times over the shown picture alone, whose outcome the walk knows exactly.
    if (Pick(2) == 0)
        ClearMarks();
    const Shown shown = *m_shown;
    if (!LeavesPictures(shown))
        return;
    Log(QStringLiteral("Del (shown: %1)").arg(shown.Describe()));
    const std::set<QString> marked = Allowed(shown.folder, QString());
    bool mayRefuse = true;
    const std::vector<QString> targets = ShownTargets(&mayRefuse);
    const Files before = m_files;
    const int from = TraceSize();
    ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("Delete")));
    if (AnsweredInsteadOf(from, kDeleteDialog)) {
        Outcome refused = Refused(QStringLiteral("refused"));
        refused.never = kDeleted;
        Judge(from, before, {refused}, QStringLiteral("Del"));
        DropMarks();
        Remember(shown.folder);
        return;
    }
    CheckNamed(from, shown.file, QStringLiteral("the delete dialog"));
    if (Failed())
        return;
    QString handedOver;
    bool changed = false;
    const int road = Pick(4);
    if (road == 0 && m_dialogHandOver) {
        const QString folder = Pick(2) ? m_w : m_x;
        const QString path = folder + u'/' + PickOf(Pictures(folder));
        Log(QStringLiteral("  second start while the dialog is open: orvanta %1/%2")
                .arg(QFileInfo(folder).fileName(), QFileInfo(path).fileName()));
        QProcess& second = m_s.Start({path});
        ASSERT_EQ(OrvantaSession::WaitForExit(second), 0) << "the second start did not hand over";
        handedOver = path;
    } else if (road == 1 && !LeftOut("dialog-changes") && shown.file == shown.listed &&
               !FreeNames(shown.folder).isEmpty()) {
        if (Pick(2)) {
            const QString renamed = PickOf(FreeNames(shown.folder)) + u'.' + ExtOf(shown.file);
            Log(QStringLiteral("  meanwhile another program renames %1 to %2")
                    .arg(shown.file, renamed));
            ASSERT_EQ(::rename(QFile::encodeName(shown.Path()).constData(),
                               QFile::encodeName(shown.folder + u'/' + renamed).constData()),
                      0);
            HistoryMayFollow(shown.Path(), shown.folder + u'/' + renamed);
        } else {
            Log(QStringLiteral("  meanwhile another program replaces %1").arg(shown.file));
            const QString temporary = shown.folder + QStringLiteral("/.walk-new");
            ASSERT_TRUE(walk_pictures::WriteLabelled(
                temporary, NewId(), ExtOf(shown.file).toLower() == QLatin1String("png")));
            ASSERT_EQ(::rename(QFile::encodeName(temporary).constData(),
                               QFile::encodeName(shown.Path()).constData()),
                      0);
        }
        Remember(shown.folder);
        Took();
        changed = true;
    }
    const Files atOk = m_files;
    std::vector<Outcome> outcomes;
    std::vector<Deletion> deletions;
    if (!changed) {
        for (const QString& target : targets) {
            Deletion deletion;
            outcomes.push_back(DeleteOutcome(target, false, &deletion));
            deletions.push_back(deletion);
        }
    }
    if (mayRefuse || changed || outcomes.empty()) {
        Outcome refused = Refused(QStringLiteral("refused"));
        refused.never = kDeleted;
        outcomes.push_back(refused);
    }
    std::set<QString> names = marked;
    names.insert(shown.listed);
    const std::set<QString> unit = Units(shown.folder, names);
    Log(QStringLiteral("  tick 删除当前图片文件, Return"));
    ASSERT_TRUE(m_s.Key(kDeleteDialog, QStringLiteral("ctrl+f Return")));
    EndDialog(from, kDeleteDialog);
    // A picture handed over that the deletion took is shown by no viewer:
    // the main dialog comes instead, and Escape goes back to a new viewer.
    if (!handedOver.isEmpty() && !Taken(handedOver) && !m_s.WaitForWindow(kMain).isEmpty()) {
        Log(QStringLiteral("  the main dialog shows: Escape"));
        ASSERT_TRUE(m_s.Key(kMain, QStringLiteral("Escape")));
        ASSERT_TRUE(m_s.WaitUntilGone(kMain)) << "the main dialog stayed";
        m_deletionsKnown = false;
        m_editsKnown = false;
    }
    bool acted = false;
    if (!marked.empty()) {
        // Over marked pictures the dialog may delete them all: only they may change.
        if (!OrvantaSession::WaitFor([&] {
                return TraceSince(
                    from, [](const QString& line) { return line == kDeleted || IsRefusal(line); });
            }))
            Fail(QStringLiteral(
                "the delete dialog over marked pictures ended and nothing was said"));
        AnswerBoxes(from);
        const Files after = Snapshot();
        m_files = after;
        const QStringList wrong = OutsideUnits(unit, atOk, after);
        if (!wrong.isEmpty())
            Fail(QStringLiteral("Del over marked pictures (%1) touched %2; all changes: %3")
                     .arg(QStringList(names.begin(), names.end()).join(u','),
                          wrong.join(QStringLiteral(", ")), Describe(atOk, after)));
        acted = after != atOk;
        m_deletionsKnown = false;
        m_marks[shown.folder].clear();
        m_maybeMarks[shown.folder].clear();
    } else {
        const auto which = Judge(from, atOk, outcomes, QStringLiteral("Del with the dialog"));
        acted = which && !outcomes[*which].refused;
        if (acted) {
            Deletion deletion = deletions[*which];
            deletion.movedStamp = StampOf(deletion.picture);
            if (!Taken(deletion.picture))
                m_histories.erase(deletion.picture);
            if (m_deletionsKnown)
                m_deletions.push_back(deletion);
        }
    }
    DropMarks();
    ReadAfter(shown.folder, acted || changed);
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
    // by itself (from the last picture at once): then the band is what it
    // left (S is no key of the walk's names, should the end come just after
    // the check).
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return TraceSince(from, [](const QString& line) {
            return line.startsWith(u'[') || line == kSlideshowEnded;
        });
    })) << "the slideshow neither showed a picture nor ended";
    if (TraceSince(from, [](const QString& line) { return line == kSlideshowEnded; }))
        return;
    ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("s")));
}

// Ctrl+M moves the shown picture with its side files and "PS" copy to the
// target folder, where it shows the same picture; or the program refuses.
// Over a picture of its name there, answered with "覆盖", the one replaced
// leaves the target with its sidecar and its copy (the undo store keeps them).
void Walk::MoveTo(bool over)
{
    if (!m_shown)
        return;
    const Shown shown = *m_shown;
    if (Pictures(shown.folder).size() <= 2)
        return;
    Log(QStringLiteral("Ctrl+M, current picture, Return%1 (shown: %2)")
            .arg(over ? QStringLiteral(", 覆盖") : QString(), shown.Describe()));
    // The unit waiting in the target: a picture, its sidecar, its copy.
    const QString oldPicture = m_target + u'/' + shown.file;
    const QString oldSidecar = m_target + u'/' + TitleOf(shown.file) + QStringLiteral(".xmp");
    const QByteArray oldSide = "<x:xmpmeta>replaced</x:xmpmeta>";
    int oldId = 0;
    int oldCopyId = 0;
    // The unit waiting there by its path in the target, hashed.
    std::map<QString, QByteArray> oldUnit;
    if (over) {
        const bool png = ExtOf(shown.file).toLower() == QLatin1String("png");
        oldId = NewId();
        oldCopyId = NewId();
        ASSERT_TRUE(walk_pictures::WriteLabelled(oldPicture, oldId, png));
        ASSERT_TRUE(testing_support::WriteFile(oldSidecar, oldSide));
        ASSERT_TRUE(QDir().mkpath(m_target + QStringLiteral("/PS")));
        ASSERT_TRUE(walk_pictures::WriteLabelled(m_target + QStringLiteral("/PS/") + shown.file,
                                                 oldCopyId, png));
        oldUnit = testing_support::FileHashes(m_target);
    }
    bool mayRefuse = true;
    const std::vector<QString> targets = ShownTargets(&mayRefuse);
    std::vector<Outcome> outcomes;
    for (const QString& target : targets) {
        const QString folder = QFileInfo(target).path();
        const QString file = QFileInfo(target).fileName();
        Outcome moved{QStringLiteral("moved ") + Rel(target), {}, false, {}, {}};
        Change gone;
        gone.kind = Change::Gone;
        moved.changes[Rel(target)] = gone;
        for (const QString& companion : Companions(folder, file, false))
            moved.changes[Rel(companion)] = gone;
        const QString backup = BackupOf(folder, file);
        if (!backup.isEmpty())
            moved.changes[Rel(backup)] = gone;
        outcomes.push_back(moved);
    }
    if (mayRefuse || outcomes.empty())
        outcomes.push_back(Refused(QStringLiteral("refused")));
    const Files before = m_files;
    const int from = TraceSize();
    ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("ctrl+m")));
    if (AnsweredInsteadOf(from, kCopyMove)) {
        Judge(from, before, {Refused(QStringLiteral("refused"))}, QStringLiteral("Ctrl+M"));
        Remember(shown.folder);
        return;
    }
    CheckNamed(from, shown.file, QStringLiteral("the move dialog"));
    if (Failed())
        return;
    ASSERT_TRUE(m_s.Key(kCopyMove, QStringLiteral("ctrl+c Return")));
    // The clash is asked when the picture moved is the one of the name
    // waiting there: "覆盖", the rightmost but three of the dialog's buttons.
    bool overwritten = false;
    if (over && OrvantaSession::WaitFor([&] {
            return !m_s.VisibleWindow(kOverwrite).isEmpty() ||
                   m_s.VisibleWindow(kCopyMove).isEmpty();
        }) &&
        !m_s.VisibleWindow(kOverwrite).isEmpty()) {
        Log(QStringLiteral("  the clash is asked: 覆盖"));
        const QRect dialog = m_s.WindowGeometry(kOverwrite);
        ASSERT_TRUE(
            m_s.Click(kOverwrite, dialog.width() - (22 + 36 + 3 * 78), dialog.height() - 24));
        ASSERT_TRUE(m_s.WaitUntilGone(kOverwrite));
        overwritten = true;
    }
    EndDialog(from, kCopyMove);
    const auto which = Judge(from, before, outcomes, QStringLiteral("Ctrl+M"));
    const bool acted = which && !outcomes[*which].refused;
    if (overwritten) {
        // Replaced, the old unit left the target whole; refused, it stays whole.
        const auto label = walk_pictures::ReadFileLabel(oldPicture);
        const auto copy =
            walk_pictures::ReadFileLabel(m_target + QStringLiteral("/PS/") + shown.file);
        const bool sideStays = testing_support::ReadFile(oldSidecar) == oldSide;
        const bool stays =
            label && label->id == oldId && copy && copy->id == oldCopyId && sideStays;
        const bool gone =
            !(label && label->id == oldId) && !(copy && copy->id == oldCopyId) && !sideStays;
        if (acted ? !gone : !stays)
            Fail(QStringLiteral("Ctrl+M over %1 answered 覆盖 %2 part of the unit there")
                     .arg(shown.file, acted ? QStringLiteral("left") : QStringLiteral("took")));
    }
    // The undo store holds the unit replaced as one step: at times Alt+Z
    // gives it back at once; else it stays a step the walk does not model.
    const bool restoreOver = overwritten && acted && !LeftOut("restore") && Pick(3) != 0;
    if (overwritten && acted && !restoreOver)
        m_deletionsKnown = false;
    if (acted) {
        const QString target =
            ActedOn(targets, outcomes[*which], [&](const QString& t) { return Rel(t); });
        const QString moved = m_target + u'/' + QFileInfo(target).fileName();
        const auto label = walk_pictures::ReadFileLabel(moved);
        if (!label || label->id != shown.id)
            Fail(QStringLiteral("Ctrl+M moved %1, which shows picture %2 where it went, not %3")
                     .arg(Rel(target))
                     .arg(label ? label->id : 0)
                     .arg(shown.id));
        m_histories.erase(target);
        m_marks[shown.folder].erase(QFileInfo(target).fileName());
    }
    if (restoreOver && !Failed())
        RestoreOverwritten(shown, oldUnit);
    // The target is emptied for the next move.
    for (const auto& [path, hash] : testing_support::FileHashes(m_target)) {
        struct stat st
        {
        };
        if (::stat(QFile::encodeName(m_target + u'/' + path).constData(), &st) == 0 &&
            st.st_nlink > 1)
            m_unlinked.insert({quint64(st.st_dev), quint64(st.st_ino)});
    }
    QDir(m_target).removeRecursively();
    QDir().mkpath(m_target);
    ReadAfter(shown.folder, acted);
}

// F2 over the shown picture: a free name typed into the dialog's "详细" box,
// which takes the new name when names are not formatted, and Return. The
// picture, its side files and its "PS" copy take the new name, the same
// bytes; or the program refuses and nothing changes.
void Walk::Rename()
{
    if (!m_shown || LeftOut("rename"))
        return;
    // Over marked pictures F2 renames those (every picture marked: the whole
    // folder by date): the step is the rename of one, so the marks go first.
    ClearMarks();
    const Shown shown = *m_shown;
    const QStringList free = FreeNames(shown.folder);
    if (free.isEmpty())
        return;
    const QString name = PickOf(free);
    Log(QStringLiteral("F2, %1, Return (shown: %2)").arg(name, shown.Describe()));
    bool mayRefuse = true;
    const std::vector<QString> targets = ShownTargets(&mayRefuse);
    std::vector<Outcome> outcomes;
    std::vector<QString> renamedTo;
    for (const QString& target : targets) {
        const QString folder = QFileInfo(target).path();
        const QString file = QFileInfo(target).fileName();
        Outcome renamed{QStringLiteral("renamed ") + Rel(target), {}, false, {}, {}};
        const auto move = [&](const QString& from, const QString& to) {
            Change gone;
            gone.kind = Change::Gone;
            Change same;
            same.kind = Change::Bytes;
            same.state = m_files.at(Rel(from));
            renamed.changes[Rel(from)] = gone;
            renamed.changes[Rel(to)] = same;
        };
        const QString to = folder + u'/' + name + u'.' + ExtOf(file);
        move(target, to);
        for (const QString& companion : Companions(folder, file, false))
            move(companion, folder + u'/' + name + u'.' + ExtOf(companion));
        const QString backup = BackupOf(folder, file);
        if (!backup.isEmpty())
            move(backup, folder + QStringLiteral("/PS/") + name + u'.' + ExtOf(file));
        outcomes.push_back(renamed);
        renamedTo.push_back(to);
    }
    if (mayRefuse || outcomes.empty())
        outcomes.push_back(Refused(QStringLiteral("refused")));
    const Files before = m_files;
    const int from = TraceSize();
    ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("F2")));
    if (AnsweredInsteadOf(from, kRename)) {
        Judge(from, before, {Refused(QStringLiteral("refused"))}, QStringLiteral("F2"));
        Remember(shown.folder);
        return;
    }
    CheckNamed(from, shown.file, QStringLiteral("the rename dialog"));
    if (Failed())
        return;
    ASSERT_TRUE(m_s.Click(kRename, 300, 123));
    // A title of no camera ("d(1)", a converted picture's) stays in the box
    // as its detail: the name typed takes its place.
    QStringList keys{QStringLiteral("ctrl+a")};
    for (const QChar c : name)
        keys << QString(c);
    ASSERT_TRUE(m_s.Key(kRename, keys.join(u' ') + QStringLiteral(" Return")));
    // No file has the new name byte for byte: nothing may be overwritten.
    if (!OrvantaSession::WaitFor([&] {
            return m_s.VisibleWindow(kRename).isEmpty() || !m_s.VisibleWindow(kOverwrite).isEmpty();
        })) {
        Fail(QStringLiteral("F2 to %1: the rename dialog stayed after Return").arg(name));
        return;
    }
    if (!m_s.VisibleWindow(kOverwrite).isEmpty()) {
        Fail(QStringLiteral("F2 to %1 asks to overwrite a picture, though no file has that title")
                 .arg(name));
        return;
    }
    EndDialog(from, kRename);
    const auto which = Judge(from, before, outcomes, QStringLiteral("F2"));
    const bool acted = which && !outcomes[*which].refused;
    if (acted) {
        const QString target =
            ActedOn(targets, outcomes[*which], [&](const QString& t) { return Rel(t); });
        const QString to =
            renamedTo[size_t(std::find(targets.begin(), targets.end(), target) - targets.begin())];
        FollowHistory(target, to);
        // Marks by name: the renamed picture's may follow it or not.
        if (m_marks[shown.folder].erase(QFileInfo(target).fileName()))
            m_maybeMarks[shown.folder].insert(QFileInfo(to).fileName());
    }
    ReadAfter(shown.folder, acted);
}

// Ctrl+O, the settings page, PNG off (or on again) among the file types
// shown, OK; the question whether to refresh the view is answered "now" (a
// shown PNG no longer listed gives way to what the list now holds) or
// "later" (the list stays as it was read until the program reads it again).
void Walk::FileTypes()
{
    if (LeftOut("file-types"))
        return;
    const bool show = !m_pngShown;
    // A folder left without pictures would close the viewer and end the walk.
    for (const QString& folder : {m_w, m_x}) {
        if (!show && PictureFiles(folder, false).size() < 2)
            return;
    }
    const bool later = Pick(2) == 0;
    Log(QStringLiteral("Ctrl+O, settings, PNG %1, OK, refresh %2")
            .arg(show ? QStringLiteral("shown again") : QStringLiteral("no longer shown"),
                 later ? QStringLiteral("later (Escape)") : QStringLiteral("now")));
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
    ASSERT_TRUE(m_s.Key(kBox, later ? QStringLiteral("Escape") : QStringLiteral("Return")));
    ++m_boxesAnswered;
    ASSERT_TRUE(m_s.WaitUntilGone(kOptions)) << "the options stayed";
    m_pngShown = show;
    if (later) {
        // The lists stay as they were read; the next read takes the new types.
        Remember(m_w);
        Remember(m_x);
    } else {
        // The shown folder is read again; the other is read afresh when shown.
        Forget(m_w);
        Forget(m_x);
    }
    DropMarks();
}

// Alt+Z right after a move answered "覆盖": the unit replaced comes back
// whole in the target beside the picture moved in, under the first title
// free for each of its files (its own is the moved picture's), and the
// walk's folders keep their files. The viewer then shows the picture put
// back, out of the walk's folders: a second start hands it the picture it
// showed before.
void Walk::RestoreOverwritten(const Shown& shown, const std::map<QString, QByteArray>& unit)
{
    Log(QStringLiteral("  Alt+Z (the unit replaced comes back)"));
    const std::map<QString, QByteArray> moved = testing_support::FileHashes(m_target);
    const QString title = TitleOf(shown.file);
    const auto fits = [&](const QString& t) {
        if (t != title) {
            for (const auto& [path, hash] : moved) {
                if (TitleOf(QFileInfo(path).fileName()) == t)
                    return false;
            }
        }
        for (const auto& [path, hash] : unit) {
            const QString dir = QFileInfo(path).path();
            const QString there =
                (dir == QLatin1String(".") ? QString() : dir + u'/') + t + u'.' + ExtOf(path);
            if (moved.count(there))
                return false;
        }
        return true;
    };
    QString free = title;
    for (int n = 1; !fits(free); ++n)
        free = title + u'-' + QString::number(n);
    std::map<QString, QByteArray> wanted = moved;
    for (const auto& [path, hash] : unit) {
        const QString dir = QFileInfo(path).path();
        wanted[(dir == QLatin1String(".") ? QString() : dir + u'/') + free + u'.' + ExtOf(path)] =
            hash;
    }
    const Files before = m_files;
    const int from = TraceSize();
    ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("alt+z")));
    Outcome restored{QStringLiteral("restored the unit replaced as ") + free,
                     {},
                     false,
                     QStringLiteral("已恢复删除的原始图片格式"),
                     {}};
    if (!Judge(from, before, {restored}, QStringLiteral("Alt+Z after 覆盖")))
        return;
    if (!OrvantaSession::WaitFor([&] { return testing_support::FileHashes(m_target) == wanted; })) {
        QStringList names;
        for (const auto& [path, hash] : testing_support::FileHashes(m_target))
            names << path + (wanted.count(path) && wanted.at(path) == hash ? QString()
                                                                           : QStringLiteral("*"));
        Fail(QStringLiteral("Alt+Z after 覆盖 did not give back the unit replaced as %1 beside "
                            "%2: the target holds %3 (* not as it should)")
                 .arg(free, shown.file, names.join(u',')));
        return;
    }
    const QStringList pictures = Pictures(shown.folder);
    if (pictures.isEmpty())
        return;
    const QString path = shown.folder + u'/' + pictures.first();
    const auto label = walk_pictures::ReadFileLabel(path);
    if (!label)
        return;
    Log(QStringLiteral("second start: orvanta %1/%2")
            .arg(QFileInfo(shown.folder).fileName(), pictures.first()));
    QProcess& second = m_s.Start({path});
    ASSERT_EQ(OrvantaSession::WaitForExit(second), 0) << "the second start did not hand over";
    const auto shows = [&](const QImage& shot) {
        const auto on = walk_pictures::ReadScreenLabel(shot);
        return on && on->id == label->id;
    };
    if (!shows(m_s.ShotUntil(QStringLiteral("handed-back"), shows)))
        Fail(QStringLiteral("the picture handed over after Alt+Z is not shown"));
    DropMarks();
}

// Where converting source to JPEG puts its picture: its title's ".jpg" when
// no file of that name in any case, nor such a "PS" copy, holds it, else the
// first "title(n).jpg" that no file of the folder has the title of; never
// a name the run claimed for another source.
QString Walk::ConvertTarget(const QString& source, const QStringList& claimed) const
{
    const QString folder = QFileInfo(source).path();
    const QString title = TitleOf(QFileInfo(source).fileName());
    const auto held = [&](const QString& where, const QString& t) {
        const QStringList names = QDir(where).entryList(QDir::AllEntries | QDir::System |
                                                        QDir::Hidden | QDir::NoDotAndDotDot);
        return std::any_of(names.begin(), names.end(), [&](const QString& name) {
            return TitleOf(name) == t &&
                   ExtOf(name).compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0;
        });
    };
    const auto free = [&](const QString& t) {
        return !held(folder, t) && !held(folder + QStringLiteral("/PS"), t) &&
               !claimed.contains(t + QStringLiteral(".jpg"), Qt::CaseInsensitive);
    };
    if (free(title))
        return folder + u'/' + title + QStringLiteral(".jpg");
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::System |
                                                     QDir::Hidden | QDir::NoDotAndDotDot);
    for (int n = 1;; ++n) {
        const QString t = title + QStringLiteral("(%1)").arg(n);
        const bool titled = std::any_of(names.begin(), names.end(),
                                        [&](const QString& name) { return TitleOf(name) == t; });
        if (free(t) && !titled)
            return folder + u'/' + t + QStringLiteral(".jpg");
    }
}

// Ctrl+E, converting to JPEG the shown picture (at times first a letter to
// reach a PNG) or the pictures marked, "删除原图片" ticked at random, Return:
// each PNG becomes a JPEG of its pixels under a free name, a JPEG is
// skipped; with the box ticked the PNG goes with its "PS" copy, its
// sidecars staying with the JPEG (they take its title; a twin's stay with
// the twin), one Alt+Z step each that gives it back under its own name.
void Walk::Convert()
{
    if (!m_shown || LeftOut("convert"))
        return;
    // Mostly over a PNG: a letter goes to the next picture of its initial.
    if (m_pngShown && !ExtOf(m_shown->listed).compare(QLatin1String("jpg"), Qt::CaseInsensitive) &&
        Pick(4) != 0) {
        QStringList pngs;
        for (const QString& file : Pictures(m_shown->folder)) {
            if (ExtOf(file).toLower() == QLatin1String("png"))
                pngs << file;
        }
        // Again while it shows a JPEG of the initial.
        const QString letter = pngs.isEmpty() ? QString() : PickOf(pngs).left(1).toLower();
        for (int i = 0;
             i < 3 && !letter.isEmpty() && ExtOf(m_shown->listed).toLower() != QLatin1String("png");
             ++i) {
            Log(QStringLiteral("key ") + letter);
            ASSERT_TRUE(m_s.Key(kViewer, letter));
            if (!Settle(QStringLiteral("to-png")))
                return;
        }
    }
    // At times over two marked anew: the one shown and the next.
    bool markedTwo = false;
    if (m_shown->file == m_shown->listed && !m_shownUncertain && Pick(3) == 0 &&
        Pictures(m_shown->folder).size() > 3) {
        const QString folder = m_shown->folder;
        Log(QStringLiteral("Ctrl+Shift+A, Space, Next, Space (mark two)"));
        ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("ctrl+shift+a space")));
        m_marks[folder].clear();
        m_maybeMarks[folder].clear();
        m_marks[folder][m_shown->file] = StampOf(m_shown->Path());
        const QString first = m_shown->file;
        ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("Next")));
        if (!Settle(QStringLiteral("next-to-mark")))
            return;
        if (m_shown->folder != folder || m_shown->file != m_shown->listed ||
            m_shown->file == first) {
            DropMarks();
        } else {
            ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("space")));
            m_marks[folder][m_shown->file] = StampOf(m_shown->Path());
            markedTwo = true;
        }
    }
    const Shown shown = *m_shown;
    bool mayRefuse = true;
    const std::vector<QString> targets = ShownTargets(&mayRefuse);
    // Only over a picture the viewer surely shows as it is.
    if (mayRefuse || targets.size() != 1 || targets.front() != shown.Path())
        return;
    // The marked pictures, when every mark is sure and as marked, and no
    // two share a title (whose claims of a name would race).
    QStringList marked;
    bool sure = m_maybeMarks[shown.folder].empty();
    QStringList titles;
    for (const auto& [file, stamp] : m_marks[shown.folder]) {
        const QString path = shown.folder + u'/' + file;
        sure = sure && StampOf(path) == stamp && IsPictureName(file, m_pngShown) &&
               !titles.contains(TitleOf(file));
        titles << TitleOf(file);
        marked << file;
    }
    const bool overMarked = sure && !marked.isEmpty() && (markedTwo || Pick(2) == 0);
    QStringList sources = overMarked ? marked : QStringList{shown.listed};
    std::sort(sources.begin(), sources.end(), ListedBefore);
    const bool deleteOriginal = Pick(2) == 0;
    Log(QStringLiteral("Ctrl+E, convert %1 to JPEG%2, Return (shown: %3)")
            .arg(overMarked ? QStringLiteral("the marked ") + sources.join(u',')
                            : QStringLiteral("the current picture"),
                 deleteOriginal ? QStringLiteral(", 删除原图片") : QString(), shown.Describe()));
    Outcome converted{QStringLiteral("converted"), {}, false, {}, {}};
    std::vector<Deletion> deletions;
    QStringList claimed;
    int done = 0;
    int skipped = 0;
    for (const QString& file : sources) {
        const QString path = shown.folder + u'/' + file;
        if (ExtOf(file).toLower() != QLatin1String("png")) {
            ++skipped;
            continue;
        }
        const auto label = walk_pictures::ReadFileLabel(path);
        if (!label || !m_files.count(Rel(path)))
            return;
        const QString target = ConvertTarget(path, claimed);
        claimed << QFileInfo(target).fileName();
        ++done;
        Change jpeg;
        jpeg.kind = Change::Turned; // a new file: picture id at its size
        jpeg.id = label->id;
        jpeg.size = label->size;
        converted.changes[Rel(target)] = jpeg;
        if (!deleteOriginal)
            continue;
        Change gone;
        gone.kind = Change::Gone;
        Deletion deletion;
        deletion.picture = path;
        deletion.files[Rel(path)] = m_files.at(Rel(path));
        converted.changes[Rel(path)] = gone;
        const QString backup = BackupOf(shown.folder, file);
        if (!backup.isEmpty()) {
            deletion.files[Rel(backup)] = m_files.at(Rel(backup));
            converted.changes[Rel(backup)] = gone;
        }
        // Under another title the sidecars follow the JPEG's.
        const QString newTitle = TitleOf(QFileInfo(target).fileName());
        if (newTitle != TitleOf(file)) {
            for (const QString& companion : Companions(shown.folder, file, true)) {
                Change same;
                same.kind = Change::Bytes;
                same.state = m_files.at(Rel(companion));
                converted.changes[Rel(companion)] = gone;
                converted.changes[Rel(shown.folder + u'/' + newTitle + u'.' + ExtOf(companion))] =
                    same;
            }
        }
        deletions.push_back(deletion);
    }
    converted.what = QStringLiteral("converted %1, skipped %2").arg(done).arg(skipped);
    converted.says =
        QStringLiteral("消息框：操作成功：待处理 %1 张图片，%2 张图片转换成功，0张图片转换失败")
            .arg(sources.size())
            .arg(done) +
        (skipped ? QStringLiteral("，跳过 %1 张").arg(skipped) : QString());
    const Files before = m_files;
    const int from = TraceSize();
    ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("ctrl+e")));
    if (AnsweredInsteadOf(from, kCombine)) {
        Fail(QStringLiteral("Ctrl+E over %1, shown as it is, opened no dialog").arg(shown.listed));
        return;
    }
    CheckNamed(from, shown.file, QStringLiteral("the convert dialog"));
    if (Failed())
        return;
    ASSERT_TRUE(
        m_s.Key(kCombine, overMarked ? QStringLiteral("ctrl+s") : QStringLiteral("ctrl+c")));
    if (deleteOriginal) {
        ASSERT_TRUE(m_s.Click(kCombine, kDeleteOriginalBox.x(), kDeleteOriginalBox.y()));
    }
    ASSERT_TRUE(m_s.Key(kCombine, QStringLiteral("Return")));
    // More than one picture is asked for first, "no" the default.
    if (sources.size() > 1) {
        const QString asked = QStringLiteral("将对 %1 张图片%2").arg(sources.size());
        const QString what = deleteOriginal ? QStringLiteral("转换为JPEG图片并删除原图片")
                                            : QStringLiteral("转换为JPEG图片");
        if (!OrvantaSession::WaitFor([&] {
                return TraceSince(from, [&](const QString& line) {
                    return line.startsWith(kMessageBox) && line.contains(asked.arg(what));
                });
            })) {
            Fail(QStringLiteral("Ctrl+E over %1 pictures did not ask \"%2\"")
                     .arg(sources.size())
                     .arg(asked.arg(what)));
            return;
        }
        Log(QStringLiteral("  the question: yes"));
        ASSERT_TRUE(m_s.Key(kBox, QStringLiteral("shift+Tab Return")));
        ++m_boxesAnswered;
    }
    const auto which = Judge(from, before, {converted}, QStringLiteral("Ctrl+E convert"));
    // The report may come just after the files: it is answered, then the dialog goes.
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        AnswerBoxes(from);
        return m_s.VisibleWindow(kCombine).isEmpty();
    })) << "the convert dialog stayed";
    if (!which)
        return;
    for (auto it = deletions.rbegin(); it != deletions.rend(); ++it) {
        m_histories.erase(it->picture);
        if (m_deletionsKnown)
            m_deletions.push_back(*it);
    }
    DropMarks();
    Forget(shown.folder);
    // The original back: by Alt+Z, or Ctrl+Z, which undoes no conversion.
    if (!deletions.empty() && Pick(2) == 0)
        m_next = Pick(3) == 0 ? &Walk::UndoEdit : &Walk::RestoreDeleted;
}

// Ctrl+R on the shown picture, written over its original at the long edge
// set: the same picture at its new size, a step Ctrl+Z takes back. At times
// another program replaces the shown picture while the dialog is open: the
// run leaves that file as it is and says so.
void Walk::ResizeShown()
{
    if (!m_shown || LeftOut("resize"))
        return;
    const Shown shown = *m_shown;
    Log(QStringLiteral("Ctrl+R, current picture, over the original, Return (shown: %1)")
            .arg(shown.Describe()));
    bool mayRefuse = true;
    const std::vector<QString> targets = ShownTargets(&mayRefuse);
    const int from = TraceSize();
    ASSERT_TRUE(m_s.Key(kViewer, QStringLiteral("ctrl+r")));
    if (AnsweredInsteadOf(from, kResize)) {
        Judge(from, m_files, {Refused(QStringLiteral("refused"))}, QStringLiteral("Ctrl+R"));
        Remember(shown.folder);
        return;
    }
    CheckNamed(from, shown.file, QStringLiteral("the resize dialog"));
    if (Failed())
        return;
    ASSERT_TRUE(m_s.Key(kResize, QStringLiteral("ctrl+c ctrl+o")));
    int replaced = 0;
    if (!LeftOut("dialog-changes") && Pick(3) == 0) {
        replaced = ReplaceShown(from);
        Took();
    }
    const Files before = m_files;
    std::vector<Outcome> outcomes;
    std::map<QString, Stamp> stamps;
    if (!replaced) {
        for (const QString& target : targets) {
            const auto label = walk_pictures::ReadFileLabel(target);
            if (!label || !m_files.count(Rel(target)))
                continue;
            const QSize size = label->size;
            const QSize to =
                size.width() > size.height()
                    ? QSize(
                          kResizeEdge,
                          int(std::floor(double(size.height()) * kResizeEdge / size.width() + 0.5)))
                    : QSize(
                          int(std::floor(double(size.width()) * kResizeEdge / size.height() + 0.5)),
                          kResizeEdge);
            Outcome resized{QStringLiteral("resized ") + Rel(target), {}, false, {}, {}};
            // Through a link the file it leads to changes, and the link stays.
            for (const QString& name : NamesOfFile(m_files, Rel(target))) {
                Change change;
                change.kind = Change::Turned; // the picture id at the new size
                change.id = label->id;
                change.size = to;
                resized.changes[name] = change;
            }
            outcomes.push_back(resized);
            stamps[target] = StampOf(target);
        }
    }
    if (replaced || mayRefuse || outcomes.empty()) {
        outcomes.push_back(Refused(QStringLiteral("refused")));
        outcomes.push_back({QStringLiteral("left alone"), {}, false, {}, {}});
    }
    Log(QStringLiteral("  Return"));
    ASSERT_TRUE(m_s.Key(kResize, QStringLiteral("Return")));
    const auto which = Judge(from, before, outcomes, QStringLiteral("Ctrl+R"));
    if (!which)
        return;
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        AnswerBoxes(from);
        return m_s.VisibleWindow(kResize).isEmpty();
    })) << "the resize dialog stayed";
    const bool acted = !outcomes[*which].changes.empty();
    if (replaced) {
        const QString told = QStringLiteral("“%1”：已被其他程序改动，未处理").arg(shown.listed);
        if (!OrvantaSession::WaitFor([&] {
                return TraceSince(from, [&](const QString& line) { return line.contains(told); });
            }))
            Fail(QStringLiteral("Ctrl+R over %1, replaced while the dialog was open, did not say "
                                "\"%2\"")
                     .arg(shown.listed, told));
    }
    if (acted) {
        const QString target =
            ActedOn(targets, outcomes[*which], [&](const QString& t) { return Rel(t); });
        RecordTurn(target, before, m_files, stamps[target]);
    }
    ReadAfter(shown.folder, replaced != 0);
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
        {30, &Walk::Browse},
        {6, &Walk::MainDialog},
        {16, &Walk::OtherProgram},
        {8, &Walk::Mark},
        {3, &Walk::Range},
        {3, &Walk::SiblingFolder},
        {3, &Walk::SecondStart},
        {5, &Walk::Turn},
        {5, &Walk::UndoEdit},
        {3, &Walk::RedoEdit},
        {3, &Walk::RestoreDeleted},
        {5, &Walk::DeleteAtOnce},
        {3, &Walk::DeleteWithDialog},
        {3, &Walk::MoveAway},
        {2, &Walk::MoveOver},
        {3, &Walk::Slideshow},
        {3, &Walk::JumpDialog},
        {2, &Walk::ChooseByHand},
        {4, &Walk::Rename},
        {2, &Walk::FileTypes},
        {3, &Walk::Convert},
        {3, &Walk::ResizeShown},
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
        m_recentFrom.push_back(m_stepFrom);
        if (m_recentFrom.size() > 4)
            m_recentFrom.pop_front();
        m_boxesAnswered = 0;
        m_mustShow.clear();
        m_mustShowIds.clear();
        CheckQuiet();
        if (Failed())
            return;
        const auto next = std::exchange(m_next, nullptr);
        (this->*(next ? next : kind->step))();
        if (testing::Test::HasFatalFailure()) {
            Fail(QStringLiteral("the step could not be taken"));
            return;
        }
        if (Failed())
            return;
        if (!Settle(QStringLiteral("step")))
            return;
        if (!m_mustShow.isEmpty() && m_shown->Path() != m_mustShow)
            Fail(QStringLiteral("the viewer shows %1, not %2")
                     .arg(Rel(m_shown->Path()), Rel(m_mustShow)));
        if (!m_mustShowIds.empty() && !m_mustShowIds.count(m_shown->id))
            Fail(QStringLiteral("the viewer shows picture %1 (%2), not the one chosen")
                     .arg(m_shown->id)
                     .arg(m_shown->Describe()));
        if (m_reread)
            Forget(m_shown->folder);
        m_reread = false;
    }
    if (Failed())
        return;
    m_stepFrom = TraceSize();
    CheckQuiet();
    // A run by hand tells the road it took, and how often each command did what.
    if (qEnvironmentVariableIsSet("ORVANTA_WALK_STEPS")) {
        std::cout << "walk of seed " << m_seed << ":\n" << m_log.join(u'\n').toStdString() << '\n';
        for (const auto& [outcome, count] : m_outcomes)
            std::cout << count << " x " << outcome.toStdString() << '\n';
    }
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
    // Roads left out (ORVANTA_WALK_LEAVE_OUT=twins,same-time,links,...) let
    // the walk reach the ones behind a road that still fails.
    const QStringList leftOut =
        qEnvironmentVariable("ORVANTA_WALK_LEAVE_OUT").split(u',', Qt::SkipEmptyParts);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    Walk(s, seed, leftOut).Run(steps);
}

// Slideshows in random order (odd seeds) and in the list's order.
INSTANTIATE_TEST_SUITE_P(FixedSeeds, EndToEndRandomWalk, testing::Values(1u, 2u));
