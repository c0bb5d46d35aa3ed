// The picture a command acts on is the picture on screen, on the roads where
// the photo list and the screen could part: the main dialog reading or
// leaving the folder while another program removes the shown file, names
// that differ only in case, marks and range starts across folders and
// re-reads, a second start's hand-off over an open dialog, and another file
// put under the shown name at the same time. Every picture's pixels carry
// its own width, so the band's "jpg:<width>×64" tells which file's pixels are
// on screen beside the place "[i/n" the list gives.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "e2e/ShotChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <map>

namespace {

using program_windows::kMain;
using program_windows::kViewer;
using testing_support::FileHashes;
using testing_support::ReadFile;
using testing_support::WriteFile;

const QString kDeleteDialog = QStringLiteral("Orvanta 图片删除");
const QString kCopyMove = QStringLiteral("Orvanta 文件操作");
const QString kRename = QStringLiteral("Orvanta 重命名");
const QString kResize = QStringLiteral("Orvanta 批量缩放");
// FileTypeSupport without PNG (32) and without camera RAW (128).
constexpr int kNoPng = 253 & ~32;
constexpr int kNoRaw = 253 & ~128;

// Pictures labelled by their width, one of its own for each file written.
class Labels
{
public:
    // Writes a picture at path; false when it could not.
    bool Write(const QString& path)
    {
        const int width = m_next;
        m_next += 8;
        m_widths[path] = width;
        const QByteArray jpeg = testing_support::NoisyJpeg(width, 64, quint32(width));
        if (!path.endsWith(QLatin1String(".png")))
            return WriteFile(path, jpeg);
        return QImage::fromData(jpeg).save(path, "PNG");
    }
    // What the band says of that file's pixels.
    QString Size(const QString& path) const
    {
        const auto found = m_widths.find(path);
        return found == m_widths.end() ? QStringLiteral("?")
                                       : QStringLiteral(":%1×64").arg(found->second);
    }

    // Another name for the same pixels.
    void Rename(const QString& from, const QString& to) { m_widths[to] = m_widths[from]; }

private:
    int m_next = 96;
    std::map<QString, int> m_widths;
};

// The band tells the place and shows that file's pixels.
bool Shows(const OrvantaSession& s, const Labels& labels, const QString& path, int index, int count)
{
    const QString place = QStringLiteral("[%1/%2 ").arg(index).arg(count);
    const QString size = labels.Size(path);
    return OrvantaSession::WaitFor([&] {
        const QString band = s.LastBand();
        return band.startsWith(place) && band.contains(size);
    });
}

#define EXPECT_SHOWS(s, labels, path, index, count)                                                \
    EXPECT_TRUE(Shows(s, labels, path, index, count))                                              \
        << "expected " << QFileInfo(path).fileName().toStdString() << " at " << (index) << "/"     \
        << (count) << ", band: " << (s).LastBand().toStdString()

// The pictures' folder and a second one; the history tree, which the main
// dialog shows, holds the second above the first, which a start adds.
struct Album
{
    QString folder;
    QString other;
};

Album MakeAlbum(OrvantaSession& s, Labels& labels, const QStringList& names)
{
    const QString photos = s.HomeFile(QStringLiteral("photos"));
    Album album{photos + QStringLiteral("/w"), photos + QStringLiteral("/other")};
    QDir().mkpath(album.folder);
    QDir().mkpath(album.other);
    for (const QString& name : names)
        EXPECT_TRUE(labels.Write(album.folder + u'/' + name));
    EXPECT_TRUE(labels.Write(album.other + QStringLiteral("/elsewhere.jpg")));
    EXPECT_TRUE(labels.Write(album.other + QStringLiteral("/elsewhere-2.jpg")));
    s.SetProfileValue(QStringLiteral("HistroyTree0"), album.other);
    s.SetProfileValue(QStringLiteral("ShowTree"), 0);
    return album;
}

QStringList Numbered(const QString& prefix, int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << prefix + QString::number(i) + QStringLiteral(".jpg");
    return names;
}

// The folder now against before: exactly the named files went, the rest is
// byte for byte as it was.
void OnlyThoseWent(const std::map<QString, QByteArray>& before, const QString& folder,
                   const QStringList& gone)
{
    std::map<QString, QByteArray> expected = before;
    for (const QString& name : gone)
        expected.erase(name);
    const auto now = FileHashes(folder);
    QStringList had;
    for (const auto& [name, hash] : now)
        had << name;
    EXPECT_EQ(now, expected) << folder.toStdString() << " holds " << had.join(u' ').toStdString();
}

// The history tree's highlighted row, once one is drawn.
QRect HighlightedFolder(OrvantaSession& s, const QString& label,
                        const std::function<bool(const QRect&)>& wanted)
{
    const QRect dialog = s.WindowGeometry(kMain);
    const QRect tree(dialog.topLeft(), QSize(dialog.width() / 2, dialog.height()));
    QRect row;
    EXPECT_TRUE(s.ShotShows(label, [&](const QImage& shot) {
        row = shot_checks::HighlightedRow(shot, tree);
        return !row.isEmpty() && wanted(row);
    }));
    return row;
}

// Down or Up in the history tree, waiting until the highlight has moved there
// (the folder is read in the same step).
void StepInTree(OrvantaSession& s, const QString& key)
{
    const QRect from =
        HighlightedFolder(s, QStringLiteral("tree"), [](const QRect&) { return true; });
    ASSERT_FALSE(from.isEmpty()) << "no folder highlighted in the history tree";
    ASSERT_TRUE(s.Key(kMain, key));
    const bool down = key == QLatin1String("Down");
    const QRect to = HighlightedFolder(s, QStringLiteral("tree-") + key, [&](const QRect& row) {
        return down ? row.top() > from.top() : row.top() < from.top();
    });
    ASSERT_TRUE(down ? to.top() > from.top() : to.top() < from.top())
        << key.toStdString() << " did not move the history tree";
}

// Shift+Del over the marked pictures asked whether to delete both.
bool AskedToDeleteTwo(const OrvantaSession& s, int from)
{
    const QStringList lines = s.Trace().mid(from);
    return std::any_of(lines.begin(), lines.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("消息框：请注意：当前目录下共有2张选中图片！"));
    });
}

// F2, the text to replace and its replacement typed into the rename dialog,
// Return, and the report of one picture renamed answered.
void ReplaceText(OrvantaSession& s, const char* wrong, const char* replacement)
{
    const auto from = s.Trace().size();
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("F2")));
    ASSERT_FALSE(s.WaitForWindow(kRename).isEmpty()) << "F2 opened no rename dialog";
    // A click on the text to replace turns the mode on; Tab goes to its
    // replacement. As a user does: the click once the dialog stands still
    // (its previews may still lay it out), the typing once the field shows
    // it takes text.
    const QPoint field(230, 256);
    QRect dialog;
    QImage still;
    bool stood = false;
    const QImage steady = s.ShotUntil(QStringLiteral("rename-open"), [&](const QImage& shot) {
        const QRect now = s.WindowGeometry(kRename);
        stood = !now.isEmpty() && now == dialog && shot.copy(now) == still.copy(now);
        dialog = now;
        still = shot;
        return stood;
    });
    ASSERT_TRUE(stood) << "the rename dialog never stood still";
    ASSERT_TRUE(s.Click(kRename, field.x(), field.y()));
    const QRect around(dialog.topLeft() + field - QPoint(20, 4), QSize(40, 8));
    const QImage clicked = s.ShotUntil(QStringLiteral("rename-field"), [&](const QImage& shot) {
        return shot.copy(around) != steady.copy(around);
    });
    ASSERT_NE(clicked.copy(around), steady.copy(around))
        << "the click left the text to replace as it was";
    QStringList keys;
    for (const char* c = wrong; *c; ++c)
        keys << QString(QLatin1Char(*c));
    keys << QStringLiteral("Tab");
    for (const char* c = replacement; *c; ++c)
        keys << QString(QLatin1Char(*c));
    keys << QStringLiteral("Return");
    ASSERT_TRUE(s.Key(kRename, keys.join(u' ')));
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return s.Trace().mid(from).contains(QStringLiteral("消息框：ok：1张图片信息被成功替换！"));
    })) << s.Trace().mid(from).join(u'|').toStdString();
    ASSERT_TRUE(s.Key(QStringLiteral("Orvanta"), QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kRename));
}

// Enter shows the main dialog over the viewer; the walk moves it; a click on
// the viewer (not Escape) goes back.
void MainDialogThenClick(OrvantaSession& s, const std::function<void()>& walk)
{
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Return")));
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty()) << "Enter showed no main dialog";
    walk();
    ASSERT_TRUE(s.Click(kViewer, 12, 200));
    ASSERT_TRUE(s.WaitUntilGone(kMain)) << "the click did not go back to the viewer";
}

} // namespace

// The shown file goes while the main dialog is on another folder, or reads
// its own again, or the file's type is no longer shown: back in the viewer,
// the viewer shows what the list now holds before any key acts, and Shift+Del
// removes that picture, the one on screen, and nothing else.
TEST(EndToEndShownIdentity, APictureGoneBehindTheMainDialogIsNeverStoodInFor)
{
    struct Road
    {
        const char* name;
        const char* start;      // the picture started on, in the album's folder
        int fileTypes;          // FileTypeSupport
        bool removeFirst;       // another program removes it before Enter
        const char* walk;       // keys in the main dialog's history tree
        bool endsInOther;       // the list is on the other folder at the click
        const char* nowCurrent; // what the viewer then shows
        int index;
        int count;
    };
    const Road roads[] = {
        {"Enter, the other folder, removed, click", "auto-3.jpg", 253, false, "Up", true,
         "elsewhere.jpg", 1, 2},
        {"removed, Enter, the other folder and back, click", "auto-3.jpg", 253, true, "Up Down",
         false, "auto-1.jpg", 1, 4},
        {"PNG not shown, Enter, the other folder and back, click", "p3.png", kNoPng, false,
         "Up Down", false, "auto-1.jpg", 1, 4},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        ORVANTA_START_SESSION(s);
        s.SetUpReturningUser();
        s.SetProfileValue(QStringLiteral("FileTypeSupport"), road.fileTypes);
        Labels labels;
        // Four pictures the list keeps, and the one started on.
        QStringList names = Numbered(QStringLiteral("auto-"), 4);
        if (road.fileTypes == kNoPng)
            names << QString::fromLatin1(road.start);
        else
            names = Numbered(QStringLiteral("auto-"), 5);
        const Album album = MakeAlbum(s, labels, names);
        const QString start = album.folder + u'/' + QString::fromLatin1(road.start);
        s.Start({start});
        ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
        s.Shot(QStringLiteral("started"));

        if (road.removeFirst) {
            ASSERT_TRUE(QFile::remove(start));
        }
        MainDialogThenClick(s, [&] {
            for (const QString& key : QString::fromLatin1(road.walk).split(u' '))
                StepInTree(s, key);
            if (!road.removeFirst && road.fileTypes != kNoPng) {
                ASSERT_TRUE(QFile::remove(start));
            }
        });
        const QString shown =
            (road.endsInOther ? album.other : album.folder) + u'/' + road.nowCurrent;
        EXPECT_SHOWS(s, labels, shown, road.index, road.count);
        s.Shot(QStringLiteral("back"));

        const auto before = FileHashes(album.folder);
        const auto otherBefore = FileHashes(album.other);
        ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Delete")));
        EXPECT_TRUE(OrvantaSession::WaitFor([&] { return !QFileInfo::exists(shown); }))
            << "the picture on screen was not deleted";
        OnlyThoseWent(before, album.folder,
                      road.endsInOther ? QStringList() : QStringList{road.nowCurrent});
        OnlyThoseWent(otherBefore, album.other,
                      road.endsInOther ? QStringList{road.nowCurrent} : QStringList());
    }
}

// The shown file goes while the main dialog is on a folder without pictures:
// a click on the viewer, or Escape, tells that the folder holds nothing to
// show and closes the viewer at once, leaving the main dialog, rather than
// keeping the gone picture on screen over an empty list. Browsing the
// pictures' folder again, Space and Next act on its own list.
TEST(EndToEndShownIdentity, AGonePictureOverAFolderWithoutPicturesIsToldAtTheReturn)
{
    const QString nothing = QStringLiteral(
        "消息框：请注意！：您所选择的文件夹中没有发现可以显示的图形格式文件或字体文件！");
    for (const char* back : {"click", "Escape"}) {
        SCOPED_TRACE(back);
        ORVANTA_START_SESSION(s);
        s.SetUpReturningUser();
        Labels labels;
        const Album album = MakeAlbum(s, labels, Numbered(QStringLiteral("auto-"), 4));
        // The history tree's folder above the pictures' folder holds none.
        for (const QString& name : QDir(album.other).entryList(QDir::Files))
            ASSERT_TRUE(QFile::remove(album.other + u'/' + name));
        const QString start = album.folder + QStringLiteral("/auto-3.jpg");
        s.Start({start});
        ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));

        ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Return")));
        ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty()) << "Enter showed no main dialog";
        StepInTree(s, QStringLiteral("Up"));
        ASSERT_TRUE(QFile::remove(start));
        const auto before = FileHashes(album.folder);
        const int from = int(s.Trace().size());
        if (QLatin1String(back) == QLatin1String("click")) {
            ASSERT_TRUE(s.Click(kViewer, 12, 200));
        } else {
            ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
        }
        ASSERT_TRUE(OrvantaSession::WaitFor([&] {
            const QStringList lines = s.Trace().mid(from);
            return std::any_of(lines.begin(), lines.end(),
                               [&](const QString& line) { return line.startsWith(nothing); });
        })) << "the return told nothing: "
            << s.Trace().mid(from).join(u'|').toStdString();
        s.Shot(QStringLiteral("told"));
        ASSERT_TRUE(s.Key(QStringLiteral("Orvanta"), QStringLiteral("Return")));
        EXPECT_TRUE(s.WaitUntilGone(kViewer)) << "the viewer stayed over the empty folder";
        ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty()) << "the main dialog did not stay";

        // Down to the pictures' folder, Enter browses it from its first picture.
        StepInTree(s, QStringLiteral("Down"));
        ASSERT_TRUE(s.Key(kMain, QStringLiteral("Return")));
        ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty()) << "Enter showed no viewer";
        EXPECT_SHOWS(s, labels, album.folder + QStringLiteral("/auto-1.jpg"), 1, 3);
        ASSERT_TRUE(s.Key(kViewer, QStringLiteral("space Next")));
        EXPECT_SHOWS(s, labels, album.folder + QStringLiteral("/auto-2.jpg"), 2, 3);
        OnlyThoseWent(before, album.folder, {});
        EXPECT_TRUE(QDir(album.other).entryList(QDir::Files).isEmpty());
    }
}

// a.jpg and A.jpg are two pictures, each reachable and each acted on alone;
// A.xmp and A.cr2 belong to A.jpg only.
TEST(EndToEndShownIdentity, NamesThatDifferInCaseAreTwoPictures)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    s.SetProfileValue(QStringLiteral("FileTypeSupport"), kNoRaw);
    Labels labels;
    const Album album = MakeAlbum(
        s, labels, {QStringLiteral("a.jpg"), QStringLiteral("A.jpg"), QStringLiteral("b.jpg")});
    const auto at = [&](const char* name) -> QString {
        return album.folder + u'/' + QLatin1String(name);
    };
    ASSERT_TRUE(WriteFile(at("A.xmp"), "<x:xmpmeta>A</x:xmpmeta>"));
    ASSERT_TRUE(WriteFile(at("A.cr2"), "the raw file of A"));
    const QString target = s.HomeFile(QStringLiteral("kept"));
    QDir().mkpath(target);
    s.SetProfileValue(QStringLiteral("CopyPhotoDir"), target);
    s.Start({at("a.jpg")});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));

    // Side by side in the list's order, each is a step of its own.
    EXPECT_SHOWS(s, labels, at("a.jpg"), 1, 3);
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Next")));
    EXPECT_SHOWS(s, labels, at("A.jpg"), 2, 3);
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Next")));
    EXPECT_SHOWS(s, labels, at("b.jpg"), 3, 3);
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Prior")));
    EXPECT_SHOWS(s, labels, at("A.jpg"), 2, 3);
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Prior")));
    EXPECT_SHOWS(s, labels, at("a.jpg"), 1, 3);

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Delete")));
    ASSERT_FALSE(s.WaitForWindow(kDeleteDialog).isEmpty()) << "Del opened no dialog";
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.Trace().contains(QStringLiteral("当前图片：a.jpg (&C)"));
    })) << s.Trace().join(u'|').toStdString();
    ASSERT_TRUE(s.Key(kDeleteDialog, QStringLiteral("Escape")));
    ASSERT_TRUE(s.WaitUntilGone(kDeleteDialog));

    // Ctrl+M moves a.jpg alone: A's side files are not its own.
    auto before = FileHashes(album.folder);
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+m")));
    ASSERT_FALSE(s.WaitForWindow(kCopyMove).isEmpty()) << "Ctrl+M opened no dialog";
    ASSERT_TRUE(s.Key(kCopyMove, QStringLiteral("ctrl+c Return")));
    EXPECT_TRUE(s.WaitUntilGone(kCopyMove));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return !QFileInfo::exists(at("a.jpg")); }));
    OnlyThoseWent(before, album.folder, {QStringLiteral("a.jpg")});
    EXPECT_EQ(QDir(target).entryList(QDir::Files), QStringList{QStringLiteral("a.jpg")});

    // Shift+Del on A.jpg takes its own side files along, and only them.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Home")));
    EXPECT_SHOWS(s, labels, at("A.jpg"), 1, 2);
    before = FileHashes(album.folder);
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Delete")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return !QFileInfo::exists(at("A.jpg")); }));
    EXPECT_SHOWS(s, labels, at("b.jpg"), 1, 1);
    OnlyThoseWent(before, album.folder,
                  {QStringLiteral("A.jpg"), QStringLiteral("A.xmp"), QStringLiteral("A.cr2")});
}

// Marks belong to their folder: the next folder (Shift+PgDn) starts with
// none, so Shift+Del there removes the shown picture alone. A range start is
// kept by name: a picture added before it moves it, not the range.
TEST(EndToEndShownIdentity, MarksAndRangeStartsBelongToTheirFolder)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    Labels labels;
    const QString photos = s.HomeFile(QStringLiteral("photos"));
    const QString w = photos + QStringLiteral("/w");
    const QString x = photos + QStringLiteral("/x");
    for (const QString& folder : {w, x}) {
        QDir().mkpath(folder);
        for (const QString& name : Numbered(QStringLiteral("auto-"), 4))
            ASSERT_TRUE(labels.Write(folder + u'/' + name));
    }
    s.Start({w + QStringLiteral("/auto-2.jpg")});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("space Next space")));
    EXPECT_SHOWS(s, labels, w + QStringLiteral("/auto-3.jpg"), 3, 4);
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Next")));
    // The viewer says which folder it went to.
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.Trace().contains(x); }))
        << s.Trace().join(u'|').toStdString();
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Home Next")));
    EXPECT_SHOWS(s, labels, x + QStringLiteral("/auto-2.jpg"), 2, 4);
    const auto wBefore = FileHashes(w);
    const auto xBefore = FileHashes(x);
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Delete")));
    EXPECT_TRUE(OrvantaSession::WaitFor(
        [&] { return !QFileInfo::exists(x + QStringLiteral("/auto-2.jpg")); }));
    EXPECT_SHOWS(s, labels, x + QStringLiteral("/auto-3.jpg"), 2, 3);
    OnlyThoseWent(xBefore, x, {QStringLiteral("auto-2.jpg")});
    OnlyThoseWent(wBefore, w, {});

    // The range starts at auto-3; another program adds auto-0 before it,
    // F5 reads the folder again; the range ends at the last picture.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+comma")));
    ASSERT_TRUE(labels.Write(x + QStringLiteral("/auto-0.jpg")));
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("F5")));
    EXPECT_SHOWS(s, labels, x + QStringLiteral("/auto-3.jpg"), 3, 4);
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("End ctrl+shift+comma")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.Trace().contains(QStringLiteral("已选择2张图片"));
    })) << s.Trace().join(u'|').toStdString();
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+Home")));
    EXPECT_SHOWS(s, labels, x + QStringLiteral("/auto-3.jpg"), 3, 4);
}

// A second start names another picture while the delete dialog is open over
// the shown one: the dialog deletes the picture it named, and the viewer
// shows the handed-over picture only after it.
TEST(EndToEndShownIdentity, AHandOffWaitsForTheOpenDialog)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    Labels labels;
    const Album album = MakeAlbum(s, labels, Numbered(QStringLiteral("auto-"), 5));
    const QString shown = album.folder + QStringLiteral("/auto-3.jpg");
    const QString handed = album.other + QStringLiteral("/elsewhere.jpg");
    s.Start({shown});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    const auto before = FileHashes(album.folder);
    const auto otherBefore = FileHashes(album.other);

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Delete")));
    ASSERT_FALSE(s.WaitForWindow(kDeleteDialog).isEmpty()) << "Del opened no dialog";
    EXPECT_TRUE(OrvantaSession::WaitFor(
        [&] { return s.Trace().contains(QStringLiteral("当前图片：auto-3.jpg (&C)")); }));
    QProcess& second = s.Start({handed});
    EXPECT_EQ(OrvantaSession::WaitForExit(second), 0);
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.Trace().contains(QStringLiteral("WM_MAIN_SHOW ") + handed);
    })) << s.Trace().join(u'|').toStdString();
    ASSERT_FALSE(s.VisibleWindow(kDeleteDialog).isEmpty()) << "the hand-off closed the dialog";
    ASSERT_TRUE(s.Key(kDeleteDialog, QStringLiteral("ctrl+f Return")));
    EXPECT_TRUE(s.WaitUntilGone(kDeleteDialog));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return !QFileInfo::exists(shown); }));
    EXPECT_SHOWS(s, labels, handed, 1, 2);
    OnlyThoseWent(before, album.folder, {QStringLiteral("auto-3.jpg")});
    OnlyThoseWent(otherBefore, album.other, {});
}

// All pictures dated alike; another program moves auto-3 over auto-2 while
// auto-1 is shown (the pre-loader has auto-2 ready): the next picture shows
// the file now at that name.
TEST(EndToEndShownIdentity, AFileReplacedUnderTheSameTimeIsDecodedAgain)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    Labels labels;
    const Album album = MakeAlbum(s, labels, Numbered(QStringLiteral("auto-"), 3));
    const auto at = [&](int i) -> QString {
        return album.folder + QStringLiteral("/auto-%1.jpg").arg(i);
    };
    const QDateTime time = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (int i = 1; i <= 3; ++i) {
        QFile file(at(i));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    }
    s.Start({at(1)});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    EXPECT_SHOWS(s, labels, at(1), 1, 3);
    // Once there and back, so that the pictures around are decoded ahead.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Next")));
    EXPECT_SHOWS(s, labels, at(2), 2, 3);
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Prior")));
    EXPECT_SHOWS(s, labels, at(1), 1, 3);

    const QString moved = labels.Size(at(3));
    ASSERT_TRUE(QFile::remove(at(2)));
    ASSERT_TRUE(QFile::rename(at(3), at(2)));
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Next")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        const QString band = s.LastBand();
        return band.startsWith(QStringLiteral("[2/2 ")) && band.contains(moved);
    })) << "the old pixels of auto-2 are shown: "
        << s.LastBand().toStdString();
}

// Shift+Del over two marked pictures moves the list to the nearest unmarked
// one before its dialog deletes them after a moment; Escape cancels it, or
// comes after the deletion. Either way the files went as the dialog's end
// says, the viewer shows a picture the band agrees on, and the next Shift+Del
// acts on that picture (and the marks it belongs to), never on the one the
// list had moved to.
TEST(EndToEndShownIdentity, ACancelledDeletionLeavesTheListOnTheShownPicture)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    Labels labels;
    const Album album = MakeAlbum(s, labels, Numbered(QStringLiteral("auto-"), 5));
    const auto at = [&](int i) -> QString {
        return album.folder + QStringLiteral("/auto-%1.jpg").arg(i);
    };
    const auto name = [](int i) { return QStringLiteral("auto-%1.jpg").arg(i); };
    s.Start({at(3)});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("space Next space Prior")));
    EXPECT_SHOWS(s, labels, at(3), 3, 5);
    const auto before = FileHashes(album.folder);

    int from = int(s.Trace().size());
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Delete")));
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return AskedToDeleteTwo(s, from); }))
        << s.Trace().mid(from).join(u'|').toStdString();
    ASSERT_TRUE(s.Key(QStringLiteral("Orvanta"), QStringLiteral("Return")));
    ASSERT_FALSE(s.WaitForWindow(kDeleteDialog).isEmpty()) << "the deletion showed no dialog";
    // Typed once the dialog has the keys, with the fence key behind it; a
    // dialog that ended first takes no Escape at all. One that ends between
    // the two leaves the Escape to the window the keys go to next: the
    // viewer, which it closes, as it would a user's.
    const qsizetype fencesBefore = program_windows::FencesHandled(s);
    const bool typed = !s.VisibleWindow(kDeleteDialog).isEmpty() &&
                       s.Key(kDeleteDialog, QStringLiteral("Escape Pause"));
    if (!typed) {
        EXPECT_TRUE(s.VisibleWindow(kDeleteDialog).isEmpty()) << "Escape missed the open dialog";
    }
    ASSERT_TRUE(s.WaitUntilGone(kDeleteDialog));

    // The dialog ends only by deleting or by a cancel: gone, it has done
    // either. Deleted: both marked pictures went and the nearest unmarked
    // one is shown; cancelled: nothing went and auto-3 is still shown.
    const bool deleted = !QFileInfo::exists(at(3));
    // An Escape typed after the dialog's own end went to the viewer, which
    // it closed, or to no window at all. Once the program came to the fence,
    // it came to the Escape before it; but a fence typed behind an Escape
    // that closed a window goes to the window that has the keys next, or to
    // none, so its wait only gives the Escape time to take effect, and a
    // cancel needs none.
    if (deleted && typed)
        OrvantaSession::WaitFor([&] { return program_windows::FencesHandled(s) > fencesBefore; });
    s.Shot(QStringLiteral("after-escape"));
    SCOPED_TRACE(deleted ? "Escape came after the deletion" : "Escape cancelled the deletion");
    if (deleted) {
        OnlyThoseWent(before, album.folder, {name(3), name(4)});
        EXPECT_SHOWS(s, labels, at(5), 3, 3);
        // The Escape that closed the viewer: the main dialog's Enter opens it
        // again, on the list's picture, which must be the one it showed.
        if (s.VisibleWindow(kViewer).isEmpty()) {
            EXPECT_TRUE(typed) << "the viewer closed without an Escape typed";
            const qsizetype reopened = s.Trace().size();
            ASSERT_TRUE(s.Key(kMain, QStringLiteral("Return")));
            EXPECT_TRUE(OrvantaSession::WaitFor([&] {
                return s.Trace().mid(reopened).contains(QStringLiteral("viewer ") + at(5));
            })) << "Enter in the main dialog did not show auto-5: "
                << s.Trace().mid(reopened).join(u'|').toStdString();
            EXPECT_SHOWS(s, labels, at(5), 3, 3);
        }
    } else {
        EXPECT_TRUE(typed) << "the dialog ended without deleting, yet no Escape was typed";
        OnlyThoseWent(before, album.folder, {});
        EXPECT_SHOWS(s, labels, at(3), 3, 5);
    }

    const auto between = FileHashes(album.folder);
    from = int(s.Trace().size());
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Delete")));
    if (deleted) {
        EXPECT_TRUE(OrvantaSession::WaitFor([&] { return !QFileInfo::exists(at(5)); }))
            << "the picture on screen was not deleted";
        OnlyThoseWent(between, album.folder, {name(5)});
        EXPECT_SHOWS(s, labels, at(2), 2, 2);
        return;
    }
    // The shown picture is still marked: the question comes again, and
    // this time the marked pictures go.
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return AskedToDeleteTwo(s, from); }))
        << "Shift+Del on the marked picture on screen did not ask: "
        << s.Trace().mid(from).join(u'|').toStdString();
    ASSERT_TRUE(s.Key(QStringLiteral("Orvanta"), QStringLiteral("Return")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return !QFileInfo::exists(at(3)) && !QFileInfo::exists(at(4));
    })) << "the marked pictures were not deleted";
    EXPECT_TRUE(s.WaitUntilGone(kDeleteDialog));
    OnlyThoseWent(between, album.folder, {name(3), name(4)});
    EXPECT_SHOWS(s, labels, at(5), 3, 3);
}

// F2's text replace renames the shown picture: the viewer stays on it under
// its new name, also where the name was taken and the file became "y-1",
// never on the picture that took its place in the list.
TEST(EndToEndShownIdentity, AReplacedTextKeepsTheViewerOnTheRenamedPicture)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    s.SetProfileValue(QStringLiteral("EditFormat"), 0);
    Labels labels;
    const Album album = MakeAlbum(s, labels,
                                  {QStringLiteral("m2.jpg"), QStringLiteral("m3.jpg"),
                                   QStringLiteral("x.jpg"), QStringLiteral("y.jpg")});
    const auto at = [&](const QString& name) -> QString { return album.folder + u'/' + name; };
    s.Start({at(QStringLiteral("m2.jpg"))});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));

    struct Replace
    {
        const char* go; // keys to the picture renamed
        int fromIndex;
        const char* wrong;
        const char* replacement;
        const char* from;
        const char* to;
        int index;
    };
    // m3 m9 x y, then m3 m9 y y-1.
    const Replace replaces[] = {{"", 1, "m2", "m9", "m2.jpg", "m9.jpg", 2},
                                {"Next", 3, "x", "y", "x.jpg", "y-1.jpg", 4}};
    for (const Replace& replace : replaces) {
        SCOPED_TRACE(replace.from);
        const QString from = at(QString::fromLatin1(replace.from));
        const QString to = at(QString::fromLatin1(replace.to));
        if (*replace.go) {
            ASSERT_TRUE(s.Key(kViewer, QString::fromLatin1(replace.go)));
        }
        EXPECT_SHOWS(s, labels, from, replace.fromIndex, 4);
        const auto before = FileHashes(album.folder);
        ReplaceText(s, replace.wrong, replace.replacement);
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(QFileInfo::exists(to));
        EXPECT_FALSE(QFileInfo::exists(from));
        labels.Rename(from, to);
        auto expected = before;
        expected[QString::fromLatin1(replace.to)] = expected[QString::fromLatin1(replace.from)];
        OnlyThoseWent(expected, album.folder, {QString::fromLatin1(replace.from)});
        EXPECT_SHOWS(s, labels, to, replace.index, 4);
        s.Shot(QStringLiteral("renamed"));
    }
}

// a.jpg beside A.jpg and A's side files: Shift+Del, F2's text replace and a
// resize written over on a.jpg act on a.jpg alone, and the viewer then shows
// what the band counts.
TEST(EndToEndShownIdentity, ACommandOnAPictureLeavesItsTwinInAnotherCaseAlone)
{
    enum class Command
    {
        Delete,
        ReplaceText,
        ResizeOver,
    };
    struct Road
    {
        const char* name;
        Command command;
        const char* gone;  // a.jpg's new name, or none
        const char* shown; // what the viewer then shows
        int index;
        int count;
    };
    const Road roads[] = {{"Shift+Del", Command::Delete, nullptr, "A.jpg", 1, 2},
                          {"F2, a → d", Command::ReplaceText, "d.jpg", "d.jpg", 3, 3},
                          {"Ctrl+R written over", Command::ResizeOver, nullptr, "a.jpg", 1, 3}};
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        ORVANTA_START_SESSION(s);
        s.SetUpReturningUser();
        s.SetProfileValue(QStringLiteral("FileTypeSupport"), kNoRaw);
        s.SetProfileValue(QStringLiteral("EditFormat"), 0);
        s.SetProfileValue(QStringLiteral("ResizeX"), 48);
        Labels labels;
        const Album album = MakeAlbum(
            s, labels, {QStringLiteral("a.jpg"), QStringLiteral("A.jpg"), QStringLiteral("b.jpg")});
        const auto at = [&](const QString& name) -> QString { return album.folder + u'/' + name; };
        ASSERT_TRUE(WriteFile(at(QStringLiteral("A.xmp")), "<x:xmpmeta>A</x:xmpmeta>"));
        ASSERT_TRUE(WriteFile(at(QStringLiteral("A.cr2")), "the raw file of A"));
        s.Start({at(QStringLiteral("a.jpg"))});
        ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
        EXPECT_SHOWS(s, labels, at(QStringLiteral("a.jpg")), 1, 3);
        auto expected = FileHashes(album.folder);
        const QString a = at(QStringLiteral("a.jpg"));
        if (road.command == Command::ResizeOver) {
            ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+r")));
            ASSERT_FALSE(s.WaitForWindow(kResize).isEmpty()) << "Ctrl+R opened no dialog";
            // The shown picture, written over.
            ASSERT_TRUE(s.Key(kResize, QStringLiteral("ctrl+c ctrl+o Return")));
            EXPECT_TRUE(s.WaitUntilGone(kResize));
            ASSERT_TRUE(OrvantaSession::WaitFor([&] {
                return OrvantaSession::StoredSize(a).width() == 48;
            })) << "a.jpg was not resized";
            expected[QStringLiteral("a.jpg")] = testing_support::FileHash(a);
            OnlyThoseWent(expected, album.folder, {});
            EXPECT_TRUE(OrvantaSession::WaitFor([&] {
                return s.LastBand().startsWith(QStringLiteral("[1/3 ")) &&
                       s.LastBand().contains(QStringLiteral(":48×"));
            })) << s.LastBand().toStdString();
            continue;
        }
        if (road.command == Command::ReplaceText) {
            ReplaceText(s, "a", "d");
            if (HasFatalFailure())
                return;
            labels.Rename(at(QStringLiteral("a.jpg")), at(QString::fromLatin1(road.gone)));
            expected[QString::fromLatin1(road.gone)] = expected[QStringLiteral("a.jpg")];
        } else {
            ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Delete")));
        }
        EXPECT_TRUE(OrvantaSession::WaitFor(
            [&] { return !QFileInfo::exists(at(QStringLiteral("a.jpg"))); }));
        OnlyThoseWent(expected, album.folder, {QStringLiteral("a.jpg")});
        EXPECT_SHOWS(s, labels, at(QString::fromLatin1(road.shown)), road.index, road.count);
    }
}
