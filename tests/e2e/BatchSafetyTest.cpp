// The batch tools where a key, a click or a fault could cost pictures, as a
// user meets them: Ctrl+A typed in a text field, the file-conflict dialog
// answered with the mouse, a run over a whole folder, a card that cannot be
// written, a disk that fills up, a picture another program replaces while a
// run goes on. Checked on the files (by their bytes) and on what the
// program said (band texts and message boxes, from its trace).
#include "e2e/BatchDialogs.h"
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "support/ScratchMount.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <map>

#include <sched.h>

namespace {

using batch_dialogs::AnswerConflict;
using batch_dialogs::ConflictButton;
using batch_dialogs::kConflict;
using batch_dialogs::Messages;
using batch_dialogs::SaidSomething;
using program_windows::kMain;
using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;
const QString kRename = QStringLiteral("Orvanta 重命名");
const QString kResize = QStringLiteral("Orvanta 批量缩放");
const QString kCopyMove = QStringLiteral("Orvanta 文件操作");
const QString kCombine = QStringLiteral("Orvanta 综合处理");
const QString kDelete = QStringLiteral("Orvanta 图片删除");
const QString kMessage = QStringLiteral("Orvanta");

// Every test here starts as a user who has used the program before.
#define START_RETURNING_SESSION(session)                                                           \
    ORVANTA_START_SESSION(session);                                                                \
    session.SetUpReturningUser()

using testing_support::DataPath;
using testing_support::FileHash;
using testing_support::FileHashes;
using testing_support::NoisyJpeg;
using testing_support::ReadFile;
using testing_support::WriteFile;

void OpenViewer(OrvantaSession& s, const char* band)
{
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith(band); }))
        << s.LastBand().toStdString();
}

QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Where the resize dialog (collapsed) has its "文件不大于" check box.
const QPoint kResizeLimitCheck(98, 236);

// A card of its own (a small file system) with copies of a picture under
// the given names, then locked (read-only).
bool FillAndLock(testing_support::ScratchMount& card, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (!QFile::copy(DataPath(QStringLiteral("DSCN0010.jpg")),
                         card.File(QString::fromLatin1(name))))
            return false;
    return card.SetReadOnly(true);
}

} // namespace

// Ctrl+A in the rename dialog's summary field selects its text: the typed
// summary replaces it and only the shown picture is renamed, never the
// whole folder (which the scope key would have chosen).
TEST(EndToEndBatch, CtrlAInTheRenameSummarySelectsTheTextNotTheFolder)
{
    START_RETURNING_SESSION(s);
    s.SetProfileValue(QStringLiteral("RenameLastSummary"), QStringLiteral("old"));
    testing_support::TempDir dir;
    dir.Copy(DataPath(QStringLiteral("DSCN0010.jpg")), QStringLiteral("DSCN0010.jpg"));
    dir.Copy(DataPath(QStringLiteral("BlueSquare.jpg")), QStringLiteral("sky.jpg"));
    QProcess& program = s.Start({dir.File(QStringLiteral("DSCN0010.jpg"))});
    OpenViewer(s, "[1/2");
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("F2")));
    ASSERT_FALSE(s.WaitForWindow(kRename).isEmpty());
    ASSERT_TRUE(s.Key(kRename, QStringLiteral("ctrl+a")));
    s.Shot(QStringLiteral("summary-selected"));
    ASSERT_TRUE(s.Key(kRename, QStringLiteral("l a k e Return")));
    EXPECT_TRUE(s.WaitUntilGone(kRename));
    const QString renamed = QString::fromUtf8("2008-10-22+0100（lake：）.jpg");
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return QFileInfo::exists(dir.File(renamed)); }))
        << Names(dir.Path()).join(u' ').toStdString();
    EXPECT_EQ(Names(dir.Path()), QStringList({renamed, QStringLiteral("sky.jpg")}));
    LeaveViewerAndQuit(s, program);
}

// Ctrl+A in the resize dialog's quality field selects the number: the new
// quality is typed over it and the run keeps to the shown picture.
TEST(EndToEndBatch, CtrlAInTheResizeQualitySelectsTheNumberNotTheFolder)
{
    START_RETURNING_SESSION(s);
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    s.SetProfileValue(QStringLiteral("ResizeX"), 200);
    QProcess& program = s.Start({folder + QStringLiteral("/p1.jpg")});
    OpenViewer(s, "[1/5");
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+r")));
    ASSERT_FALSE(s.WaitForWindow(kResize).isEmpty());
    ASSERT_TRUE(s.Key(kResize, QStringLiteral("ctrl+q ctrl+a 5 0")));
    s.Shot(QStringLiteral("quality-typed"));
    ASSERT_TRUE(s.Key(kResize, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kResize));
    const QStringList dated = QDir(folder).entryList({QStringLiteral("批量缩放 *")}, QDir::Dirs);
    ASSERT_EQ(dated.size(), 1);
    EXPECT_EQ(Names(folder + u'/' + dated.front()), QStringList{QStringLiteral("p1.jpg")});
    LeaveViewerAndQuit(s, program);
    EXPECT_EQ(s.ProfileValue(QStringLiteral("ImageQuality")), QStringLiteral("50"));
}

// The file-conflict dialog answered with real clicks: skip keeps the
// target, rename copies beside it, "总是" with overwrite replaces this
// target and the next one without asking.
TEST(EndToEndBatch, TheConflictDialogTakesRealClicks)
{
    START_RETURNING_SESSION(s);
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString target = QFileInfo(folder).path() + QStringLiteral("/kept");
    ASSERT_TRUE(QDir().mkpath(target));
    for (const char* name : {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg"})
        ASSERT_TRUE(WriteFile(target + u'/' + QString::fromLatin1(name),
                              "the target's own " + QByteArray(name)));
    const auto sources = FileHashes(folder);
    const auto targets = FileHashes(target);
    s.SetProfileValue(QStringLiteral("CopyPhotoDir"), target);

    QProcess& program = s.Start({folder + QStringLiteral("/p1.jpg")});
    OpenViewer(s, "[1/5");
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+a")));
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+m")));
    ASSERT_FALSE(s.WaitForWindow(kCopyMove).isEmpty());
    ASSERT_TRUE(s.Key(kCopyMove, QStringLiteral("ctrl+k Return")));
    QString last = AnswerConflict(s, {}, ConflictButton::Skip);
    last = AnswerConflict(s, last, ConflictButton::Rename);
    AnswerConflict(s, last, ConflictButton::Overwrite, true);
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return QFileInfo::exists(target + "/p5.jpg"); }));
    EXPECT_TRUE(s.WaitUntilGone(kCopyMove));

    const auto now = FileHashes(target);
    EXPECT_EQ(now.at("p1.jpg"), targets.at("p1.jpg")) << "skipped";
    EXPECT_EQ(now.at("p2.jpg"), targets.at("p2.jpg")) << "renamed beside it";
    EXPECT_EQ(now.at("p2-1.jpg"), sources.at("p2.jpg"));
    EXPECT_EQ(now.at("p3.jpg"), sources.at("p3.jpg")) << "overwritten";
    EXPECT_EQ(now.at("p4.jpg"), sources.at("p4.jpg")) << "always overwrite";
    EXPECT_EQ(now.at("p5.jpg"), sources.at("p5.jpg"));
    EXPECT_EQ(now.size(), 6u);
    EXPECT_EQ(FileHashes(folder), sources) << "a copy leaves the sources";
    LeaveViewerAndQuit(s, program);
}

// F2 to a free name that another file holds asks in the conflict dialog's
// automatic-rename mode; a click on "自动重命名" takes the next free name.
TEST(EndToEndBatch, F2ToATakenNameAsksAndRenamesOnAClick)
{
    START_RETURNING_SESSION(s);
    s.SetProfileValue(QStringLiteral("EditFormat"), 0);
    testing_support::TempDir dir;
    dir.Copy(DataPath(QStringLiteral("DSCN0010.jpg")), QStringLiteral("my photo.jpg"));
    dir.Copy(DataPath(QStringLiteral("BlueSquare.jpg")), QStringLiteral("sky.jpg"));
    const QByteArray mine = FileHash(dir.File(QStringLiteral("my photo.jpg")));
    const QByteArray sky = FileHash(dir.File(QStringLiteral("sky.jpg")));
    QProcess& program = s.Start({dir.File(QStringLiteral("my photo.jpg"))});
    OpenViewer(s, "[1/2");
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("F2")));
    ASSERT_FALSE(s.WaitForWindow(kRename).isEmpty());
    // The free name is selected: "sky" replaces it.
    ASSERT_TRUE(s.Key(kRename, QStringLiteral("s k y Return")));
    ASSERT_FALSE(s.WaitForWindow(kConflict).isEmpty()) << "the taken name was not asked about";
    const QRect dialog = s.WindowGeometry(kConflict);
    s.Shot(QStringLiteral("automatic-rename"));
    ASSERT_TRUE(s.Click(kConflict, dialog.width() - 22 - 30, dialog.height() - 24));
    EXPECT_TRUE(s.WaitUntilGone(kRename));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return QFileInfo::exists(dir.File("sky-1.jpg")); }))
        << Names(dir.Path()).join(u' ').toStdString();
    EXPECT_EQ(FileHash(dir.File(QStringLiteral("sky-1.jpg"))), mine);
    EXPECT_EQ(FileHash(dir.File(QStringLiteral("sky.jpg"))), sky);
    LeaveViewerAndQuit(s, program);
}

// Ctrl+E opens on sequential naming over the whole folder. A run that
// cannot be taken back in one step asks first and Enter answers no: 50
// pictures with their sidecars and "PS" copies stay as they were; a yes
// renames them all, every companion with its picture.
TEST(EndToEndBatch, CtrlEOverFiftyPicturesAsksAndEnterRenamesNothing)
{
    START_RETURNING_SESSION(s);
    s.SetProfileValue(QStringLiteral("WorkFunc"), 0);
    testing_support::TempDir dir;
    const QString folder = dir.File(QStringLiteral("trip"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/PS")));
    const QByteArray picture = ReadFile(DataPath(QStringLiteral("DSCN0010.jpg")));
    for (int i = 1; i <= 50; ++i) {
        const QString title = QStringLiteral("img_%1").arg(i, 2, 10, QLatin1Char('0'));
        const QByteArray tail = QByteArray::number(i);
        ASSERT_TRUE(WriteFile(folder + u'/' + title + ".jpg", picture + tail));
        ASSERT_TRUE(WriteFile(folder + u'/' + title + ".xmp", "<x:xmpmeta>" + tail));
        if (i % 5 == 0) {
            ASSERT_TRUE(WriteFile(folder + "/PS/" + title + ".jpg", picture + "ps" + tail));
        }
    }
    const auto before = FileHashes(folder);

    QProcess& program = s.Start({folder + QStringLiteral("/img_01.jpg")});
    OpenViewer(s, "[1/50");
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+e")));
    ASSERT_FALSE(s.WaitForWindow(kCombine).isEmpty());
    ASSERT_TRUE(s.Key(kCombine, QStringLiteral("Return")));
    ASSERT_FALSE(s.WaitForWindow(kMessage).isEmpty()) << "no question before the run";
    s.Shot(QStringLiteral("question"));
    // Asked in the middle of the dialog that asks, not where the window manager found room.
    const QPoint offCentre =
        s.WindowGeometry(kMessage).center() - s.WindowGeometry(kCombine).center();
    EXPECT_LT(offCentre.manhattanLength(), 8) << offCentre.x() << "," << offCentre.y();
    EXPECT_TRUE(SaidSomething(s, QStringLiteral("将对 50 张图片按“trip-”顺序重新命名")));
    ASSERT_TRUE(s.Key(kMessage, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kMessage));
    EXPECT_FALSE(s.VisibleWindow(kCombine).isEmpty()) << "the dialog stays for another choice";
    EXPECT_EQ(FileHashes(folder), before);

    ASSERT_TRUE(s.Key(kCombine, QStringLiteral("Return")));
    ASSERT_FALSE(s.WaitForWindow(kMessage).isEmpty());
    ASSERT_TRUE(s.Key(kMessage, QStringLiteral("shift+Tab Return")));
    ASSERT_TRUE(OrvantaSession::WaitFor(
        [&] { return SaidSomething(s, QStringLiteral("50 张图片已顺序命名")); }, 30000))
        << Messages(s).join(u'|').toStdString();
    ASSERT_TRUE(s.Key(kMessage, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kCombine));
    const auto after = FileHashes(folder);
    ASSERT_EQ(after.size(), before.size());
    for (int i = 1; i <= 50; ++i) {
        const QString title = QStringLiteral("img_%1").arg(i, 2, 10, QLatin1Char('0'));
        const QString named = QStringLiteral("trip-%1").arg(i);
        SCOPED_TRACE(title.toStdString());
        EXPECT_EQ(after.at(named + ".jpg"), before.at(title + ".jpg"));
        EXPECT_EQ(after.at(named + ".xmp"), before.at(title + ".xmp"));
        if (i % 5 == 0) {
            EXPECT_EQ(after.at("PS/" + named + ".jpg"), before.at("PS/" + title + ".jpg"));
        }
    }
    LeaveViewerAndQuit(s, program);
}

// Deleting a picture whose "PS" copy is kept puts the copy in its place:
// that is what was asked, and no failure is reported.
TEST(EndToEndBatch, DeletingAPictureWithItsKeptBackupReportsNoFailure)
{
    START_RETURNING_SESSION(s);
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/PS")));
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/PS/p2.jpg"),
                          ReadFile(DataPath(QStringLiteral("BlueSquare.jpg")))));
    const QByteArray backup = FileHash(folder + QStringLiteral("/PS/p2.jpg"));
    QProcess& program = s.Start({folder + QStringLiteral("/p2.jpg")});
    OpenViewer(s, "[2/5");
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Delete")));
    ASSERT_FALSE(s.WaitForWindow(kDelete).isEmpty());
    ASSERT_TRUE(s.Key(kDelete, QStringLiteral("ctrl+c ctrl+f Return")));
    // A failure is told in a box the dialog waits for: once the dialog is gone
    // and the viewer shows the copy (360×216) that took the name, whatever
    // the run had to say has been said.
    ASSERT_TRUE(s.WaitUntilGone(kDelete));
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return s.LastBand().startsWith(QStringLiteral("[2/5")) &&
               s.LastBand().contains(QStringLiteral("360×216"));
    })) << s.LastBand().toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/PS/p2.jpg")));
    EXPECT_EQ(FileHash(folder + QStringLiteral("/p2.jpg")), backup);
    EXPECT_FALSE(SaidSomething(s, QStringLiteral("未能删除")))
        << Messages(s).join(u'|').toStdString();
    LeaveViewerAndQuit(s, program);
}

// F2 on a folder of camera names and one formatted name: the automatic
// naming renames them all by shooting time and says so.
TEST(EndToEndBatch, TheAutomaticFolderNamingSaysItRenamesByShootingTime)
{
    START_RETURNING_SESSION(s);
    testing_support::TempDir dir;
    dir.Copy(DataPath(QStringLiteral("DSCN0010.jpg")), QStringLiteral("DSCN0010.jpg"));
    dir.Copy(DataPath(QStringLiteral("canon-ixus.jpg")),
             QString::fromUtf8("2001-06-09+0050（海：a）.jpg"));
    QProcess& program = s.Start({dir.File(QStringLiteral("DSCN0010.jpg"))});
    OpenViewer(s, "[2/2");
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("F2")));
    ASSERT_FALSE(s.WaitForWindow(kMessage).isEmpty()) << "no offer of the automatic naming";
    ASSERT_TRUE(s.Key(kMessage, QStringLiteral("Return")));
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return SaidSomething(s, QStringLiteral("所有图片将按照EXIF时间重新命名！"));
    })) << Messages(s).join(u'|').toStdString();
    s.Shot(QStringLiteral("notice"));
    ASSERT_TRUE(s.Key(kMessage, QStringLiteral("Return")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return Names(dir.Path()) ==
               QStringList({QString::fromUtf8("2001-06-09+0050（海：a）.jpg"),
                            QString::fromUtf8("2008-10-22+0050（：DSCN0010）.jpg")});
    })) << Names(dir.Path()).join(u' ').toStdString();
    LeaveViewerAndQuit(s, program);
}

// A move with "覆盖" from a card that cannot be written (a read-only file
// system, so the source cannot go) onto a file of another file system: the
// move fails, says so, and the old target is as it was.
TEST(EndToEndBatch, AFailedMoveAcrossDisksKeepsTheOldTarget)
{
    testing_support::ScratchMount card(4 << 20);
    if (!card.Mounted())
        GTEST_SKIP() << card.SkipReason().toStdString();
    START_RETURNING_SESSION(s);
    ASSERT_TRUE(FillAndLock(card, {"p1.jpg", "p2.jpg", "p3.jpg"}));
    testing_support::TempDir disk;
    const QString target = disk.File(QStringLiteral("p2.jpg"));
    ASSERT_TRUE(WriteFile(target, ReadFile(DataPath(QStringLiteral("BlueSquare.jpg")))));
    const auto cardBefore = FileHashes(card.Path());
    const auto diskBefore = FileHashes(disk.Path());
    s.SetProfileValue(QStringLiteral("CopyPhotoDir"), disk.Path());

    QProcess& program = s.Start({card.File(QStringLiteral("p2.jpg"))});
    OpenViewer(s, "[2/3");
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+m")));
    ASSERT_FALSE(s.WaitForWindow(kCopyMove).isEmpty());
    ASSERT_TRUE(s.Key(kCopyMove, QStringLiteral("ctrl+c ctrl+m Return")));
    AnswerConflict(s, {}, ConflictButton::Overwrite);
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return SaidSomething(s, QStringLiteral("转移失败！"));
    })) << Messages(s).join(u'|').toStdString();
    s.Shot(QStringLiteral("failed-move"));
    ASSERT_TRUE(s.Key(kMessage, QStringLiteral("Return")));
    EXPECT_EQ(FileHashes(disk.Path()), diskBefore) << "the old target and nothing else";
    EXPECT_EQ(FileHashes(card.Path()), cardBefore);
    LeaveViewerAndQuit(s, program);
    card.SetReadOnly(false);
}

// Ctrl+R over the pictures themselves with a file size limit no quality
// meets: every picture stays byte for byte, and the run says why.
TEST(EndToEndBatch, AnUnreachableSizeLimitLeavesThePicturesAndSaysSo)
{
    START_RETURNING_SESSION(s);
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    s.SetProfileValue(QStringLiteral("ResizeX"), 600);
    s.SetProfileValue(QStringLiteral("ResizeY"), 1);
    const auto before = FileHashes(folder);
    QProcess& program = s.Start({folder + QStringLiteral("/p1.jpg")});
    OpenViewer(s, "[1/5");
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+a")));
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+r")));
    ASSERT_FALSE(s.WaitForWindow(kResize).isEmpty());
    // Over the pictures; a click on "文件不大于" turns the limit on.
    ASSERT_TRUE(s.Key(kResize, QStringLiteral("ctrl+o")));
    s.Shot(QStringLiteral("dialog"));
    ASSERT_TRUE(s.Click(kResize, kResizeLimitCheck.x(), kResizeLimitCheck.y()));
    s.Shot(QStringLiteral("limit-on"));
    ASSERT_TRUE(s.Key(kResize, QStringLiteral("Return")));
    ASSERT_TRUE(OrvantaSession::WaitFor(
        [&] { return SaidSomething(s, QStringLiteral("无法达到指定的文件大小")); }, 30000))
        << Messages(s).join(u'|').toStdString();
    EXPECT_TRUE(SaidSomething(s, QStringLiteral("缩放失败：完成 0 张，失败 5 张")))
        << Messages(s).join(u'|').toStdString();
    s.Shot(QStringLiteral("report"));
    ASSERT_TRUE(s.Key(kMessage, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kResize));
    EXPECT_EQ(FileHashes(folder), before);
    LeaveViewerAndQuit(s, program);
}

// Alt+Space over the marked pictures when one of them cannot be read: the
// others are made smaller, the report names the one left as it was, and the
// run never says success.
TEST(EndToEndBatch, AMinimiseOverAPictureThatCannotBeReadNamesIt)
{
    START_RETURNING_SESSION(s);
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString broken = folder + QStringLiteral("/z-broken.jpg");
    ASSERT_TRUE(WriteFile(broken, "not a picture"));
    const auto before = FileHashes(folder);
    QProcess& program = s.Start({folder + QStringLiteral("/p1.jpg")});
    OpenViewer(s, "[1/6");
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+a")));
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+space")));
    // The question how many pictures; Enter says yes.
    ASSERT_FALSE(s.WaitForWindow(kMessage).isEmpty());
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return SaidSomething(s, QStringLiteral("你确认将它们全部最小化吗？"));
    })) << Messages(s).join(u'|').toStdString();
    ASSERT_TRUE(s.Key(kMessage, QStringLiteral("Return")));
    ASSERT_TRUE(OrvantaSession::WaitFor(
        [&] { return SaidSomething(s, QStringLiteral("“z-broken.jpg”：处理失败，图片未改动")); },
        30000))
        << Messages(s).join(u'|').toStdString();
    EXPECT_TRUE(SaidSomething(s, QStringLiteral("部分图片操作失败")))
        << Messages(s).join(u'|').toStdString();
    EXPECT_TRUE(SaidSomething(s, QStringLiteral("待处理 5 张图片")));
    EXPECT_FALSE(SaidSomething(s, QStringLiteral("操作成功")));
    s.Shot(QStringLiteral("report"));
    ASSERT_TRUE(s.Key(kMessage, QStringLiteral("Return")));
    EXPECT_EQ(ReadFile(broken), QByteArray("not a picture"));
    // "成功缩小" counts the files written smaller, and no other.
    const auto after = FileHashes(folder);
    int smaller = 0;
    for (const auto& [name, hash] : after)
        smaller += before.count(name) && before.at(name) != hash;
    EXPECT_TRUE(SaidSomething(s, QStringLiteral("成功缩小 %1 张图片").arg(smaller)))
        << smaller << " files changed: " << Messages(s).join(u'|').toStdString();
    LeaveViewerAndQuit(s, program);
}

// Ctrl+R into a folder on a disk that fills up: the pictures that did not
// fit are counted and named, the run never says success, the originals stay.
TEST(EndToEndBatch, AResizeOntoAFullDiskSaysWhatFailed)
{
    testing_support::ScratchMount disk(96 << 10);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.SkipReason().toStdString();
    START_RETURNING_SESSION(s);
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    s.SetProfileValue(QStringLiteral("ResizeX"), 640);
    s.SetProfileValue(QStringLiteral("ResizePath"), disk.Path());
    const auto before = FileHashes(folder);
    QProcess& program = s.Start({folder + QStringLiteral("/p1.jpg")});
    OpenViewer(s, "[1/5");
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+a")));
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+r")));
    ASSERT_FALSE(s.WaitForWindow(kResize).isEmpty());
    ASSERT_TRUE(s.Key(kResize, QStringLiteral("ctrl+p Return")));
    ASSERT_TRUE(OrvantaSession::WaitFor(
        [&] {
            return SaidSomething(s, QStringLiteral("部分图片缩放失败")) ||
                   SaidSomething(s, QStringLiteral("缩放失败"));
        },
        30000))
        << Messages(s).join(u'|').toStdString();
    s.Shot(QStringLiteral("report"));
    EXPECT_FALSE(SaidSomething(s, QStringLiteral("操作成功")));
    ASSERT_TRUE(s.Key(kMessage, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kResize));
    EXPECT_EQ(FileHashes(folder), before);
    // What landed on the disk is whole; nothing half-written stays.
    for (const QString& name : Names(disk.Path())) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(name.startsWith(u'.'));
        EXPECT_FALSE(QImage(disk.File(name)).isNull());
    }
    EXPECT_LT(Names(disk.Path()).size(), 5);
    EXPECT_TRUE(OrvantaSession::WaitFor(
        [&] { return s.Trace().join(u'|').contains(QStringLiteral("批量缩放：完成")); }));
    LeaveViewerAndQuit(s, program);
}

// Sequential naming in a folder that cannot be written: nothing is renamed
// and the report says so (never "操作成功").
TEST(EndToEndBatch, SequentialNamingInAReadOnlyFolderReportsTheFailure)
{
    testing_support::ScratchMount card(4 << 20);
    if (!card.Mounted())
        GTEST_SKIP() << card.SkipReason().toStdString();
    START_RETURNING_SESSION(s);
    s.SetProfileValue(QStringLiteral("WorkFunc"), 0);
    ASSERT_TRUE(FillAndLock(card, {"a.jpg", "b.jpg", "c.jpg"}));
    const auto before = FileHashes(card.Path());
    QProcess& program = s.Start({card.File(QStringLiteral("a.jpg"))});
    OpenViewer(s, "[1/3");
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+e")));
    ASSERT_FALSE(s.WaitForWindow(kCombine).isEmpty());
    ASSERT_TRUE(s.Key(kCombine, QStringLiteral("Return")));
    ASSERT_FALSE(s.WaitForWindow(kMessage).isEmpty());
    ASSERT_TRUE(s.Key(kMessage, QStringLiteral("shift+Tab Return")));
    ASSERT_TRUE(OrvantaSession::WaitFor(
        [&] { return SaidSomething(s, QStringLiteral("0 张图片已顺序命名，3 张图片未能重命名")); },
        20000))
        << Messages(s).join(u'|').toStdString();
    EXPECT_TRUE(SaidSomething(s, QStringLiteral("操作失败")));
    EXPECT_FALSE(SaidSomething(s, QStringLiteral("操作成功")));
    s.Shot(QStringLiteral("report"));
    ASSERT_TRUE(s.Key(kMessage, QStringLiteral("Return")));
    EXPECT_EQ(FileHashes(card.Path()), before);
    LeaveViewerAndQuit(s, program);
    card.SetReadOnly(false);
}

// A resize over the pictures while another program replaces one of them:
// the replaced picture keeps the other program's bytes and the run names it.
TEST(EndToEndBatch, APictureReplacedDuringAResizeIsLeftAndNamed)
{
    START_RETURNING_SESSION(s);
    testing_support::TempDir dir;
    constexpr int kCount = 24;
    for (int i = 1; i <= kCount; ++i)
        ASSERT_TRUE(WriteFile(dir.File(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'))),
                              NoisyJpeg(1600, 1200, quint32(i))));
    const QString last = dir.File(QStringLiteral("p%1.jpg").arg(kCount));
    const QByteArray replacement = ReadFile(DataPath(QStringLiteral("BlueSquare.jpg")));
    s.SetProfileValue(QStringLiteral("ResizeX"), 400);
    // The program runs on one processor, so its run takes one picture at a
    // time and the last one is still ahead when the test replaces it (on many
    // idle processors the whole run could end between two looks of the test).
    cpu_set_t every;
    ASSERT_EQ(sched_getaffinity(0, sizeof every, &every), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &every)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    QProcess& program = s.Start({dir.File(QStringLiteral("p01.jpg"))});
    ASSERT_EQ(sched_setaffinity(0, sizeof every, &every), 0);
    OpenViewer(s, "[1/24");
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+a")));
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+r")));
    ASSERT_FALSE(s.WaitForWindow(kResize).isEmpty());
    // The dialog holds the viewer's keys until it is gone (which the way
    // out below waits for).
    EXPECT_EQ(s.ModalTitles(), QStringList{kResize});
    const qint64 firstSize = QFileInfo(dir.File(QStringLiteral("p01.jpg"))).size();
    ASSERT_TRUE(s.Key(kResize, QStringLiteral("ctrl+o Return")));
    // As soon as the run has written its first picture, the last one is
    // replaced as another program would: a new file under its name.
    ASSERT_TRUE(OrvantaSession::WaitFor(
        [&] {
            for (int i = 1; i <= 4; ++i)
                if (QFileInfo(dir.File(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'))))
                        .size() < firstSize / 2)
                    return true;
            return false;
        },
        30000));
    ASSERT_TRUE(WriteFile(last + QStringLiteral(".new"), replacement));
    ASSERT_TRUE(QFile::remove(last));
    ASSERT_TRUE(QFile::rename(last + QStringLiteral(".new"), last));
    ASSERT_TRUE(OrvantaSession::WaitFor(
        [&] { return SaidSomething(s, QStringLiteral("已被其他程序改动")); }, 60000))
        << Messages(s).join(u'|').toStdString();
    EXPECT_TRUE(SaidSomething(s, QStringLiteral("p24.jpg")));
    s.Shot(QStringLiteral("report"));
    ASSERT_TRUE(s.Key(kMessage, QStringLiteral("Return")));
    EXPECT_EQ(ReadFile(last), replacement);
    LeaveViewerAndQuit(s, program);
}
