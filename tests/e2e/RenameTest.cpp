// Renaming from the viewer as a user does it: F2 opens the rename dialog on
// the shown picture, Enter takes the name it proposes; Alt+R gives a
// formatted name the last caption again.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "e2e/ShotChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;
const QString kRename = QStringLiteral("Orvanta 重命名");

using shot_checks::ShowsSomething;

// A folder of the given fixtures under new names.
QString MakeFolder(const testing_support::TempDir& dir,
                   const std::vector<std::pair<QString, QString>>& files)
{
    for (const auto& [sample, name] : files)
        dir.Copy(testing_support::DataPath(sample), name);
    return dir.Path();
}

} // namespace

TEST(EndToEndRename, F2RenamesTheShownPictureByItsShootingDate)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    testing_support::TempDir dir;
    // The picture without a shooting time keeps the folder from being
    // offered the automatic naming first.
    const QString folder =
        MakeFolder(dir, {{QStringLiteral("DSCN0010.jpg"), QStringLiteral("DSCN0010.jpg")},
                         {QStringLiteral("BlueSquare.jpg"), QStringLiteral("sky.jpg")}});
    QProcess& program = s.Start({folder + QStringLiteral("/DSCN0010.jpg")});
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[1/2"); }))
        << s.LastBand().toStdString();
    s.ShotUntil(QStringLiteral("viewer"), ShowsSomething);

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("F2")));
    ASSERT_FALSE(s.WaitForWindow(kRename).isEmpty()) << "F2 opened no rename dialog";
    const QImage dialog = s.ShotUntil(QStringLiteral("rename-dialog"), ShowsSomething);
    EXPECT_TRUE(ShowsSomething(dialog));

    // The dialog proposes the shooting day with number 100: Enter takes it.
    ASSERT_TRUE(s.Key(kRename, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kRename));
    const QString renamed = folder + QStringLiteral("/2008-10-22+0100.jpg");
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return QFileInfo::exists(renamed); }))
        << QDir(folder).entryList(QDir::Files).join(u' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/DSCN0010.jpg")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/sky.jpg")));
    // The viewer goes on showing the picture under its new name.
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    s.Shot(QStringLiteral("viewer-renamed"));

    LeaveViewerAndQuit(s, program);
    EXPECT_EQ(s.ProfileValue(QStringLiteral("RenameSn")), QStringLiteral("100"));
    EXPECT_EQ(s.ProfileValue(QStringLiteral("RenameYear")), QStringLiteral("2008"));
}

TEST(EndToEndRename, AltRGivesTheLastCaptionAgain)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    s.SetProfileValue(QStringLiteral("RenameLastSummary"), QStringLiteral("lake"));
    s.SetProfileValue(QStringLiteral("RenameLastDetail"), QStringLiteral("dusk"));
    testing_support::TempDir dir;
    const QString folder =
        MakeFolder(dir, {{QStringLiteral("DSCN0010.jpg"), QStringLiteral("2009-03-01+0010.jpg")},
                         {QStringLiteral("BlueSquare.jpg"), QStringLiteral("sky.jpg")}});
    QProcess& program = s.Start({folder + QStringLiteral("/2009-03-01+0010.jpg")});
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[1/2"); }))
        << s.LastBand().toStdString();
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+r")));
    const QString renamed = folder + QString::fromUtf8("/2009-03-01+0010（lake：dusk）.jpg");
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return QFileInfo::exists(renamed); }))
        << QDir(folder).entryList(QDir::Files).join(u' ').toStdString();

    // On a camera-named picture it says it cannot.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Next")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[2/2"); }))
        << s.LastBand().toStdString();
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+r")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.Trace().contains(QStringLiteral("操作对未格式化命名图片无效"));
    })) << s.Trace().join(u'|').toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/sky.jpg")));

    LeaveViewerAndQuit(s, program);
}
