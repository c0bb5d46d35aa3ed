// What a dialog or a command remembered acts on the file it meant, after the
// folder changed: the jump dialog, the complex selection by hand and by date
// with the list read again while they are open (another program adds a
// picture before the others and writes the shown one anew); a "PS" copy whose
// extension differs in case beside the picture of that exact name; the shown
// types changed with the refresh put off. Every picture carries its number
// in its colours and its size, which the band tells; the folders' files are
// hashed before and after.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "e2e/WalkPictures.h"
#include "support/ExifJpeg.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <utility>

namespace {

using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;
using testing_support::FileHashes;

const QString kJump = QStringLiteral("Orvanta 转到");
const QString kPick = QStringLiteral("Orvanta 选择");
const QString kSelect = QStringLiteral("Orvanta 复杂选择");
const QString kCopyMove = QStringLiteral("Orvanta 文件操作");
const QString kRename = QStringLiteral("Orvanta 重命名");
const QString kOptions = QStringLiteral("Orvanta 选项  工具");
const QString kMessageBox = QStringLiteral("Orvanta");
const QString kFilterChanged = QStringLiteral("图片过滤的配置发生改变！");
// Said once a deletion has ended, every file of it gone.
const QString kDeleted = QStringLiteral("已删除，正在刷新……");
// The camera RAW box of the settings page, in the options sheet.
const QPoint kRawBox(359, 108);

// The band tells the place and the size of the picture numbered id, and the
// screen shows that picture.
bool Shows(OrvantaSession& s, int index, int count, int id)
{
    const QSize size = walk_pictures::SizeOf(id);
    const QString place = QStringLiteral("[%1/%2 ").arg(index).arg(count);
    const QString pixels = QStringLiteral(":%1×%2").arg(size.width()).arg(size.height());
    return OrvantaSession::WaitFor([&] {
               const QString band = s.LastBand();
               return band.startsWith(place) && band.contains(pixels);
           }) &&
           s.ShotShows(QStringLiteral("shows-%1").arg(id), [&](const QImage& shot) {
               const auto label = walk_pictures::ReadScreenLabel(shot);
               return label && label->id == id;
           });
}

#define EXPECT_SHOWS(s, index, count, id)                                                          \
    EXPECT_TRUE(Shows(s, index, count, id))                                                        \
        << "expected picture " << (id) << " at " << (index) << "/" << (count)                      \
        << ", band: " << (s).LastBand().toStdString()

// A line the program traced since from, whole.
bool Traced(const OrvantaSession& s, int from, const QString& line)
{
    return OrvantaSession::WaitFor([&] { return s.Trace().mid(from).contains(line); });
}

// n1.jpg .. nN.jpg, numbered 1 .. N.
QString MakeNumbered(OrvantaSession& s, int count)
{
    const QString folder = s.HomeFile(QStringLiteral("photos"));
    QDir().mkpath(folder);
    for (int i = 1; i <= count; ++i)
        EXPECT_TRUE(walk_pictures::WriteLabelled(folder + QStringLiteral("/n%1.jpg").arg(i), i));
    return folder;
}

// Another program, while a dialog is open over the viewer, adds n0.jpg
// (numbered added) before the others and writes the shown n3.jpg anew
// (numbered rewritten); the viewer reads the list again and shows the new
// pixels at n3's new place, under the dialog.
void ChangeUnderTheDialog(OrvantaSession& s, const QString& folder, int added, int rewritten,
                          int count)
{
    ASSERT_TRUE(walk_pictures::WriteLabelled(folder + QStringLiteral("/n0.jpg"), added));
    ASSERT_TRUE(walk_pictures::WriteLabelled(folder + QStringLiteral("/n3.jpg"), rewritten));
    const QSize size = walk_pictures::SizeOf(rewritten);
    const QString band = QStringLiteral("[4/%1 ").arg(count + 1);
    const QString pixels = QStringLiteral(":%1×%2").arg(size.width()).arg(size.height());
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return s.LastBand().startsWith(band) && s.LastBand().contains(pixels);
    })) << "the list was not read again under the dialog: "
        << s.LastBand().toStdString();
}

// The program started on n3.jpg of n1.jpg .. n8.jpg, names shown as they
// are: the folder, and the program once it shows n3.
std::pair<QString, QProcess*> StartOnN3(OrvantaSession& s)
{
    s.SetUpReturningUser();
    s.SetProfileValue(QStringLiteral("EditFormat"), 0);
    const QString folder = MakeNumbered(s, 8);
    QProcess& program = s.Start({folder + QStringLiteral("/n3.jpg")});
    if (!program_windows::ViewerShowsAPicture(s))
        return {folder, nullptr};
    EXPECT_SHOWS(s, 3, 8, 3);
    return {folder, &program};
}

// Shift+Del over the shown picture, which is marked with others: once asked,
// the marked ones go, exactly those named, and no other file changes.
void DeleteTheMarked(OrvantaSession& s, const QString& folder, const QStringList& marked)
{
    auto expected = FileHashes(folder);
    const int from = s.Trace().size();
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Delete")));
    ASSERT_FALSE(s.WaitForWindow(kMessageBox).isEmpty()) << "Shift+Del asked nothing";
    ASSERT_TRUE(s.Key(kMessageBox, QStringLiteral("Return")));
    ASSERT_TRUE(Traced(s, from, kDeleted)) << s.Trace().mid(from).join(u'|').toStdString();
    for (const QString& name : marked)
        expected.erase(name);
    EXPECT_EQ(FileHashes(folder), expected);
}

// The dialog's list opens on n3; the keys choose in it, which its status
// line tells; then another program changes the folder under the dialog.
void ChooseThenChangeTheFolder(OrvantaSession& s, int from, const QString& dialog,
                               const QString& keys, const QString& status, const QString& folder)
{
    ASSERT_FALSE(s.WaitForWindow(dialog).isEmpty()) << dialog.toStdString() << " did not open";
    ASSERT_TRUE(Traced(s, from, QStringLiteral("总共8张，无选中图片     n3")));
    ASSERT_TRUE(s.Key(dialog, keys));
    ASSERT_TRUE(Traced(s, from, status)) << s.Trace().mid(from).join(u'|').toStdString();
    ChangeUnderTheDialog(s, folder, 9, 10, 8);
    s.Shot(QStringLiteral("read-again-under-the-dialog"));
}

} // namespace

// Ctrl+G, End, Up: n7 chosen; the list is read again while the dialog is
// open, which moves n7 one place on; Return shows n7, not the picture that
// came to stand at its old place.
TEST(EndToEndRememberedChoices, TheJumpDialogGoesToThePictureChosenAfterARead)
{
    ORVANTA_START_SESSION(s);
    const auto [folder, program] = StartOnN3(s);
    ASSERT_NE(program, nullptr) << "the viewer did not show n3";
    const int from = s.Trace().size();
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+g")));
    ChooseThenChangeTheFolder(s, from, kJump, QStringLiteral("End Up"),
                              QStringLiteral("总共8张，无选中图片     n7"), folder);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(s.Key(kJump, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kJump));
    EXPECT_SHOWS(s, 8, 9, 7);
    LeaveViewerAndQuit(s, *program);
}

// Ctrl+S, by hand (Ctrl+G): n7 and n8 ticked; the list is read again while
// the dialog is open; the marks go to n7 and n8, which Shift+Del then
// deletes, and nothing else.
TEST(EndToEndRememberedChoices, ThePicturesTickedByHandAreMarkedAfterARead)
{
    ORVANTA_START_SESSION(s);
    const auto [folder, program] = StartOnN3(s);
    ASSERT_NE(program, nullptr) << "the viewer did not show n3";
    const int from = s.Trace().size();
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+s")));
    ASSERT_FALSE(s.WaitForWindow(kSelect).isEmpty()) << "Ctrl+S opened no selection dialog";
    ASSERT_TRUE(s.Key(kSelect, QStringLiteral("ctrl+g Return")));
    ChooseThenChangeTheFolder(s, from, kPick, QStringLiteral("End space Up space"),
                              QStringLiteral("总共8张，已选中2张     n7"), folder);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(s.Key(kPick, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kPick));
    EXPECT_TRUE(s.WaitUntilGone(kSelect));
    EXPECT_TRUE(Traced(s, from, QStringLiteral("已选择2张图片")))
        << s.Trace().mid(from).join(u'|').toStdString();

    // Alt+Home: the first marked picture; Shift+Del deletes the marked ones.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+Home")));
    EXPECT_SHOWS(s, 8, 9, 7);
    DeleteTheMarked(s, folder, {QStringLiteral("n7.jpg"), QStringLiteral("n8.jpg")});
    LeaveViewerAndQuit(s, *program);
}

// Ctrl+S, by date (Ctrl+D) on the day of the shown d3: the list is read
// again while the dialog is open (c.jpg, of that day too, added before the
// others; d3 written anew); OK marks the pictures of that day by their own
// dates, c, d3 and d4, which Shift+Del then deletes, and nothing else.
TEST(EndToEndRememberedChoices, TheChoiceByDateMarksThePicturesOfTheDayAfterARead)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.HomeFile(QStringLiteral("dated"));
    QDir().mkpath(folder);
    const auto write = [&](const char* name, const char* taken, QColor colour) {
        return testing_support::WriteExifJpeg(folder + u'/' + QString::fromLatin1(name), taken, {},
                                              {}, colour);
    };
    ASSERT_TRUE(write("d1.jpg", "2008:05:01 10:00:00", QColor(200, 40, 40)));
    ASSERT_TRUE(write("d2.jpg", "2008:05:01 11:00:00", QColor(40, 160, 40)));
    ASSERT_TRUE(write("d3.jpg", "2008:05:02 10:00:00", QColor(40, 40, 200)));
    ASSERT_TRUE(write("d4.jpg", "2008:05:02 11:00:00", QColor(200, 200, 40)));
    QProcess& program = s.Start({folder + QStringLiteral("/d3.jpg")});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[3/4 "); }))
        << s.LastBand().toStdString();

    const int from = s.Trace().size();
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+s")));
    ASSERT_FALSE(s.WaitForWindow(kSelect).isEmpty()) << "Ctrl+S opened no selection dialog";
    ASSERT_TRUE(s.Key(kSelect, QStringLiteral("ctrl+d")));
    ASSERT_TRUE(write("c.jpg", "2008:05:02 09:00:00", QColor(40, 200, 200)));
    ASSERT_TRUE(write("d3.jpg", "2008:05:02 10:30:00", QColor(200, 40, 200)));
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[4/5 "); }))
        << "the list was not read again under the dialog: " << s.LastBand().toStdString();
    s.Shot(QStringLiteral("read-again-under-the-dialog"));
    ASSERT_TRUE(s.Key(kSelect, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kSelect));
    EXPECT_TRUE(Traced(s, from, QStringLiteral("已选择3张图片")))
        << s.Trace().mid(from).join(u'|').toStdString();

    // The shown d3 is marked: Shift+Del deletes the marked ones.
    DeleteTheMarked(s, folder,
                    {QStringLiteral("c.jpg"), QStringLiteral("d3.jpg"), QStringLiteral("d4.jpg")});
    LeaveViewerAndQuit(s, program);
}

// a.jpg (1) beside a.JPG (2), whose original is PS/a.JPG (3), and b.jpg (4),
// whose original is PS/b.JPG (5) as no b.JPG is there. A command on a.jpg
// never takes a.JPG's copy for a.jpg's own: Ctrl+Enter has no original to
// show, Shift+Del puts nothing in a.jpg's place, the external editor with a
// backup makes a.jpg's own copy, F2 and Ctrl+M leave PS/a.JPG where it is.
// b.jpg's copy is its own: Ctrl+Enter shows it.
TEST(EndToEndRememberedChoices, ABackupInAnotherCaseIsThePictureOfItsExactName)
{
    enum class Road
    {
        ShowBackup,
        Delete,
        Editor,
        Rename,
        Move,
    };
    const struct
    {
        const char* name;
        Road road;
    } roads[] = {{"Ctrl+Enter", Road::ShowBackup},
                 {"Shift+Del", Road::Delete},
                 {"Ctrl+Alt+1", Road::Editor},
                 {"F2", Road::Rename},
                 {"Ctrl+M", Road::Move}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        ORVANTA_START_SESSION(s);
        s.SetUpReturningUser();
        s.SetProfileValue(QStringLiteral("EditFormat"), 0);
        const QString folder = s.HomeFile(QStringLiteral("photos"));
        const QString target = s.HomeFile(QStringLiteral("target"));
        QDir().mkpath(folder + QStringLiteral("/PS"));
        QDir().mkpath(target);
        s.SetProfileValue(QStringLiteral("CopyPhotoDir"), target);
        const std::pair<const char*, int> files[] = {
            {"a.jpg", 1}, {"a.JPG", 2}, {"PS/a.JPG", 3}, {"b.jpg", 4}, {"PS/b.JPG", 5}};
        for (const auto& [name, id] : files)
            ASSERT_TRUE(
                walk_pictures::WriteLabelled(folder + u'/' + QString::fromLatin1(name), id));
        // The stand-in editor notes the file it was given.
        const QString editor = s.HomeFile(QStringLiteral("editor"));
        const QString edited = s.HomeFile(QStringLiteral("edited.txt"));
        ASSERT_TRUE(testing_support::WriteFile(editor, "#!/bin/sh\nprintf '%s' \"$1\" > '" +
                                                           QFile::encodeName(edited) + "'\n"));
        ASSERT_TRUE(QFile::setPermissions(editor, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        s.SetProfileValue(QStringLiteral("file1"), editor);
        const QString a = folder + QStringLiteral("/a.jpg");

        QProcess& program = s.Start({a});
        ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
        // a.JPG, a.jpg, b.jpg.
        EXPECT_SHOWS(s, 2, 3, 1);
        auto expected = FileHashes(folder);
        const int from = s.Trace().size();
        switch (road.road) {
        case Road::ShowBackup:
            ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+Return")));
            EXPECT_TRUE(Traced(s, from, QStringLiteral("不存在原始图片！")))
                << s.Trace().mid(from).join(u'|').toStdString();
            EXPECT_SHOWS(s, 2, 3, 1);
            ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Next ctrl+Return")));
            EXPECT_TRUE(s.ShotShows(QStringLiteral("b-original"), [](const QImage& shot) {
                const auto label = walk_pictures::ReadScreenLabel(shot);
                return label && label->id == 5;
            })) << "Ctrl+Enter did not show b.jpg's original";
            ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+Return")));
            EXPECT_SHOWS(s, 3, 3, 4);
            break;
        case Road::Delete:
            ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Delete")));
            EXPECT_TRUE(Traced(s, from, kDeleted)) << s.Trace().mid(from).join(u'|').toStdString();
            expected.erase(QStringLiteral("a.jpg"));
            break;
        case Road::Editor:
            ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+alt+1")));
            EXPECT_TRUE(OrvantaSession::WaitFor([&] {
                return testing_support::ReadFile(edited) == QFile::encodeName(a);
            })) << "the editor was not started on a.jpg: "
                << s.Trace().mid(from).join(u'|').toStdString();
            expected[QStringLiteral("PS/a.jpg")] = expected[QStringLiteral("a.jpg")];
            break;
        case Road::Rename: {
            ASSERT_TRUE(s.Key(kViewer, QStringLiteral("F2")));
            ASSERT_FALSE(s.WaitForWindow(kRename).isEmpty()) << "F2 opened no dialog";
            ASSERT_TRUE(s.Click(kRename, 300, 123));
            ASSERT_TRUE(s.Key(kRename, QStringLiteral("z Return")));
            EXPECT_TRUE(s.WaitUntilGone(kRename));
            EXPECT_TRUE(OrvantaSession::WaitFor([&] {
                return QFileInfo::exists(folder + QStringLiteral("/z.jpg"));
            })) << "a.jpg was not renamed";
            expected[QStringLiteral("z.jpg")] = expected[QStringLiteral("a.jpg")];
            expected.erase(QStringLiteral("a.jpg"));
            break;
        }
        case Road::Move:
            ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+m")));
            ASSERT_FALSE(s.WaitForWindow(kCopyMove).isEmpty()) << "Ctrl+M opened no dialog";
            ASSERT_TRUE(s.Key(kCopyMove, QStringLiteral("ctrl+c Return")));
            EXPECT_TRUE(s.WaitUntilGone(kCopyMove));
            EXPECT_TRUE(OrvantaSession::WaitFor([&] { return !QFileInfo::exists(a); }))
                << "a.jpg was not moved";
            EXPECT_EQ(FileHashes(target),
                      (std::map<QString, QByteArray>{
                          {QStringLiteral("a.jpg"), expected[QStringLiteral("a.jpg")]}}));
            expected.erase(QStringLiteral("a.jpg"));
            break;
        }
        EXPECT_EQ(FileHashes(folder), expected);
        s.Shot(QStringLiteral("after"));
        LeaveViewerAndQuit(s, program);
    }
}

// Camera RAW shown as pictures of their own, then unticked in the options
// and the refresh put off ("取消"): the list as it was read still shows A.dng
// on its own, and Shift+Del on A.jpg deletes A.jpg alone, not A.dng and
// A.xmp beside it as the new types would.
TEST(EndToEndRememberedChoices, ShownTypesChangedLaterDoNotMeetTheListReadBefore)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    s.SetProfileValue(QStringLiteral("FileTypeSupport"), 253);
    const QString folder = s.HomeFile(QStringLiteral("photos"));
    QDir().mkpath(folder);
    ASSERT_TRUE(walk_pictures::WriteLabelled(folder + QStringLiteral("/A.jpg"), 1));
    ASSERT_TRUE(walk_pictures::WriteLabelled(folder + QStringLiteral("/B.jpg"), 2));
    ASSERT_TRUE(QFile::copy(testing_support::DataPath(QStringLiteral("DNG.dng")),
                            folder + QStringLiteral("/A.dng")));
    ASSERT_TRUE(
        testing_support::WriteFile(folder + QStringLiteral("/A.xmp"), "<x:xmpmeta>A</x:xmpmeta>"));
    const QString a = folder + QStringLiteral("/A.jpg");
    QProcess& program = s.Start({a});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    // A.dng, A.jpg, B.jpg.
    EXPECT_SHOWS(s, 2, 3, 1);

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+o")));
    ASSERT_FALSE(s.WaitForWindow(kOptions).isEmpty()) << "Ctrl+O opened no options";
    // The settings page's tab, then its camera RAW box.
    ASSERT_TRUE(s.Click(kOptions, 107, 21));
    s.Shot(QStringLiteral("settings"));
    ASSERT_TRUE(s.Click(kOptions, kRawBox.x(), kRawBox.y()));
    s.Shot(QStringLiteral("raw-unticked"));
    const int from = s.Trace().size();
    ASSERT_TRUE(s.Key(kOptions, QStringLiteral("Return")));
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        const QStringList lines = s.Trace().mid(from);
        return std::any_of(lines.begin(), lines.end(),
                           [](const QString& line) { return line.contains(kFilterChanged); });
    })) << "the options did not offer to refresh the view";
    ASSERT_TRUE(s.Key(kMessageBox, QStringLiteral("Escape")));
    ASSERT_TRUE(s.WaitUntilGone(kOptions)) << "the options stayed";
    EXPECT_EQ(s.ProfileValue(QStringLiteral("FileTypeSupport")), QStringLiteral("125"));
    EXPECT_SHOWS(s, 2, 3, 1);

    auto expected = FileHashes(folder);
    const int deleting = s.Trace().size();
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Delete")));
    ASSERT_TRUE(Traced(s, deleting, kDeleted)) << s.Trace().mid(deleting).join(u'|').toStdString();
    expected.erase(QStringLiteral("A.jpg"));
    EXPECT_EQ(FileHashes(folder), expected);
    // Read again after the deletion, the list holds what the new types show.
    EXPECT_SHOWS(s, 1, 1, 2);
    LeaveViewerAndQuit(s, program);
}
