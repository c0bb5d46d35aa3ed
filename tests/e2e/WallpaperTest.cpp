// The viewer's "设为桌面" commands through the real program: the context
// menu, the question, and a recording gsettings first on PATH in place of
// the desktop's own.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "e2e/ShotChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUrl>

namespace {

using program_windows::kMain;
using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;
using program_windows::StartViewer;
// The program's message boxes, whatever their caption.
const QString kMessageBox = QStringLiteral("Orvanta");
const QString kFolderChooser = QStringLiteral("Orvanta 选择目标文件夹");

using shot_checks::ShowsSomething;

// Answers the box with the key and waits for the next box (a new window).
bool AnswerAndWaitForTheNextBox(const OrvantaSession& s, const QString& keys)
{
    const QString box = s.WaitForWindow(kMessageBox);
    return !box.isEmpty() && s.Key(kMessageBox, keys) && OrvantaSession::WaitFor([&] {
        const QString next = s.VisibleWindow(kMessageBox);
        return !next.isEmpty() && next != box;
    });
}

// A gsettings that writes each call's arguments, apart by tabs, one call a line.
class RecordingGsettings
{
public:
    RecordingGsettings()
    {
        const QString script = m_dir.File(QStringLiteral("gsettings"));
        QDir().mkpath(m_dir.File(QStringLiteral("values")));
        testing_support::WriteFile(
            script, testing_support::GsettingsStandIn(Log(), m_dir.File(QStringLiteral("values"))));
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    QString Folder() const { return m_dir.Path(); }
    QString Log() const { return m_dir.File(QStringLiteral("calls.log")); }
    // The value given for the key by the last call that set it, unquoted.
    QString Value(const QString& key) const
    {
        QString value;
        const QString text = QString::fromUtf8(testing_support::ReadFile(Log()));
        for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList call = line.split(u'\t');
            if (call.value(0) == QLatin1String("set") && call.value(2) == key)
                value = call.value(3).mid(1).chopped(1);
        }
        return value;
    }
    bool Called() const { return QFile::exists(Log()); }
    void Clear() const { QFile::remove(Log()); }

private:
    testing_support::TempDir m_dir;
};

void UseStandIn(OrvantaSession& s, const RecordingGsettings& gsettings, bool gnome)
{
    s.SetEnvironment(QStringLiteral("PATH"),
                     gsettings.Folder() + u':' + qEnvironmentVariable("PATH"));
    if (gnome)
        s.SetEnvironment(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
}

// Opens the context menu with the menu key and chooses the wallpaper
// sub-menu's item (0 centred, 1 tiled, 2 stretched). Up first goes to the
// menu's last item; the sub-menu sits above "文件" and the four frame
// commands at the end.
bool ChooseWallpaperItem(const OrvantaSession& s, int item)
{
    QString keys = QStringLiteral("Menu Up Up Up Up Up Up Right");
    for (int i = 0; i < item; ++i)
        keys += QStringLiteral(" Down");
    return s.Key(kViewer, keys + QStringLiteral(" Return"));
}

} // namespace

TEST(EndToEndWallpaper, EachStyleSetsTheShownPictureAfterYes)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    RecordingGsettings gsettings;
    UseStandIn(s, gsettings, true);
    QProcess& program = StartViewer(s, folder + QStringLiteral("/p1.jpg"));

    const struct
    {
        const char* label;
        const char* option;
    } rows[] = {{"centred", "centered"}, {"tiled", "wallpaper"}, {"stretched", "stretched"}};
    for (int item = 0; item < 3; ++item) {
        const auto& row = rows[item];
        gsettings.Clear();
        ASSERT_TRUE(ChooseWallpaperItem(s, item)) << row.label;
        ASSERT_FALSE(s.WaitForWindow(kMessageBox).isEmpty()) << "no question: " << row.label;
        EXPECT_TRUE(s.ShotShows(QStringLiteral("question-%1").arg(QLatin1String(row.label)),
                                ShowsSomething));
        // The question goes and the desktop's answer comes.
        ASSERT_TRUE(AnswerAndWaitForTheNextBox(s, QStringLiteral("Return")))
            << "no success box: " << row.label;
        ASSERT_TRUE(gsettings.Called()) << row.label;
        EXPECT_TRUE(
            s.ShotShows(QStringLiteral("done-%1").arg(QLatin1String(row.label)), ShowsSomething));
        EXPECT_EQ(QUrl(gsettings.Value(QStringLiteral("picture-uri"))).toLocalFile(),
                  folder + QStringLiteral("/p1.jpg"))
            << row.label;
        EXPECT_EQ(gsettings.Value(QStringLiteral("picture-uri-dark")),
                  gsettings.Value(QStringLiteral("picture-uri")));
        EXPECT_EQ(gsettings.Value(QStringLiteral("picture-options")),
                  QString::fromLatin1(row.option));
        ASSERT_TRUE(s.Key(kMessageBox, QStringLiteral("Return")));
        ASSERT_TRUE(s.WaitUntilGone(kMessageBox));
    }
    LeaveViewerAndQuit(s, program);
}

TEST(EndToEndWallpaper, NoSetsNothingAndAnotherDesktopIsToldItFailed)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    RecordingGsettings gsettings;
    UseStandIn(s, gsettings, false);
    QProcess& program = StartViewer(s, folder + QStringLiteral("/p1.jpg"));

    // No.
    ASSERT_TRUE(ChooseWallpaperItem(s, 2));
    ASSERT_FALSE(s.WaitForWindow(kMessageBox).isEmpty()) << "no question";
    ASSERT_TRUE(s.Key(kMessageBox, QStringLiteral("Escape")));
    ASSERT_TRUE(s.WaitUntilGone(kMessageBox));
    s.Shot(QStringLiteral("after-no"));

    // Yes, on a desktop that is not of the GNOME family: gsettings is left
    // alone and the user is told.
    ASSERT_TRUE(ChooseWallpaperItem(s, 0));
    ASSERT_FALSE(s.WaitForWindow(kMessageBox).isEmpty()) << "no question";
    ASSERT_TRUE(AnswerAndWaitForTheNextBox(s, QStringLiteral("Return"))) << "no failure box";
    EXPECT_TRUE(s.ShotShows(QStringLiteral("failed"), ShowsSomething));
    ASSERT_TRUE(s.Key(kMessageBox, QStringLiteral("Return")));
    ASSERT_TRUE(s.WaitUntilGone(kMessageBox));
    EXPECT_FALSE(gsettings.Called());
    LeaveViewerAndQuit(s, program);
}

TEST(EndToEndWallpaper, RandDesktopStartAsksAboutAUsedUpFolderAndNeverSetsTheLastPictureAgain)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    RecordingGsettings gsettings;
    UseStandIn(s, gsettings, true);
    const testing_support::TempDir pictures;
    const QString folder = pictures.Path();
    const QString picture = folder + QStringLiteral("/only.jpg");
    // 640 x 480 on a screen of 1280 x 1024.
    ASSERT_TRUE(QFile::copy(testing_support::DataPath(QStringLiteral("DSCN0010.jpg")), picture));
    s.SetProfileValue(QStringLiteral("RandDeskEnable"), 1);
    s.SetProfileValue(QStringLiteral("RandDeskDir"), folder);

    // A one-picture folder is used up at once: the question comes. Yes opens
    // the batch tools' folder chooser; cancelled, the folder stays.
    QProcess& first = s.Start({QStringLiteral("RandDesktop")});
    ASSERT_FALSE(s.WaitForWindow(kMessageBox).isEmpty()) << "no question";
    EXPECT_TRUE(s.ShotShows(QStringLiteral("question"), ShowsSomething));
    ASSERT_TRUE(s.Key(kMessageBox, QStringLiteral("Return")));
    ASSERT_FALSE(s.WaitForWindow(kFolderChooser).isEmpty()) << "no folder chooser";
    EXPECT_TRUE(s.ShotShows(QStringLiteral("folder-chooser"), ShowsSomething));
    ASSERT_TRUE(s.Key(kFolderChooser, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(first), 0);
    EXPECT_EQ(QUrl(gsettings.Value(QStringLiteral("picture-uri"))).toLocalFile(), picture);
    EXPECT_EQ(gsettings.Value(QStringLiteral("picture-options")), QStringLiteral("centered"));
    EXPECT_EQ(s.ProfileValue(QStringLiteral("RandDeskPhoto")), picture);
    EXPECT_EQ(s.ProfileValue(QStringLiteral("RandDeskDir")), folder);
    EXPECT_EQ(s.ProfileValue(QStringLiteral("RandDeskCount")), QStringLiteral("1"));

    // Asked again; Cancel means never again. The one picture is the last one.
    gsettings.Clear();
    QProcess& second = s.Start({QStringLiteral("RandDesktop")});
    ASSERT_FALSE(s.WaitForWindow(kMessageBox).isEmpty()) << "no second question";
    ASSERT_TRUE(s.Key(kMessageBox, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(second), 0);
    EXPECT_EQ(s.ProfileValue(QStringLiteral("RandDeskCount")), QStringLiteral("-1"));

    QProcess& third = s.Start({QStringLiteral("RandDesktop")});
    EXPECT_EQ(OrvantaSession::WaitForExit(third), 0);
    EXPECT_FALSE(gsettings.Called());
    EXPECT_TRUE(s.VisibleWindow(QStringLiteral(".+")).isEmpty());
}
