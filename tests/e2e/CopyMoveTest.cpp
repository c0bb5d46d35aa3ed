// Copy and move from the viewer, as a user does it: Ctrl+M, the dialog,
// Enter; checked on the files the program leaves.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using program_windows::kMain;
using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;
const QString kCopyMove = QStringLiteral("Orvanta 文件操作");

} // namespace

// The shown picture goes with its "PS" copy into the last target folder;
// the viewer goes on with the next picture.
TEST(EndToEnd, CtrlMMovesTheShownPictureToAnotherFolder)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString target = QFileInfo(folder).path() + QStringLiteral("/kept");
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/PS")));
    ASSERT_TRUE(
        QFile::copy(folder + QStringLiteral("/p2.jpg"), folder + QStringLiteral("/PS/p2.jpg")));
    const QByteArray picture = testing_support::ReadFile(folder + QStringLiteral("/p2.jpg"));
    s.SetProfileValue(QStringLiteral("CopyPhotoDir"), target);

    QProcess& program = s.Start({folder + QStringLiteral("/p2.jpg")});
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[2/5"); }))
        << s.LastBand().toStdString();

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+m")));
    ASSERT_FALSE(s.WaitForWindow(kCopyMove).isEmpty()) << "Ctrl+M opened no dialog";
    s.Shot(QStringLiteral("dialog"));
    // Move is the first choice of a run; the current picture is the scope.
    ASSERT_TRUE(s.Key(kCopyMove, QStringLiteral("ctrl+c")));
    ASSERT_TRUE(s.Key(kCopyMove, QStringLiteral("Return")));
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
