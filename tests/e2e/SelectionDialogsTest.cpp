// The jump dialog and the complex selection dialog as a user meets them: Ctrl+G
// in the main dialog and in the viewer, typing to find a picture, Enter to show
// it; Ctrl+S in the viewer to select the shots taken close together.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "e2e/ShotChecks.h"
#include "support/ExifJpeg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using program_windows::kMain;
using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;
const QString kJump = QStringLiteral("Orvanta 转到");
const QString kSelect = QStringLiteral("Orvanta 复杂选择");

using shot_checks::ShowsSomething;

// Five pictures of distinct colours: three shots minutes apart, then two
// more in the afternoon.
QString MakeDatedFolder(const QString& home)
{
    const QString folder = QDir(home).filePath(QStringLiteral("dated"));
    QDir().mkpath(folder);
    const struct
    {
        const char* name;
        const char* taken;
        QColor colour;
    } pictures[] = {
        {"apple", "2008:05:01 10:00:00", QColor(200, 40, 40)},
        {"berry", "2008:05:01 10:05:00", QColor(40, 160, 40)},
        {"cherry", "2008:05:01 10:12:00", QColor(40, 40, 200)},
        {"date", "2008:05:01 14:00:00", QColor(200, 200, 40)},
        {"elder", "2008:05:01 14:03:00", QColor(40, 200, 200)},
    };
    for (const auto& p : pictures) {
        if (!testing_support::WriteExifJpeg(
                QDir(folder).filePath(QString::fromLatin1(p.name) + QStringLiteral(".jpg")),
                p.taken, {}, {}, p.colour))
            return {};
    }
    return folder;
}

} // namespace

TEST(EndToEnd, JumpFromTheMainDialogAndTheViewerThenSelectByTime)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = MakeDatedFolder(QFileInfo(s.ProfilePath()).absolutePath());
    ASSERT_FALSE(folder.isEmpty());
    QProcess& program = s.Start({folder});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());

    // Ctrl+G in the main dialog: the list with its preview; typing finds a
    // picture, Enter shows it in the viewer.
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("ctrl+g")));
    ASSERT_FALSE(s.WaitForWindow(kJump).isEmpty()) << "no jump dialog from the main dialog";
    EXPECT_TRUE(s.ShotShows(QStringLiteral("jump-from-main"), ShowsSomething));
    ASSERT_TRUE(s.Key(kJump, QStringLiteral("c")));
    ASSERT_TRUE(s.Key(kJump, QStringLiteral("h")));
    s.Shot(QStringLiteral("jump-typed-ch"));
    ASSERT_TRUE(s.Key(kJump, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kJump));
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty()) << "no viewer after the jump";
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[3/5"); }))
        << s.LastBand().toStdString();

    // Ctrl+G in the viewer.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+g")));
    ASSERT_FALSE(s.WaitForWindow(kJump).isEmpty()) << "no jump dialog from the viewer";
    EXPECT_TRUE(s.ShotShows(QStringLiteral("jump-from-viewer"), ShowsSomething));
    ASSERT_TRUE(s.Key(kJump, QStringLiteral("e")));
    ASSERT_TRUE(s.Key(kJump, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kJump));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[5/5"); }))
        << s.LastBand().toStdString();

    // Ctrl+S: by time distance (Ctrl+R) from "elder" takes "date" (three
    // minutes before) and stops at the gap before "cherry".
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+s")));
    ASSERT_FALSE(s.WaitForWindow(kSelect).isEmpty()) << "no complex selection dialog";
    ASSERT_TRUE(s.Key(kSelect, QStringLiteral("ctrl+r")));
    s.Shot(QStringLiteral("complex-select"));
    ASSERT_TRUE(s.Key(kSelect, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kSelect));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.Trace().contains(QStringLiteral("已选择2张图片"));
    })) << s.Trace().join(u'|').toStdString();

    LeaveViewerAndQuit(s, program);
}

// A picture whose name is longer than the jump dialog is wide: the status
// line shows the counts and the end of the name, shortened between them,
// rather than running off at the dialog's edge.
TEST(EndToEnd, TheJumpDialogShortensTheStatusOfALongName)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    s.SetProfileValue(QStringLiteral("EditFormat"), 0);
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString longName =
        QStringLiteral("q-start-") + QString(170, u'x') + QStringLiteral("-end");
    ASSERT_TRUE(QFile::copy(folder + QStringLiteral("/p5.jpg"),
                            folder + u'/' + longName + QStringLiteral(".jpg")));
    QProcess& program = s.Start({folder + u'/' + longName + QStringLiteral(".jpg")});
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[6/6"); }))
        << s.LastBand().toStdString();

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+g")));
    ASSERT_FALSE(s.WaitForWindow(kJump).isEmpty()) << "no jump dialog from the viewer";
    // The line as drawn: the counts, "…", the name's end.
    const auto shortened = [&] {
        for (const QString& line : s.Trace())
            if (line.startsWith(QStringLiteral("总共6张")) && line.contains(u'…') &&
                line.endsWith(QStringLiteral("-end")))
                return true;
        return false;
    };
    EXPECT_TRUE(OrvantaSession::WaitFor(shortened)) << s.Trace().join(u'|').toStdString();
    EXPECT_TRUE(s.ShotShows(QStringLiteral("jump-long-name"), ShowsSomething));
    ASSERT_TRUE(s.Key(kJump, QStringLiteral("Escape")));
    EXPECT_TRUE(s.WaitUntilGone(kJump));
    LeaveViewerAndQuit(s, program);
}
