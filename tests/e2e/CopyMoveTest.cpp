// Copy and move from the viewer, as a user does it: Ctrl+M, the dialog,
// Enter; checked on the files the program leaves.
#include "e2e/BatchDialogs.h"
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using batch_dialogs::CopyOrMoveWithKeys;
using batch_dialogs::kCopyMove;
using program_windows::ExpectViewerAt;
using program_windows::LeaveViewerAndQuit;

// The session's picture folder with a "PS" copy of p2.jpg, the picture the
// tests start on, and the copy target beside it (batch_dialogs::
// MakeCopyTarget); false when they could not be made.
bool MakeFolderWithACopyOfP2(OrvantaSession& s, QString& folder, QString& target)
{
    folder = s.MakePictureFolder();
    if (folder.isEmpty())
        return false;
    target = batch_dialogs::MakeCopyTarget(s, folder);
    return !target.isEmpty() && QDir().mkpath(folder + QStringLiteral("/PS")) &&
           QFile::copy(folder + QStringLiteral("/p2.jpg"), folder + QStringLiteral("/PS/p2.jpg"));
}

} // namespace

// The shown picture goes with its "PS" copy into the last target folder;
// the viewer goes on with the next picture.
TEST(EndToEnd, CtrlMMovesTheShownPictureToAnotherFolder)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    QString folder;
    QString target;
    ASSERT_TRUE(MakeFolderWithACopyOfP2(s, folder, target));
    const QByteArray picture = testing_support::ReadFile(folder + QStringLiteral("/p2.jpg"));

    QProcess& program = s.Start({folder + QStringLiteral("/p2.jpg")});
    ExpectViewerAt(s, "[2/5");
    // Move is the first choice of a run; the current picture is the scope.
    CopyOrMoveWithKeys(s, QStringLiteral("ctrl+c Return"));
    EXPECT_TRUE(s.WaitUntilGone(kCopyMove));

    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return QFileInfo::exists(target + QStringLiteral("/p2.jpg"));
    })) << "the picture did not arrive";
    EXPECT_EQ(testing_support::ReadFile(target + QStringLiteral("/p2.jpg")), picture);
    EXPECT_EQ(testing_support::ReadFile(target + QStringLiteral("/PS/p2.jpg")), picture);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/p2.jpg")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/PS/p2.jpg")));
    for (const char* name : {"p1.jpg", "p3.jpg", "p4.jpg", "p5.jpg"})
        EXPECT_TRUE(QFileInfo::exists(folder + u'/' + QString::fromLatin1(name))) << name;
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[2/4"); }))
        << s.LastBand().toStdString();
    s.Shot(QStringLiteral("after"));
    EXPECT_EQ(s.ProfileValue(QStringLiteral("CopyPhotoDir")), target);

    LeaveViewerAndQuit(s, program);
}

// A copy over a picture of the same name, answered with "覆盖": the shown
// picture, its sidecar and its "PS" copy replace the old picture's, and the
// old picture's sound note, which nothing replaces, goes with it; nothing
// waits under an interim name afterwards, and the sources stay.
TEST(EndToEnd, CtrlMCopiesOverAPictureWithItsCompanionsAsOneUnit)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    QString folder;
    QString target;
    ASSERT_TRUE(MakeFolderWithACopyOfP2(s, folder, target));
    ASSERT_TRUE(testing_support::WriteFile(folder + QStringLiteral("/p2.xmp"), "new sidecar"));
    for (const char* name : {"p2.jpg", "p2.xmp", "p2.wav", "PS/p2.jpg"})
        ASSERT_TRUE(testing_support::WriteFile(target + u'/' + QString::fromLatin1(name),
                                               "old " + QByteArray(name)));
    const auto sources = testing_support::FileHashes(folder);

    QProcess& program = s.Start({folder + QStringLiteral("/p2.jpg")});
    ExpectViewerAt(s, "[2/5");
    CopyOrMoveWithKeys(s, QStringLiteral("ctrl+c ctrl+k Return"));
    batch_dialogs::AnswerConflict(s, {}, batch_dialogs::ConflictButton::Overwrite);
    EXPECT_TRUE(s.WaitUntilGone(kCopyMove));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return testing_support::ReadFile(target + QStringLiteral("/p2.xmp")) == "new sidecar";
    })) << "the sidecar did not arrive";
    s.Shot(QStringLiteral("after"));

    const auto now = testing_support::FileHashes(target);
    EXPECT_EQ(now.size(), 3u);
    for (const char* name : {"p2.jpg", "p2.xmp", "PS/p2.jpg"}) {
        const QString path = QString::fromLatin1(name);
        EXPECT_TRUE(now.count(path) && now.at(path) == sources.at(path)) << name;
    }
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/p2.wav")));
    EXPECT_EQ(testing_support::FileHashes(folder), sources);
    LeaveViewerAndQuit(s, program);
}
