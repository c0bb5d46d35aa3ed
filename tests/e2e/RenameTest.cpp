// Renaming from the viewer as a user does it: F2 opens the rename dialog on
// the shown picture, Enter takes the name it proposes; Alt+R gives a
// formatted name the last caption again; a new name that differs only in
// case is a name of its own.
#include "e2e/BatchDialogs.h"
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "e2e/ShotChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>

namespace {

using batch_dialogs::kConflict;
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
    EXPECT_TRUE(s.ShotShows(QStringLiteral("viewer"), ShowsSomething));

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

// F2 "my a" → "My a": the picture, its sidecar and its "PS" copy take the
// new case; the user's own folder "ps" is no folder of copies and keeps its
// file. Where "My a.jpg" is another picture, the name is asked about as any
// taken one, and "自动重命名" gives the next free name. (A title with a space:
// the dialog offers it for editing, where it clears a camera-like one.)
TEST(EndToEndRename, F2ThatChangesOnlyTheCase)
{
    const QString oldTitle = QStringLiteral("my a");
    for (const bool taken : {false, true}) {
        ORVANTA_START_SESSION(s);
        s.SetUpReturningUser();
        s.SetProfileValue(QStringLiteral("EditFormat"), 0);
        testing_support::TempDir dir;
        const QString folder =
            MakeFolder(dir, {{QStringLiteral("DSCN0010.jpg"), oldTitle + QStringLiteral(".jpg")},
                             {QStringLiteral("BlueSquare.jpg"), QStringLiteral("sky.jpg")}});
        ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("PS")));
        ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("ps")));
        dir.Copy(testing_support::DataPath(QStringLiteral("BlueSquare.jpg")),
                 QStringLiteral("PS/") + oldTitle + QStringLiteral(".jpg"));
        ASSERT_TRUE(
            testing_support::WriteFile(dir.File(oldTitle + QStringLiteral(".xmp")), "sidecar"));
        ASSERT_TRUE(testing_support::WriteFile(
            dir.File(QStringLiteral("ps/") + oldTitle + QStringLiteral(".jpg")), "mine"));
        if (taken)
            dir.Copy(testing_support::DataPath(QStringLiteral("BlueSquare.jpg")),
                     QStringLiteral("My a.jpg"));
        const auto before = testing_support::FileHashes(folder);
        QProcess& program = s.Start({dir.File(oldTitle + QStringLiteral(".jpg"))});
        ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
        const QString count = taken ? QStringLiteral("/3") : QStringLiteral("/2");
        ASSERT_TRUE(OrvantaSession::WaitFor([&] {
            return s.LastBand().startsWith(u'[') && s.LastBand().contains(count);
        })) << s.LastBand().toStdString();

        ASSERT_TRUE(s.Key(kViewer, QStringLiteral("F2")));
        ASSERT_FALSE(s.WaitForWindow(kRename).isEmpty()) << "F2 opened no rename dialog";
        // The title is selected: the new one replaces it.
        ASSERT_TRUE(s.Key(kRename, QStringLiteral("shift+m y space a")));
        ASSERT_TRUE(s.Key(kRename, QStringLiteral("Return")));
        QString title = QStringLiteral("My a");
        if (taken) {
            ASSERT_FALSE(s.WaitForWindow(kConflict).isEmpty()) << "the taken name was not asked";
            const QRect conflict = s.WindowGeometry(kConflict);
            s.Shot(QStringLiteral("case-taken"));
            ASSERT_TRUE(s.Click(kConflict, conflict.width() - 22 - 30, conflict.height() - 24));
            title = QStringLiteral("My a-1");
        }
        EXPECT_TRUE(s.WaitUntilGone(kRename));
        std::map<QString, QByteArray> expected;
        for (const auto& [name, hash] : before) {
            QString now = name;
            if (!name.startsWith(QStringLiteral("ps/")))
                now.replace(oldTitle + u'.', title + u'.');
            expected[now] = hash;
        }
        EXPECT_TRUE(OrvantaSession::WaitFor([&] {
            return testing_support::FileHashes(folder) == expected;
        })) << QDir(folder).entryList(QDir::Files).join(u'|').toStdString();
        ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
        s.Shot(QStringLiteral("viewer-renamed"));
        LeaveViewerAndQuit(s, program);
    }
}
