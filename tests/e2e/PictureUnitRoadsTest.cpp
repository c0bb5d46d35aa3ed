// A picture with its companions (sidecar, sound note, "PS" copy) as one
// unit on the roads that replace, restore and renumber it, through the real
// program: every file hashed before and after, and after Alt+Z.
#include "e2e/BatchDialogs.h"
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace {

using batch_dialogs::kCopyMove;
using batch_dialogs::Messages;
using batch_dialogs::SaidSomething;
using program_windows::ExpectViewerAt;
using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;
using testing_support::FileHashes;
using testing_support::ReadFile;
using testing_support::WriteFile;
const QString kCombine = QStringLiteral("Orvanta 综合处理");
const QString kMessage = QStringLiteral("Orvanta");
// Where the combine dialog's "删除原图片" box lies in it.
constexpr int kDeleteOriginalX = 220;
constexpr int kDeleteOriginalY = 240;

using Hashes = std::map<QString, QByteArray>;

// The hashes with the files of one title renamed to another: where a unit
// is to come back when its own title is taken.
Hashes Retitled(const Hashes& hashes, const QStringList& paths, const QString& from,
                const QString& to)
{
    Hashes moved;
    for (const QString& path : paths) {
        QString renamed = path;
        renamed.replace(from + u'.', to + u'.');
        moved[renamed] = hashes.at(path);
    }
    return moved;
}

// The files as names and the start of their hashes, for a failure's message.
std::string Listing(const Hashes& hashes)
{
    QStringList files;
    for (const auto& [path, hash] : hashes)
        files << path + u':' + QString::fromLatin1(hash.toHex().left(8));
    return files.join(u' ').toStdString();
}

} // namespace

// A copy over a picture that has a sidecar and a "PS" copy, answered with
// "覆盖": the old picture, its sidecar and its copy are replaced, and Alt+Z
// gives all three back under one free title beside the new ones.
TEST(EndToEndUnits, AnOverwriteIsGivenBackWholeByAltZ)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString target = batch_dialogs::MakeCopyTarget(s, folder);
    ASSERT_FALSE(target.isEmpty());
    ASSERT_TRUE(
        QFile::copy(folder + QStringLiteral("/p4.jpg"), target + QStringLiteral("/p2.jpg")));
    ASSERT_TRUE(WriteFile(target + QStringLiteral("/p2.xmp"), "old sidecar"));
    ASSERT_TRUE(WriteFile(target + QStringLiteral("/PS/p2.jpg"), "old original"));
    const Hashes sources = FileHashes(folder);
    const Hashes old = FileHashes(target);

    QProcess& program = s.Start({folder + QStringLiteral("/p2.jpg")});
    ExpectViewerAt(s, "[2/5");
    batch_dialogs::CopyOrMoveWithKeys(s, QStringLiteral("ctrl+c ctrl+k Return"));
    batch_dialogs::AnswerConflict(s, {}, batch_dialogs::ConflictButton::Overwrite);
    EXPECT_TRUE(s.WaitUntilGone(kCopyMove));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return FileHashes(target) == Hashes{{"p2.jpg", sources.at("p2.jpg")}};
    })) << "the copy did not replace the unit";

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+z")));
    Hashes back = Retitled(old, {"p2.jpg", "p2.xmp", "PS/p2.jpg"}, "p2", "p2-1");
    back["p2.jpg"] = sources.at("p2.jpg");
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return FileHashes(target) == back; }))
        << "the replaced unit did not come back";
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return SaidSomething(s, QStringLiteral("已恢复删除的原始图片格式"));
    })) << s.Trace().join(u'|').toStdString();
    EXPECT_EQ(FileHashes(folder), sources);
    s.Shot(QStringLiteral("restored"));
    LeaveViewerAndQuit(s, program);
}

// Shift+Del of a picture with its sidecar and sound note; another program
// puts a picture of its name in its place. Alt+Z brings the unit back whole
// under the first title no file holds (p1-1 is taken by a sidecar of no
// picture), and the stranger keeps its name and bytes.
TEST(EndToEndUnits, AltZWithTheNameTakenBringsTheUnitBackUnderOneFreeTitle)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    // Camera RAW files not listed as pictures: Shift+Del takes the companions.
    s.SetProfileValue(QStringLiteral("FileTypeSupport"), 253 & ~0x80);
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/p1.xmp"), "<x:xmpmeta/>"));
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/p1.wav"), "RIFF"));
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/p1-1.xmp"), "a sidecar left behind"));
    const Hashes before = FileHashes(folder);
    QProcess& program = s.Start({folder + QStringLiteral("/p1.jpg")});
    ExpectViewerAt(s, "[1/5");

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Delete")));
    // The other program comes once the deletion has said it is done: the
    // unit leaves its names first, and its files are still on their way out
    // under the program's interim names until then.
    ASSERT_TRUE(OrvantaSession::WaitFor([&] {
        return !QFileInfo::exists(folder + QStringLiteral("/p1.jpg")) &&
               !QFileInfo::exists(folder + QStringLiteral("/p1.xmp")) &&
               !QFileInfo::exists(folder + QStringLiteral("/p1.wav")) &&
               SaidSomething(s, QStringLiteral("已删除，正在刷新……"));
    })) << s.Trace().join(u'|').toStdString();
    ASSERT_TRUE(
        QFile::copy(folder + QStringLiteral("/p3.jpg"), folder + QStringLiteral("/p1.jpg")));
    const Hashes taken = FileHashes(folder);
    for (const auto& [path, hash] : taken)
        EXPECT_FALSE(QFileInfo(path).fileName().startsWith(QStringLiteral(".~ov")))
            << "left after the deletion: " << path.toStdString();

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+z")));
    Hashes wanted = taken;
    for (const auto& [path, hash] : Retitled(before, {"p1.jpg", "p1.xmp", "p1.wav"}, "p1", "p1-2"))
        wanted[path] = hash;
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return FileHashes(folder) == wanted; }))
        << "the unit did not come back whole under p1-2\nwanted: " << Listing(wanted)
        << "\nfound:  " << Listing(FileHashes(folder))
        << "\ntrace: " << s.Trace().join(u'|').toStdString();
    // The viewer shows the picture put back: p1-2.jpg, second after p1.jpg.
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[2/6"); }))
        << s.LastBand().toStdString();
    s.Shot(QStringLiteral("restored"));
    LeaveViewerAndQuit(s, program);
}

// Sequential naming beside a "PS" copy of no picture: no picture takes the
// copy's title (it would take the copy for its unedited original), and the
// copy and every picture keep their bytes.
TEST(EndToEndUnits, NumberingLeavesACopyOfNoPictureAlone)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    s.SetProfileValue(QStringLiteral("WorkFunc"), 0);
    testing_support::TempDir dir;
    const QString folder = dir.File(QStringLiteral("trip"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/PS")));
    ASSERT_TRUE(QFile::copy(testing_support::DataPath(QStringLiteral("DSCN0010.jpg")),
                            folder + QStringLiteral("/img_a.jpg")));
    ASSERT_TRUE(QFile::copy(testing_support::DataPath(QStringLiteral("BlueSquare.jpg")),
                            folder + QStringLiteral("/img_b.jpg")));
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/PS/trip-1.jpg"), "a copy of no picture"));
    const Hashes before = FileHashes(folder);
    QProcess& program = s.Start({folder + QStringLiteral("/img_a.jpg")});
    ExpectViewerAt(s, "[1/2");
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+e")));
    ASSERT_FALSE(s.WaitForWindow(kCombine).isEmpty());
    ASSERT_TRUE(s.Key(kCombine, QStringLiteral("Return")));
    ASSERT_FALSE(s.WaitForWindow(kMessage).isEmpty()) << "no question before the run";
    ASSERT_TRUE(s.Key(kMessage, QStringLiteral("shift+Tab Return")));
    ASSERT_TRUE(OrvantaSession::WaitFor(
        [&] { return SaidSomething(s, QStringLiteral("张图片已顺序命名")); }, 30000))
        << Messages(s).join(u'|').toStdString();
    s.Shot(QStringLiteral("report"));
    ASSERT_TRUE(s.Key(kMessage, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kCombine));
    const Hashes after = FileHashes(folder);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_FALSE(after.count(QStringLiteral("trip-1.jpg")));
    EXPECT_EQ(after.at(QStringLiteral("PS/trip-1.jpg")),
              before.at(QStringLiteral("PS/trip-1.jpg")));
    EXPECT_EQ(after.at(QStringLiteral("trip-2.jpg")), before.at(QStringLiteral("img_b.jpg")));
    // The first picture kept its bytes under some name of its own.
    bool kept = false;
    for (const auto& [path, hash] : after)
        kept = kept || (hash == before.at(QStringLiteral("img_a.jpg")) && !path.startsWith("PS/"));
    EXPECT_TRUE(kept);
    LeaveViewerAndQuit(s, program);
}

// Converting with "删除原图片" beside a twin that has a sidecar, each with
// a "PS" copy, and a picture with a "PS" copy: each original goes with its
// own copy only (the twin keeps the sidecar of the title and its copy), the
// report counts what the files show, and Alt+Z gives each original back
// under its own name.
TEST(EndToEndUnits, ConvertDeletingTheOriginalsTakesOnlyTheirOwnFiles)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    s.SetProfileValue(QStringLiteral("WorkFunc"), 2);
    testing_support::TempDir dir;
    const QString folder = dir.File(QStringLiteral("album"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/PS")));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(folder + QStringLiteral("/d.png")));
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(folder + QStringLiteral("/e.png")));
    ASSERT_TRUE(QFile::copy(testing_support::DataPath(QStringLiteral("DSCN0010.jpg")),
                            folder + QStringLiteral("/d.jpg")));
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/d.xmp"), "the title's sidecar"));
    ASSERT_TRUE(
        QFile::copy(folder + QStringLiteral("/d.png"), folder + QStringLiteral("/PS/d.png")));
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/PS/d.jpg"), "the twin's copy"));
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/e.xmp"), "e's sidecar"));
    ASSERT_TRUE(
        QFile::copy(folder + QStringLiteral("/e.png"), folder + QStringLiteral("/PS/e.png")));
    const Hashes before = FileHashes(folder);
    QProcess& program = s.Start({folder + QStringLiteral("/d.jpg")});
    ExpectViewerAt(s, "[1/3");

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+e")));
    ASSERT_FALSE(s.WaitForWindow(kCombine).isEmpty());
    // "删除原图片", right of the chosen "转换为JPEG图片格式".
    ASSERT_TRUE(s.Click(kCombine, kDeleteOriginalX, kDeleteOriginalY));
    s.Shot(QStringLiteral("ticked"));
    ASSERT_TRUE(s.Key(kCombine, QStringLiteral("Return")));
    ASSERT_FALSE(s.WaitForWindow(kMessage).isEmpty()) << "no question before the run";
    EXPECT_TRUE(SaidSomething(s, QStringLiteral("转换为JPEG图片并删除原图片")))
        << Messages(s).join(u'|').toStdString();
    ASSERT_TRUE(s.Key(kMessage, QStringLiteral("shift+Tab Return")));
    ASSERT_TRUE(OrvantaSession::WaitFor(
        [&] {
            return SaidSomething(
                s, QStringLiteral("待处理 3 张图片，2 张图片转换成功，0张图片转换失败"));
        },
        30000))
        << Messages(s).join(u'|').toStdString();
    EXPECT_FALSE(SaidSomething(s, QStringLiteral("未能删除")));
    s.Shot(QStringLiteral("report"));
    ASSERT_TRUE(s.Key(kMessage, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kCombine));

    const Hashes after = FileHashes(folder);
    QStringList names;
    for (const auto& [path, hash] : after)
        names << path;
    EXPECT_EQ(names, (QStringList{"PS/d.jpg", "d(1).jpg", "d.jpg", "d.xmp", "e.jpg", "e.xmp"}));
    for (const char* kept : {"d.jpg", "d.xmp", "PS/d.jpg", "e.xmp"})
        EXPECT_EQ(after.at(QString::fromLatin1(kept)), before.at(QString::fromLatin1(kept)))
            << kept;

    // Two deletes, two steps: the newest first.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+z")));
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return FileHashes(folder).size() == 8; }));
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+z")));
    Hashes wanted = before;
    wanted["d(1).jpg"] = after.at("d(1).jpg");
    wanted["e.jpg"] = after.at("e.jpg");
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return FileHashes(folder) == wanted; }))
        << "the originals did not come back under their own names";
    LeaveViewerAndQuit(s, program);
}
