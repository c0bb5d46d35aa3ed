// The edit history and the file commands act on the file the user saw, as
// the user meets them in the real program: Ctrl+Z after the picture's
// original came back, after a move and a rename, after another program put
// a file under the name; a link turned and undone; Alt+Z after Alt+Del
// beside another picture of the title; a copy that kept the times put over
// the shown picture. Every picture carries its number in its pixels and has
// a size of its own (e2e/WalkPictures.h), and every file is hashed before
// and after.
#include "e2e/BatchDialogs.h"
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "e2e/WalkPictures.h"
#include "platform/FileStamp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <unistd.h>

namespace {

using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;
using testing_support::FileHash;
using testing_support::FileHashes;
using walk_pictures::ReadFileLabel;
using walk_pictures::SizeOf;
using walk_pictures::WriteLabelled;

const QString kCopyMove = QStringLiteral("Orvanta 文件操作");
const QString kRename = QStringLiteral("Orvanta 重命名");
const QString kNothingToUndo = QStringLiteral("没有可以撤销的操作！");

// What the band says of the pixels of picture id with that extension.
QString SizeText(int id, const QString& ext = QStringLiteral("jpg"))
{
    const QSize size = SizeOf(id);
    return ext + u':' + QString::number(size.width()) + u'×' + QString::number(size.height());
}

bool BandShows(const OrvantaSession& s, int id, const QString& ext = QStringLiteral("jpg"))
{
    return OrvantaSession::WaitFor([&] { return s.LastBand().contains(SizeText(id, ext)); });
}

bool TraceHas(const OrvantaSession& s, const QString& text)
{
    return OrvantaSession::WaitFor([&] { return s.Trace().contains(text); });
}

std::string TraceText(const OrvantaSession& s)
{
    return s.Trace().join(u'|').toStdString();
}

// The picture's number as its file holds it now (0 when it reads none).
int FileId(const QString& path)
{
    const auto label = ReadFileLabel(path);
    return label ? label->id : 0;
}

// The screen shows picture id (a screenshot under label until it does).
bool ScreenShows(OrvantaSession& s, const QString& label, int id)
{
    const QImage shot = s.ShotUntil(label, [id](const QImage& image) {
        const auto read = walk_pictures::ReadScreenLabel(image);
        return read && read->id == id;
    });
    const auto read = walk_pictures::ReadScreenLabel(shot);
    return read && read->id == id;
}

// A file of another program put under the name in one rename.
bool PutInPlace(const QString& path, int id)
{
    const QString temp = QFileInfo(path).path() + QStringLiteral("/other.part");
    return WriteLabelled(temp, id) &&
           ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) == 0;
}

// The same, the file carrying the last-write time given (a copy that kept
// its times).
bool PutInPlaceAt(const QString& path, int id, const QDateTime& time)
{
    const QString temp = QFileInfo(path).path() + QStringLiteral("/other.part");
    QFile file(temp);
    return WriteLabelled(temp, id) && file.open(QIODevice::ReadWrite) &&
           file.setFileTime(time, QFileDevice::FileModificationTime) &&
           ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) == 0;
}

// A returning user's folder of photos (with its folder of originals, "PS"),
// and the folder "kept" that Ctrl+M's dialog offers; empty when they could
// not be made.
QString MakeAlbum(OrvantaSession& s)
{
    s.SetUpReturningUser();
    const QString kept = s.HomeFile(QStringLiteral("kept"));
    s.SetProfileValue(QStringLiteral("CopyPhotoDir"), kept);
    const QString folder = s.HomeFile(QStringLiteral("photos"));
    return QDir().mkpath(folder + QStringLiteral("/PS")) && QDir().mkpath(kept) ? folder
                                                                                : QString();
}

// Turns the shown picture a quarter and waits until its file has turned.
void Turn(OrvantaSession& s, const QString& path)
{
    const QByteArray before = FileHash(path);
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Right")));
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return FileHash(path) != before; }))
        << "the turn wrote nothing; trace: " << TraceText(s);
    ASSERT_EQ(OrvantaSession::StoredSize(path), SizeOf(FileId(path)).transposed());
}

} // namespace

// Shift+Del of a turned picture that has its original in "PS" puts the
// original back under the name. Ctrl+Z then has nothing of that file to set
// back: the original stays, byte for byte. Alt+Z gives the turned picture
// back, its original going back to "PS": nothing is lost.
TEST(EndToEndEditHistory, CtrlZNeverWritesOverTheOriginalThatCameBack)
{
    ORVANTA_START_SESSION(s);
    const QString folder = MakeAlbum(s);
    ASSERT_FALSE(folder.isEmpty());
    const QString a = folder + QStringLiteral("/my a.jpg");
    const QString original = folder + QStringLiteral("/PS/my a.jpg");
    ASSERT_TRUE(WriteLabelled(a, 11));
    ASSERT_TRUE(WriteLabelled(original, 12));
    ASSERT_TRUE(WriteLabelled(folder + QStringLiteral("/my b.jpg"), 13));
    const QByteArray originalHash = FileHash(original);
    QProcess& program = program_windows::StartViewer(s, a);
    ASSERT_TRUE(BandShows(s, 11));

    Turn(s, a);
    const QByteArray turned = FileHash(a);
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Delete")));
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return FileHash(a) == originalHash && !QFileInfo::exists(original);
    })) << "the original did not come back; trace: "
        << TraceText(s);
    ASSERT_TRUE(BandShows(s, 12)) << s.LastBand().toStdString();
    const auto before = FileHashes(folder);

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+z")));
    EXPECT_TRUE(TraceHas(s, kNothingToUndo)) << TraceText(s);
    EXPECT_EQ(FileHashes(folder), before);
    EXPECT_TRUE(ScreenShows(s, QStringLiteral("original-kept"), 12));

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+z")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return FileHash(a) == turned && QFileInfo::exists(original) &&
               FileHash(original) == originalHash;
    })) << TraceText(s);
    LeaveViewerAndQuit(s, program);
}

// A turned picture moved away with Ctrl+M, another picture renamed to its
// old name with F2: Ctrl+Z there has nothing to undo and leaves that
// picture as it is; the moved picture keeps its turn.
TEST(EndToEndEditHistory, CtrlZAfterAMoveAndARenameLeavesTheOtherPicture)
{
    ORVANTA_START_SESSION(s);
    const QString folder = MakeAlbum(s);
    ASSERT_FALSE(folder.isEmpty());
    s.SetProfileValue(QStringLiteral("EditFormat"), 0);
    const QString kept = s.HomeFile(QStringLiteral("kept"));
    const QString a = folder + QStringLiteral("/my a.jpg");
    ASSERT_TRUE(WriteLabelled(a, 21));
    ASSERT_TRUE(WriteLabelled(folder + QStringLiteral("/my b.jpg"), 22));
    QProcess& program = program_windows::StartViewer(s, a);
    ASSERT_TRUE(BandShows(s, 21));

    Turn(s, a);
    const QByteArray turned = FileHash(a);
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+m")));
    ASSERT_FALSE(s.WaitForWindow(kCopyMove).isEmpty()) << "Ctrl+M opened no dialog";
    ASSERT_TRUE(s.Key(kCopyMove, QStringLiteral("ctrl+c Return")));
    EXPECT_TRUE(s.WaitUntilGone(kCopyMove));
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return !QFileInfo::exists(a) && FileHash(kept + QStringLiteral("/my a.jpg")) == turned;
    })) << "the turned picture did not move";
    ASSERT_TRUE(BandShows(s, 22)) << s.LastBand().toStdString();

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("F2")));
    ASSERT_FALSE(s.WaitForWindow(kRename).isEmpty()) << "F2 opened no rename dialog";
    ASSERT_TRUE(s.Key(kRename, QStringLiteral("m y space a Return")));
    EXPECT_TRUE(s.WaitUntilGone(kRename));
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return FileId(a) == 22; }))
        << QDir(folder).entryList(QDir::Files).join(u'|').toStdString();
    const auto before = FileHashes(folder);

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+z")));
    EXPECT_TRUE(TraceHas(s, kNothingToUndo)) << TraceText(s);
    EXPECT_EQ(FileHashes(folder), before);
    EXPECT_EQ(FileHash(kept + QStringLiteral("/my a.jpg")), turned);
    EXPECT_TRUE(ScreenShows(s, QStringLiteral("renamed-kept"), 22));
    LeaveViewerAndQuit(s, program);
}

// After a turn, another program renames the picture away and puts a file of
// its own under the name: Ctrl+Z refuses and says so; neither file changes.
TEST(EndToEndEditHistory, CtrlZLeavesTheFileAnotherProgramPutUnderTheName)
{
    ORVANTA_START_SESSION(s);
    const QString folder = MakeAlbum(s);
    ASSERT_FALSE(folder.isEmpty());
    const QString a = folder + QStringLiteral("/my a.jpg");
    ASSERT_TRUE(WriteLabelled(a, 31));
    ASSERT_TRUE(WriteLabelled(folder + QStringLiteral("/my b.jpg"), 32));
    QProcess& program = program_windows::StartViewer(s, a);
    ASSERT_TRUE(BandShows(s, 31));

    Turn(s, a);
    ASSERT_TRUE(QFile::rename(a, folder + QStringLiteral("/elsewhere.jpg")));
    ASSERT_TRUE(PutInPlace(a, 33));
    // The viewer shows the other program's picture under the name.
    ASSERT_TRUE(BandShows(s, 33)) << s.LastBand().toStdString();
    const auto before = FileHashes(folder);

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+z")));
    EXPECT_TRUE(TraceHas(s, QStringLiteral("my a.jpg 已被其他程序更改，未执行任何操作")))
        << TraceText(s);
    EXPECT_EQ(FileHashes(folder), before);
    EXPECT_EQ(FileId(a), 33);
    EXPECT_TRUE(ScreenShows(s, QStringLiteral("other-program-kept"), 33));
    LeaveViewerAndQuit(s, program);
}

// The viewer's own write, then at once another program renames the file
// away and puts one of its own under the name, with a time the watch saw
// before (that of a file it already reported): the band and the screen come
// to show that file, whether the viewer looked while the name was empty or
// after the new file came.
TEST(EndToEndShownFileWatch, AFileUnderTheNameRightAfterTheViewersWriteIsShown)
{
    ORVANTA_START_SESSION(s);
    const QString folder = MakeAlbum(s);
    ASSERT_FALSE(folder.isEmpty());
    const QString a = folder + QStringLiteral("/my a.jpg");
    ASSERT_TRUE(WriteLabelled(a, 51));
    ASSERT_TRUE(WriteLabelled(folder + QStringLiteral("/my b.jpg"), 52));
    QProcess& program = program_windows::StartViewer(s, a);
    ASSERT_TRUE(BandShows(s, 51));

    const QDateTime kept = QDateTime::currentDateTimeUtc().addDays(-300);
    ASSERT_TRUE(PutInPlaceAt(a, 53, kept));
    ASSERT_TRUE(BandShows(s, 53)) << s.LastBand().toStdString();
    ASSERT_TRUE(ScreenShows(s, QStringLiteral("first-put"), 53));

    Turn(s, a);
    ASSERT_TRUE(QFile::rename(a, folder + QStringLiteral("/elsewhere.jpg")));
    ASSERT_TRUE(PutInPlaceAt(a, 54, kept));
    EXPECT_TRUE(BandShows(s, 54)) << s.LastBand().toStdString();
    EXPECT_TRUE(ScreenShows(s, QStringLiteral("put-after-the-turn"), 54));
    EXPECT_EQ(FileId(folder + QStringLiteral("/elsewhere.jpg")), 53);
    LeaveViewerAndQuit(s, program);
}

// A link S.jpg -> A3.jpg: the turn writes A3.jpg, Ctrl+Z sets A3.jpg back
// through the link and S.jpg stays a link. Moved to another folder with
// Ctrl+M, the relative link still shows A3.jpg there, not that folder's own
// A3.jpg.
TEST(EndToEndEditHistory, ALinkIsTurnedUndoneAndMovedAsALinkToItsPicture)
{
    ORVANTA_START_SESSION(s);
    const QString folder = MakeAlbum(s);
    ASSERT_FALSE(folder.isEmpty());
    const QString kept = s.HomeFile(QStringLiteral("kept"));
    const QString target = folder + QStringLiteral("/A3.jpg");
    const QString link = folder + QStringLiteral("/S.jpg");
    ASSERT_TRUE(WriteLabelled(target, 41));
    ASSERT_TRUE(WriteLabelled(kept + QStringLiteral("/A3.jpg"), 42));
    ASSERT_EQ(::symlink("A3.jpg", QFile::encodeName(link).constData()), 0);
    const QByteArray upright = FileHash(target);
    QProcess& program = program_windows::StartViewer(s, link);
    ASSERT_TRUE(BandShows(s, 41));

    Turn(s, target);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+z")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return FileHash(target) == upright; }))
        << "undo did not set the linked picture back; trace: " << TraceText(s);
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "undo replaced the link with a file";
    EXPECT_FALSE(s.Trace().contains(QStringLiteral("撤销操作失败！")));

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+m")));
    ASSERT_FALSE(s.WaitForWindow(kCopyMove).isEmpty()) << "Ctrl+M opened no dialog";
    ASSERT_TRUE(s.Key(kCopyMove, QStringLiteral("ctrl+c Return")));
    EXPECT_TRUE(s.WaitUntilGone(kCopyMove));
    const QString moved = kept + QStringLiteral("/S.jpg");
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return QFileInfo(moved).isSymLink(); }))
        << QDir(kept).entryList(QDir::Files | QDir::System).join(u'|').toStdString();
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(FileHash(moved), upright);
    EXPECT_EQ(FileId(kept + QStringLiteral("/A3.jpg")), 42);
    LeaveViewerAndQuit(s, program);
}

// Alt+Del of a.png beside its twin a.jpg, answered yes for a.jpg, then
// Alt+Z: the sidecar the twins share stays all along, a.jpg comes back and
// the viewer shows a.png again, not a.jpg, which an order of extensions would
// find first.
TEST(EndToEndEditHistory, AltZShowsThePictureWhoseCompanionsCameBack)
{
    ORVANTA_START_SESSION(s);
    const QString folder = MakeAlbum(s);
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_TRUE(WriteLabelled(folder + QStringLiteral("/a.jpg"), 51));
    ASSERT_TRUE(WriteLabelled(folder + QStringLiteral("/a.png"), 52));
    ASSERT_TRUE(testing_support::WriteFile(folder + QStringLiteral("/a.xmp"), "<x:xmpmeta/>"));
    const auto before = FileHashes(folder);
    QProcess& program = program_windows::StartViewer(s, folder + QStringLiteral("/a.png"));
    ASSERT_TRUE(BandShows(s, 52, QStringLiteral("png")));

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+Delete")));
    // Asked whether a.jpg goes too: yes is the button before the default no.
    const QString question = QStringLiteral("Orvanta");
    ASSERT_FALSE(s.WaitForWindow(question).isEmpty()) << TraceText(s);
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.Trace().join(u'|').contains(QStringLiteral(" a.jpg "));
    })) << TraceText(s);
    ASSERT_TRUE(s.Key(question, QStringLiteral("shift+Tab Return")));
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return !QFileInfo::exists(folder + QStringLiteral("/a.jpg"));
    })) << TraceText(s);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/a.xmp")))
        << "the sidecar a.png shares with its twin went";
    ASSERT_TRUE(BandShows(s, 52, QStringLiteral("png"))) << s.LastBand().toStdString();
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+z")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return FileHashes(folder) == before; }));
    EXPECT_TRUE(TraceHas(s, QStringLiteral("已恢复：a.jpg"))) << TraceText(s);
    EXPECT_TRUE(BandShows(s, 52, QStringLiteral("png"))) << s.LastBand().toStdString();
    EXPECT_TRUE(ScreenShows(s, QStringLiteral("png-again"), 52));
    LeaveViewerAndQuit(s, program);
}

// Another program copies a picture of the same size over the shown one and
// keeps its times (cp --preserve=timestamps): one file, one size, one
// modification time, only its change time is new. A turn then never writes
// the shown picture's turned bytes over it: it refuses, or, once the viewer
// has shown the new bytes, turns those.
TEST(EndToEndEditHistory, ATurnNeverWritesOverACopyThatKeptTheTimes)
{
    ORVANTA_START_SESSION(s);
    const QString folder = MakeAlbum(s);
    ASSERT_FALSE(folder.isEmpty());
    const QString a = folder + QStringLiteral("/my a.jpg");
    const QString other = s.HomeFile(QStringLiteral("other.jpg"));
    // Pictures 61 and 157 share a size; the shorter file is padded after its
    // end, where no decoder reads, and both get one time.
    ASSERT_EQ(SizeOf(61), SizeOf(157));
    ASSERT_TRUE(WriteLabelled(a, 61));
    ASSERT_TRUE(WriteLabelled(other, 157));
    QByteArray shown = testing_support::ReadFile(a);
    QByteArray copied = testing_support::ReadFile(other);
    const qsizetype size = std::max(shown.size(), copied.size());
    shown.append(QByteArray(size - shown.size(), '\0'));
    copied.append(QByteArray(size - copied.size(), '\0'));
    ASSERT_TRUE(testing_support::WriteFile(a, shown));
    ASSERT_TRUE(testing_support::WriteFile(other, copied));
    ASSERT_TRUE(s.RunTool(QStringLiteral("touch"),
                          {QStringLiteral("-d"), QStringLiteral("@1700000000"), other, a}));
    QProcess& program = program_windows::StartViewer(s, a);
    ASSERT_TRUE(ScreenShows(s, QStringLiteral("shown"), 61));
    const platform::CFileStamp before = platform::CFileStamp::Of(a);

    ASSERT_TRUE(
        s.RunTool(QStringLiteral("cp"), {QStringLiteral("--preserve=timestamps"), other, a}));
    const platform::CFileStamp after = platform::CFileStamp::Of(a);
    ASSERT_TRUE(after.IsSameFileAs(before)) << "not one file, one size, one time";
    ASSERT_NE(after.changedNs, before.changedNs);
    ASSERT_EQ(testing_support::ReadFile(a), copied);
    const auto others = FileHashes(folder);
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Right")));
    const QString refusal = QStringLiteral("图片文件已被其他程序修改，已重新载入，未保存");
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return s.Trace().contains(refusal) || testing_support::ReadFile(a) != copied;
    })) << TraceText(s);
    if (s.Trace().contains(refusal)) {
        // Turned before the viewer saw the copy: nothing written.
        EXPECT_EQ(testing_support::ReadFile(a), copied);
        EXPECT_EQ(FileHashes(folder), others);
    } else {
        // The viewer showed the copy first, and the turn turned it.
        EXPECT_EQ(FileId(a), 157) << TraceText(s);
        EXPECT_EQ(OrvantaSession::StoredSize(a), SizeOf(157).transposed());
    }
    EXPECT_TRUE(ScreenShows(s, QStringLiteral("other-shown"), 157));
    LeaveViewerAndQuit(s, program);
}

// Alt+Del of a.png's sidecar; another program then writes an a.xmp of its
// own. Alt+Z leaves that file as it is and puts the deleted sidecar back
// beside it, as a-1.xmp.
TEST(EndToEndEditHistory, AltZNeverWritesOverAFileThatTookACompanionsName)
{
    ORVANTA_START_SESSION(s);
    const QString folder = MakeAlbum(s);
    ASSERT_FALSE(folder.isEmpty());
    const QString sidecar = folder + QStringLiteral("/a.xmp");
    ASSERT_TRUE(WriteLabelled(folder + QStringLiteral("/a.png"), 71));
    ASSERT_TRUE(testing_support::WriteFile(sidecar, "<x:xmpmeta>ours</x:xmpmeta>"));
    const QByteArray ours = FileHash(sidecar);
    QProcess& program = program_windows::StartViewer(s, folder + QStringLiteral("/a.png"));
    ASSERT_TRUE(BandShows(s, 71, QStringLiteral("png")));

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+Delete")));
    // Another program comes once the deletion has said it is done, not while
    // the sidecar is on its way out under an interim name.
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return batch_dialogs::SaidSomething(s, QStringLiteral("已删除原始图片类型："));
    })) << TraceText(s);
    ASSERT_FALSE(QFileInfo::exists(sidecar));
    ASSERT_TRUE(testing_support::WriteFile(sidecar, "<x:xmpmeta>theirs</x:xmpmeta>"));
    const QByteArray theirs = FileHash(sidecar);

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+z")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return FileHash(folder + QStringLiteral("/a-1.xmp")) == ours;
    })) << QDir(folder).entryList(QDir::Files).join(u'|').toStdString()
        << TraceText(s);
    EXPECT_EQ(FileHash(sidecar), theirs);
    // It says the name the sidecar came back under, not the one it lost.
    EXPECT_TRUE(TraceHas(s, QStringLiteral("已恢复：a-1.xmp"))) << TraceText(s);
    EXPECT_TRUE(ScreenShows(s, QStringLiteral("png-kept"), 71));
    LeaveViewerAndQuit(s, program);
}
