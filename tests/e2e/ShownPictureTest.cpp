// The picture the viewer shows is the one its commands act on, also after
// the main dialog read that picture's folder again: the roads a user takes
// from the viewer into the main dialog's trees and back, then every command
// of the viewer that changes or removes a file, checked on the files.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "e2e/ShotChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QFileInfo>

#include <functional>
#include <map>
#include <span>

namespace {

using program_windows::kMain;
using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;
using testing_support::FileHashes;
using testing_support::ReadFile;
using testing_support::WriteFile;

const QString kDeleteDialog = QStringLiteral("Orvanta 图片删除");
const QString kRename = QStringLiteral("Orvanta 重命名");
const QString kCopyMove = QStringLiteral("Orvanta 文件操作");
const QString kChooser = QStringLiteral("Orvanta 打开图片");

// A JPEG of noise, distinct for each seed, at quality 100 (its own
// compression makes it smaller), whose orientation tag asks for a quarter
// turn; 64 x 48, whole JPEG blocks, so that a turn keeps its data.
QByteArray TurnedNoise(quint32 seed)
{
    QByteArray tiff;
    QDataStream out(&tiff, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("II", 2);
    // One directory of one entry: Orientation (SHORT) = 6.
    out << quint16(42) << quint32(8) << quint16(1);
    out << quint16(0x0112) << quint16(3) << quint32(1) << quint16(6) << quint16(0) << quint32(0);
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xFF));
    QByteArray jpeg = testing_support::NoisyJpeg(64, 48, seed, 100);
    // Right after the start-of-image marker.
    jpeg.insert(2, segment + body);
    return jpeg;
}

// A picture and its XMP side file, each with bytes of its own.
bool WritePicture(const QString& folder, const QString& title, quint32 seed)
{
    return WriteFile(folder + u'/' + title + QStringLiteral(".jpg"), TurnedNoise(seed)) &&
           WriteFile(folder + u'/' + title + QStringLiteral(".xmp"),
                     "<x:xmpmeta>" + QByteArray::number(seed) + "</x:xmpmeta>");
}

// The pictures' folder and a second one beside it, both in the history tree
// (the first above the second), which the main dialog shows.
struct Album
{
    QString folder;
    QString other;
};

Album MakeAlbum(OrvantaSession& s, const QString& prefix, int count)
{
    const QString photos = s.HomeFile(QStringLiteral("photos"));
    Album album{photos + QStringLiteral("/auto"), photos + QStringLiteral("/other")};
    QDir().mkpath(album.folder);
    QDir().mkpath(album.other);
    for (int i = 1; i <= count; ++i)
        EXPECT_TRUE(WritePicture(album.folder, prefix + QString::number(i), quint32(i)));
    EXPECT_TRUE(WritePicture(album.other, QStringLiteral("elsewhere"), 99));
    s.SetProfileValue(QStringLiteral("HistroyTree0"), album.folder);
    s.SetProfileValue(QStringLiteral("HistroyTree1"), album.other);
    s.SetProfileValue(QStringLiteral("ShowTree"), 0);
    return album;
}

int PictureCount(const QString& folder)
{
    return int(QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files).size());
}

// The band tells that place in the list (its text starts "[5/5 ").
bool BandAt(const OrvantaSession& s, int index, int count)
{
    const QString place = QStringLiteral("[%1/%2 ").arg(index).arg(count);
    return OrvantaSession::WaitFor([&] { return s.LastBand().startsWith(place); });
}

// The viewer shows the last picture of its folder, the list read afresh.
void ShowTheLast(const OrvantaSession& s, const QString& folder)
{
    const int count = PictureCount(folder);
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("F5 End")));
    ASSERT_TRUE(BandAt(s, count, count)) << s.LastBand().toStdString();
}

// Enter shows the main dialog over the viewer; the walk reads the viewer's
// folder again there; Escape goes back to the viewer.
void ReadItsFolderAgain(const OrvantaSession& s, const std::function<void()>& walk)
{
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Return")));
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty()) << "Enter showed no main dialog";
    walk();
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    ASSERT_TRUE(s.WaitUntilGone(kMain)) << "Escape did not go back to the viewer";
}

// In the history tree, down to the other folder and up again.
void HistoryTreeDownAndUp(const OrvantaSession& s)
{
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Down Up")));
}

// Every file of the folder but the shown picture's own (the picture and its
// side file) is as it was.
void OthersUntouched(const std::map<QString, QByteArray>& before,
                     const std::map<QString, QByteArray>& after, const QString& title)
{
    for (const auto& [name, hash] : before) {
        if (QFileInfo(name).completeBaseName() == title)
            continue;
        const auto found = after.find(name);
        EXPECT_TRUE(found != after.end()) << name.toStdString() << " is gone";
        if (found != after.end()) {
            EXPECT_EQ(found->second, hash) << name.toStdString() << " was changed";
        }
    }
    QStringList added;
    for (const auto& [name, hash] : after) {
        if (!before.count(name))
            added << name;
    }
    EXPECT_LE(after.size(), before.size()) << added.join(u' ').toStdString() << " new";
}

} // namespace

// The steps of the report: End, Enter, the folder read again in the main
// dialog by each of the three roads, Escape. The band still tells the shown
// picture's place, Del names it, and Shift+Del deletes it and nothing else.
TEST(EndToEndShownPicture, ReadingItsFolderAgainKeepsTheShownPictureCurrent)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const Album album = MakeAlbum(s, QStringLiteral("auto-"), 5);
    QProcess& program = s.Start({album.folder + QStringLiteral("/auto-1.jpg")});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));

    struct Road
    {
        const char* name;
        std::function<void()> walk;
    };
    const Road roads[] = {
        {"the history tree, down and up", [&] { HistoryTreeDownAndUp(s); }},
        // Up to the parent, which holds no pictures, and down again.
        {"the folder tree, up and down",
         [&] { ASSERT_TRUE(s.Key(kMain, QStringLiteral("ctrl+h Up Down"))); }},
        {"a click on the other folder in the history tree, then on this one",
         [&] {
             ASSERT_TRUE(s.Key(kMain, QStringLiteral("ctrl+h")));
             const QRect dialog = s.WindowGeometry(kMain);
             const QRect tree(dialog.topLeft(), QSize(dialog.width() / 2, dialog.height()));
             QRect shown;
             EXPECT_TRUE(s.ShotShows(QStringLiteral("history-tree"), [&](const QImage& shot) {
                 shown = shot_checks::HighlightedRow(shot, tree);
                 return !shown.isEmpty();
             }));
             ASSERT_FALSE(shown.isEmpty()) << "no folder highlighted in the history tree";
             const QPoint at = shown.center() - dialog.topLeft();
             // The other folder is the row below.
             ASSERT_TRUE(s.Click(kMain, at.x(), at.y() + shown.height()));
             QRect row;
             EXPECT_TRUE(s.ShotShows(QStringLiteral("other-clicked"), [&](const QImage& shot) {
                 row = shot_checks::HighlightedRow(shot, tree);
                 return !row.isEmpty() && row.top() > shown.top();
             }));
             ASSERT_GT(row.top(), shown.top()) << "the click did not reach the other folder";
             ASSERT_TRUE(s.Click(kMain, at.x(), at.y()));
             EXPECT_TRUE(s.ShotShows(QStringLiteral("back-clicked"), [&](const QImage& shot) {
                 row = shot_checks::HighlightedRow(shot, tree);
                 return row == shown;
             }));
             ASSERT_EQ(row, shown) << "the click did not go back to the folder";
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        ShowTheLast(s, album.folder);
        const int count = PictureCount(album.folder);
        const QString title = QStringLiteral("auto-%1").arg(count);
        ReadItsFolderAgain(s, road.walk);
        s.Shot(QStringLiteral("back-in-the-viewer"));
        ASSERT_TRUE(BandAt(s, count, count)) << s.LastBand().toStdString();

        // Del names the shown picture; Escape leaves the dialog.
        ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Delete")));
        ASSERT_FALSE(s.WaitForWindow(kDeleteDialog).isEmpty()) << "Del opened no dialog";
        const QString named = QStringLiteral("当前图片：%1.jpg (&C)").arg(title);
        EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.Trace().contains(named); }))
            << s.Trace().join(u'|').toStdString();
        ASSERT_TRUE(s.Key(kDeleteDialog, QStringLiteral("Escape")));
        ASSERT_TRUE(s.WaitUntilGone(kDeleteDialog));

        // Shift+Del deletes the shown picture and nothing else.
        const auto before = FileHashes(album.folder);
        ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Delete")));
        EXPECT_TRUE(OrvantaSession::WaitFor([&] {
            return !QFileInfo::exists(album.folder + u'/' + title + ".jpg");
        })) << "the shown picture is still there";
        OthersUntouched(before, FileHashes(album.folder), title);
        EXPECT_TRUE(BandAt(s, count - 1, count - 1)) << s.LastBand().toStdString();
    }
    LeaveViewerAndQuit(s, program);
}

// Every command that changes or removes a file, given after the main dialog
// read the shown picture's folder again: each acts on the shown picture and
// on no other. A new picture, last in the folder, is shown for each.
namespace {

enum class Effect
{
    Removed,         // the picture is gone from the folder
    Moved,           // the picture is in the target folder, not in its own
    Renamed,         // the picture's bytes are there under another name
    SideFileRemoved, // the picture stays, its XMP side file is gone
    Changed,         // the picture's bytes changed in place
    Replaced,        // the picture holds the chosen file's bytes
};

struct Paths
{
    QString folder; // the pictures
    QString target; // where Ctrl+M moves to
    QString chosen; // the file Ctrl+W replaces with
};

struct CommandRow
{
    const char* keys;
    Effect effect;
    // Drives the dialog the command opens, as a user does; the title of the
    // shown picture given.
    std::function<void(OrvantaSession&, const QString&)> answer;
};

// The delete dialog names the shown picture; Ctrl+F ticks its file, Enter.
void AnswerDelete(OrvantaSession& s, const QString& title)
{
    ASSERT_FALSE(s.WaitForWindow(kDeleteDialog).isEmpty()) << "Del opened no dialog";
    const QString named = QStringLiteral("当前图片：%1.jpg (&C)").arg(title);
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.Trace().contains(named); }))
        << s.Trace().join(u'|').toStdString();
    ASSERT_TRUE(s.Key(kDeleteDialog, QStringLiteral("ctrl+f Return")));
    EXPECT_TRUE(s.WaitUntilGone(kDeleteDialog));
}

// The rename dialog over the shown picture: a click into its "详细" box,
// which takes the new name when names are not formatted, the shown name with
// an "x" after it typed there, Enter.
void AnswerRename(OrvantaSession& s, const QString& title)
{
    ASSERT_FALSE(s.WaitForWindow(kRename).isEmpty()) << "F2 opened no dialog";
    const QString named = QStringLiteral("当前图片：%1.jpg (&C)").arg(title);
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.Trace().contains(named); }))
        << s.Trace().join(u'|').toStdString();
    ASSERT_TRUE(s.Click(kRename, 300, 123));
    QStringList keys;
    for (const QChar c : QString(title + u'x'))
        keys << (c == u'-' ? QStringLiteral("minus") : QString(c));
    ASSERT_TRUE(s.Key(kRename, keys.join(u' ') + QStringLiteral(" Return")));
    EXPECT_TRUE(s.WaitUntilGone(kRename));
}

// The copy-and-move dialog: the current picture (Ctrl+C), moved (the first
// choice of a run) into the last target folder, Enter.
void AnswerMove(OrvantaSession& s, const QString& title)
{
    ASSERT_FALSE(s.WaitForWindow(kCopyMove).isEmpty()) << "Ctrl+M opened no dialog";
    const QString named = QStringLiteral("当前图片：%1.jpg (&C)").arg(title);
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.Trace().contains(named); }))
        << s.Trace().join(u'|').toStdString();
    ASSERT_TRUE(s.Key(kCopyMove, QStringLiteral("ctrl+c Return")));
    EXPECT_TRUE(s.WaitUntilGone(kCopyMove));
}

// The file chooser starts in the folder of the file to take: its name, Enter.
void AnswerChooser(OrvantaSession& s, const QString&)
{
    ASSERT_FALSE(s.WaitForWindow(kChooser).isEmpty()) << "Ctrl+W opened no chooser";
    ASSERT_TRUE(s.Key(kChooser, QStringLiteral("c h o s e n period j p g Return")));
    EXPECT_TRUE(s.WaitUntilGone(kChooser));
}

const CommandRow kCommandRows[] = {
    {"Delete", Effect::Removed, AnswerDelete},
    {"shift+Delete", Effect::Removed, {}},
    {"ctrl+Delete", Effect::SideFileRemoved, {}},
    {"alt+Delete", Effect::SideFileRemoved, {}},
    {"F2", Effect::Renamed, AnswerRename},
    {"ctrl+m", Effect::Moved, AnswerMove},
    {"ctrl+w", Effect::Replaced, AnswerChooser},
    {"shift+Right", Effect::Changed, {}},
    {"shift+Down", Effect::Changed, {}},
    {"alt+space", Effect::Changed, {}},
    // The filters.
    {"alt+c", Effect::Changed, {}},
    {"ctrl+alt+c", Effect::Changed, {}},
    {"alt+l", Effect::Changed, {}},
    {"ctrl+alt+l", Effect::Changed, {}},
    {"alt+s", Effect::Changed, {}},
    {"ctrl+alt+s", Effect::Changed, {}},
    {"shift+ctrl+e", Effect::Changed, {}},
    {"shift+ctrl+l", Effect::Changed, {}},
    {"shift+ctrl+b", Effect::Changed, {}},
    {"shift+ctrl+n", Effect::Changed, {}},
    {"shift+alt+s", Effect::Changed, {}},
    {"shift+alt+h", Effect::Changed, {}},
    {"shift+alt+b", Effect::Changed, {}},
    {"shift+alt+m", Effect::Changed, {}},
    {"shift+alt+i", Effect::Changed, {}},
    {"shift+alt+e", Effect::Changed, {}},
    {"shift+alt+d", Effect::Changed, {}},
    {"shift+alt+a", Effect::Changed, {}},
    {"shift+alt+w", Effect::Changed, {}},
};

// The table runs in parts, each in a session of its own, so that no one run
// of the program grows long on a busy machine.
constexpr int kRowsPerSession = 8;
constexpr int kSessions = (int(std::size(kCommandRows)) + kRowsPerSession - 1) / kRowsPerSession;

// Whether the row's command did its work on the shown picture.
bool DidItsWork(Effect effect, const Paths& paths, const QString& title, const QByteArray& picture)
{
    const QString path = paths.folder + u'/' + title + QStringLiteral(".jpg");
    switch (effect) {
    case Effect::Removed:
        return !QFileInfo::exists(path);
    case Effect::Moved:
        return !QFileInfo::exists(path) &&
               ReadFile(paths.target + u'/' + title + QStringLiteral(".jpg")) == picture;
    case Effect::Renamed:
        return !QFileInfo::exists(path) &&
               ReadFile(paths.folder + u'/' + title + QStringLiteral("x.jpg")) == picture;
    case Effect::SideFileRemoved:
        return !QFileInfo::exists(paths.folder + u'/' + title + QStringLiteral(".xmp")) &&
               ReadFile(path) == picture;
    case Effect::Changed: {
        const QByteArray now = ReadFile(path);
        return !now.isEmpty() && now != picture;
    }
    case Effect::Replaced:
        return ReadFile(path) == ReadFile(paths.chosen);
    }
    return false;
}

class EndToEndShownPictureCommands : public testing::TestWithParam<int>
{
};

} // namespace

TEST_P(EndToEndShownPictureCommands, EachActsOnTheShownPictureAfterItsFolderWasReadAgain)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    // The rename dialog takes the name as it stands, not a dated one.
    s.SetProfileValue(QStringLiteral("EditFormat"), 0);
    const Album album = MakeAlbum(s, QStringLiteral("a-"), 3);
    Paths paths{album.folder, s.HomeFile(QStringLiteral("kept")),
                s.HomeFile(QStringLiteral("source/chosen.jpg"))};
    QDir().mkpath(paths.target);
    QDir().mkpath(QFileInfo(paths.chosen).path());
    ASSERT_TRUE(WriteFile(paths.chosen, TurnedNoise(1000)));
    s.SetProfileValue(QStringLiteral("CopyPhotoDir"), paths.target);
    s.SetProfileValue(QStringLiteral("ViewCopyFromDir"), QFileInfo(paths.chosen).path());
    QProcess& program = s.Start({album.folder + QStringLiteral("/a-1.jpg")});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));

    const auto rows =
        std::span(kCommandRows)
            .subspan(GetParam() * kRowsPerSession,
                     std::min<size_t>(kRowsPerSession,
                                      std::size(kCommandRows) - GetParam() * kRowsPerSession));
    int number = 0;
    for (const CommandRow& row : rows) {
        SCOPED_TRACE(row.keys);
        // A new picture, last in the folder, shown.
        const QString title = QStringLiteral("z-%1").arg(++number, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(WritePicture(album.folder, title, quint32(100 + number)));
        ShowTheLast(s, album.folder);
        const int count = PictureCount(album.folder);
        const QByteArray picture = ReadFile(album.folder + u'/' + title + QStringLiteral(".jpg"));
        const auto before = FileHashes(album.folder);

        ReadItsFolderAgain(s, [&] { HistoryTreeDownAndUp(s); });
        ASSERT_TRUE(BandAt(s, count, count)) << s.LastBand().toStdString();

        ASSERT_TRUE(s.Key(kViewer, QString::fromLatin1(row.keys)));
        if (row.answer)
            row.answer(s, title);
        // A write is done when its file holds the new bytes and the old ones,
        // which stay a moment under a name of the write's own, are gone.
        EXPECT_TRUE(OrvantaSession::WaitFor([&] {
            return DidItsWork(row.effect, paths, title, picture) &&
                   FileHashes(album.folder).size() <= before.size();
        })) << "the shown picture was not acted on";
        OthersUntouched(before, FileHashes(album.folder), title);
        const bool gone = row.effect == Effect::Removed || row.effect == Effect::Moved;
        EXPECT_TRUE(BandAt(s, gone ? count - 1 : count, gone ? count - 1 : count))
            << s.LastBand().toStdString();
        s.Shot(QStringLiteral("after-") + QString::fromLatin1(row.keys).replace(u'+', u'-'));
    }
    LeaveViewerAndQuit(s, program);
}

INSTANTIATE_TEST_SUITE_P(Rows, EndToEndShownPictureCommands, testing::Range(0, kSessions));
