// The font browser as a user reaches it: a folder of font files in the main
// dialog, Enter, the keys of the font window, the installed fonts from the
// history tree, Ctrl+Tab between the picture viewer and the font window, and
// installing a font with a recording fc-cache on PATH.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using program_windows::kMain;
using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;
const QString kFonts = QStringLiteral("字体浏览");
using program_windows::kAbout;

const QString kLatinFont =
    QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf");
const QString kCjkFont =
    QStringLiteral("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf");

// A folder of three fonts: a Latin one, a CJK one and the bold mono fixture.
QString MakeFontFolder(const testing_support::TempDir& dir)
{
    const QString folder = dir.File(QStringLiteral("fonts"));
    QDir().mkpath(folder);
    if (!QFile::copy(kLatinFont, folder + QStringLiteral("/1 serif.ttf")) ||
        !QFile::copy(kCjkFont, folder + QStringLiteral("/2 fallback.ttf")) ||
        !QFile::copy(testing_support::DataPath(QStringLiteral("fonts/LiberationMono-Bold.ttf")),
                     folder + QStringLiteral("/3 mono.ttf")))
        return {};
    return folder;
}

bool WaitForBand(const OrvantaSession& s, const QString& start)
{
    return OrvantaSession::WaitFor([&] { return s.LastBand().startsWith(start); });
}

// The font window covers the screen with its light sheet and draws a sample
// on it: more than the background's few colours.
bool ShowsASample(const QImage& shot)
{
    if (shot.isNull() || QColor(shot.pixel(5, 5)).lightness() < 230)
        return false;
    return OrvantaSession::DistinctColours(shot) >= 32;
}

} // namespace

TEST(EndToEnd, AFolderOfFontsIsBrowsedPagedEnlargedAndLeft)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    testing_support::TempDir dir;
    const QString folder = MakeFontFolder(dir);
    ASSERT_FALSE(folder.isEmpty()) << "the fonts of fonts-liberation and fonts-droid-fallback";
    // The main dialog opens on the folder it showed last.
    s.SetProfileValue(QStringLiteral("DirSelected"), folder);
    QProcess& program = s.Start({});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.Trace().contains(QStringLiteral("可浏览字体"));
    })) << s.Trace().join(u'|').toStdString();
    s.Shot(QStringLiteral("main-browsable-fonts"));

    // Enter: the font window on the first font, the dialog gone.
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Return")));
    ASSERT_FALSE(s.WaitForWindow(kFonts).isEmpty()) << "no font window after Enter";
    EXPECT_TRUE(s.WaitUntilGone(kMain));
    EXPECT_TRUE(WaitForBand(s, QStringLiteral("[1/3] Liberation Serif : 36pt ")))
        << s.LastBand().toStdString();
    const QImage latin = s.ShotUntil(QStringLiteral("latin-font"), ShowsASample);
    EXPECT_TRUE(ShowsASample(latin));

    // Page Down: the CJK font, another picture.
    ASSERT_TRUE(s.Key(kFonts, QStringLiteral("Next")));
    EXPECT_TRUE(WaitForBand(s, QStringLiteral("[2/3] Droid Sans Fallback : 36pt ")))
        << s.LastBand().toStdString();
    const QImage cjk =
        s.ShotUntil(QStringLiteral("cjk-font"), [&](const QImage& shot) { return shot != latin; });
    EXPECT_NE(cjk, latin) << "Page Down showed the same screen";

    // +: larger.
    ASSERT_TRUE(s.Key(kFonts, QStringLiteral("plus")));
    EXPECT_TRUE(WaitForBand(s, QStringLiteral("[2/3] Droid Sans Fallback : 42pt ")))
        << s.LastBand().toStdString();
    const QImage larger =
        s.ShotUntil(QStringLiteral("cjk-font-42"), [&](const QImage& shot) { return shot != cjk; });
    EXPECT_NE(larger, cjk);

    // F1: the help on the font window's keys.
    ASSERT_TRUE(s.Key(kFonts, QStringLiteral("F1")));
    ASSERT_FALSE(s.WaitForWindow(kAbout).isEmpty()) << "no help after F1";
    s.Shot(QStringLiteral("help-page-2"));
    ASSERT_TRUE(s.Key(kAbout, QStringLiteral("Escape")));
    EXPECT_TRUE(s.WaitUntilGone(kAbout));

    // Esc: back to the main dialog, which Esc then closes.
    ASSERT_TRUE(s.Key(kFonts, QStringLiteral("Escape")));
    EXPECT_TRUE(s.WaitUntilGone(kFonts));
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty()) << "the dialog did not come back";
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
}

TEST(EndToEnd, TheHistoryTreesInstalledFontsNodeOpensTheInstalledFonts)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString pictures = s.MakePictureFolder();
    QProcess& program = s.Start({pictures});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    // Ctrl+H: the history tree; Home: its first node, "系统已安装字体"; Enter.
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("ctrl+h")));
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Home")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.Trace().contains(QStringLiteral("已安装字体"));
    })) << s.Trace().join(u'|').toStdString();
    s.Shot(QStringLiteral("history-installed-fonts"));
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Return")));
    ASSERT_FALSE(s.WaitForWindow(kFonts).isEmpty()) << "no font window for the installed fonts";
    EXPECT_TRUE(WaitForBand(s, QStringLiteral("[1/"))) << s.LastBand().toStdString();
    const QImage first = s.ShotUntil(QStringLiteral("installed-first"), ShowsASample);
    EXPECT_TRUE(ShowsASample(first));
    ASSERT_TRUE(s.Key(kFonts, QStringLiteral("End")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return !s.LastBand().startsWith("[1/"); }));
    s.Shot(QStringLiteral("installed-last"));
    // Nothing to install among the installed fonts.
    ASSERT_TRUE(s.Key(kFonts, QStringLiteral("alt+i")));
    EXPECT_TRUE(OrvantaSession::WaitFor(
        [&] { return s.Trace().contains(QStringLiteral("本字体已安装！")); }));

    ASSERT_TRUE(s.Key(kFonts, QStringLiteral("Escape")));
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
}

// Pictures and a font in one folder: the viewer on a picture, Ctrl+Tab to
// the font and back to the picture; installing the font runs fc-cache on the user's
// font folder.
TEST(EndToEnd, CtrlTabSwitchesBetweenViewerAndFontsAndAltIInstalls)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_TRUE(
        QFile::copy(testing_support::DataPath(QStringLiteral("fonts/LiberationMono-Bold.ttf")),
                    folder + QStringLiteral("/mono.ttf")));
    testing_support::TempDir tools;
    const QString bin = tools.File(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString log = tools.File(QStringLiteral("fc-cache.log"));
    testing_support::WriteFile(bin + QStringLiteral("/fc-cache"),
                               "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + QFile::encodeName(log) +
                                   "'\n");
    QFile::setPermissions(bin + QStringLiteral("/fc-cache"),
                          QFile::permissions(bin + QStringLiteral("/fc-cache")) |
                              QFileDevice::ExeOwner);
    s.PrependPath(bin);

    // Started on a picture: the viewer shows it at once.
    QProcess& program = s.Start({folder + QStringLiteral("/p3.jpg")});
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    EXPECT_TRUE(WaitForBand(s, QStringLiteral("[3/5"))) << s.LastBand().toStdString();

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+Tab")));
    ASSERT_FALSE(s.WaitForWindow(kFonts).isEmpty()) << "Ctrl+Tab did not switch to the fonts";
    EXPECT_TRUE(s.WaitUntilGone(kViewer));
    EXPECT_TRUE(WaitForBand(s, QStringLiteral("[1/1] Liberation Mono : 36pt ")))
        << s.LastBand().toStdString();
    s.ShotUntil(QStringLiteral("switched-to-fonts"), ShowsASample);

    ASSERT_TRUE(s.Key(kFonts, QStringLiteral("alt+i")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.Trace().contains(QStringLiteral("安装字体成功！"));
    })) << s.Trace().join(u'|').toStdString();
    const QString home = QFileInfo(s.ProfilePath()).dir().absoluteFilePath(QStringLiteral("../.."));
    const QString fontsFolder = QDir::cleanPath(home + QStringLiteral("/data/fonts"));
    EXPECT_TRUE(QFileInfo::exists(fontsFolder + QStringLiteral("/mono.ttf")));
    EXPECT_EQ(QString::fromUtf8(testing_support::ReadFile(log)).trimmed(), fontsFolder);

    ASSERT_TRUE(s.Key(kFonts, QStringLiteral("ctrl+Tab")));
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty()) << "Ctrl+Tab did not switch back";
    EXPECT_TRUE(s.WaitUntilGone(kFonts));
    s.Shot(QStringLiteral("switched-back"));

    LeaveViewerAndQuit(s, program);
}

// A font file opened with the program (the desktop's association, or a
// second start): the font browser at that font.
TEST(EndToEnd, AFontFileOnTheCommandLineOpensTheFontBrowserAtIt)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    testing_support::TempDir dir;
    const QString folder = MakeFontFolder(dir);
    ASSERT_FALSE(folder.isEmpty());
    QProcess& program = s.Start({folder + QStringLiteral("/2 fallback.ttf")});
    ASSERT_FALSE(s.WaitForWindow(kFonts).isEmpty()) << "no font window for the font file";
    EXPECT_TRUE(WaitForBand(s, QStringLiteral("[2/3] Droid Sans Fallback : 36pt ")))
        << s.LastBand().toStdString();
    EXPECT_TRUE(s.VisibleWindow(kMain).isEmpty());

    QProcess& second = s.Start({folder + QStringLiteral("/3 mono.ttf")});
    EXPECT_EQ(OrvantaSession::WaitForExit(second), 0);
    EXPECT_TRUE(WaitForBand(s, QStringLiteral("[3/3] Liberation Mono : 36pt ")))
        << s.LastBand().toStdString();
    s.ShotUntil(QStringLiteral("handed-mono"), ShowsASample);

    ASSERT_TRUE(s.Key(kFonts, QStringLiteral("Escape")));
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
}
