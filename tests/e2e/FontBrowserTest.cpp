// The font browser as a user reaches it: a folder of font files in the main
// dialog, Enter, the keys of the font window, the installed fonts from the
// history tree, Ctrl+Tab between the picture viewer and the font window, and
// installing a font with a recording fc-cache on PATH; the font window under a
// window manager (Alt+F4, a click after Enter), links that lead nowhere, and
// the installed fonts by their own names.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "fonts/FontFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <sys/stat.h>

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

// Starts the program on the folder (the main dialog opens on the folder it
// showed last) and opens the font window with Enter, on the first font.
QProcess& StartFontWindow(OrvantaSession& s, const QString& folder)
{
    s.SetProfileValue(QStringLiteral("DirSelected"), folder);
    QProcess& program = s.Start({});
    EXPECT_FALSE(s.WaitForWindow(kMain).isEmpty());
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.Trace().contains(QStringLiteral("可浏览字体"));
    })) << s.Trace().join(u'|').toStdString();
    EXPECT_TRUE(s.Key(kMain, QStringLiteral("Return")));
    EXPECT_FALSE(s.WaitForWindow(kFonts).isEmpty()) << "no font window after Enter";
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[1/"); }));
    return program;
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
    EXPECT_TRUE(s.ShotShows(QStringLiteral("switched-to-fonts"), ShowsASample));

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
    EXPECT_TRUE(s.ShotShows(QStringLiteral("handed-mono"), ShowsASample));

    ASSERT_TRUE(s.Key(kFonts, QStringLiteral("Escape")));
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
}

// The window manager's Alt+F4 on the font window ends the program, as the
// window's own Alt+F4 does on a bare server and as it does from the viewer;
// the program ends in order (its profile written).
TEST(EndToEnd, AltF4OnTheFontWindowEndsTheProgram)
{
    for (const auto windowManager :
         {OrvantaSession::WindowManager::Openbox, OrvantaSession::WindowManager::None}) {
        SCOPED_TRACE(windowManager == OrvantaSession::WindowManager::Openbox ? "openbox"
                                                                             : "bare server");
        ORVANTA_START_SESSION_ON(s, windowManager);
        s.SetUpReturningUser();
        testing_support::TempDir dir;
        const QString folder = MakeFontFolder(dir);
        ASSERT_FALSE(folder.isEmpty());
        QProcess& program = StartFontWindow(s, folder);
        EXPECT_TRUE(s.ShotShows(QStringLiteral("font-window"), ShowsASample));

        ASSERT_TRUE(s.Key(kFonts, QStringLiteral("alt+F4")));
        EXPECT_EQ(OrvantaSession::WaitForExit(program), 0) << "the program did not end";
        s.Shot(QStringLiteral("after-alt-f4"));
        EXPECT_EQ(s.ProfileValue(QStringLiteral("FontSizeIndex")), QStringLiteral("11"));
    }
}

// Enter shows the main dialog over the full-screen window; a click on that
// window (the font window, or the viewer) takes it back: the dialog hides
// and the keys page on there.
TEST(EndToEnd, AClickAfterEnterHidesTheMainDialogAndPageDownMovesOn)
{
    struct Row
    {
        const char* what;
        QString window;
        QString next; // the band after Page Down
    };
    const Row rows[] = {
        {"font window", kFonts, QStringLiteral("[2/3] Droid Sans Fallback : 36pt ")},
        {"viewer", kViewer, QStringLiteral("[2/5")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ORVANTA_START_SESSION(s);
        s.SetUpReturningUser();
        testing_support::TempDir dir;
        const bool fonts = row.window == kFonts;
        const QString folder = fonts ? MakeFontFolder(dir) : s.MakePictureFolder();
        ASSERT_FALSE(folder.isEmpty());
        QProcess& program = fonts ? StartFontWindow(s, folder) : s.Start({folder});
        if (!fonts) {
            ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
            ASSERT_TRUE(s.Key(kMain, QStringLiteral("Return")));
            ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
        }
        const QString window = s.WaitForWindow(row.window);
        ASSERT_FALSE(window.isEmpty());

        // Enter: the main dialog over the window, with the keys.
        ASSERT_TRUE(s.Key(row.window, QStringLiteral("Return")));
        ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty()) << "Enter did not show the main dialog";
        const QString main = s.VisibleWindow(kMain);
        EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.FocusedWindow() == main; }));
        s.Shot(QStringLiteral("main-over-window"));

        // A click on the window beside the dialog: the window is active, the dialog gone.
        ASSERT_TRUE(s.Click(row.window, 20, 300));
        EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.FocusedWindow() == window; }))
            << "the click left the keys with " << s.FocusedWindow().toStdString();
        EXPECT_TRUE(s.WaitUntilGone(kMain)) << "the main dialog stayed up";
        s.Shot(QStringLiteral("window-clicked"));

        ASSERT_TRUE(s.Key(row.window, QStringLiteral("Next")));
        EXPECT_TRUE(WaitForBand(s, row.next)) << s.LastBand().toStdString();
        s.Shot(QStringLiteral("paged-on"));

        ASSERT_TRUE(s.Key(row.window, QStringLiteral("Escape")));
        ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
        ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
        EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
    }
}

// A link whose target is gone, and one that points at itself, are listed
// among the fonts: each shows the failure text with its own name at its own
// place, also after F5 reads the folder again, never the font before it.
TEST(EndToEnd, LinksThatLeadNowhereShowTheFailureTextAtTheirPlace)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    testing_support::TempDir dir;
    const QString folder = dir.File(QStringLiteral("fonts"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(kLatinFont, folder + QStringLiteral("/a-serif.ttf")));
    ASSERT_TRUE(QFile::copy(kCjkFont, folder + QStringLiteral("/b-fallback.ttf")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/c-pipe.ttf")).constData(), 0600),
              0);
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/gone.ttf"),
                            folder + QStringLiteral("/d-dangling.ttf")));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/e-self.ttf"),
                            folder + QStringLiteral("/e-self.ttf")));
    ASSERT_TRUE(
        QFile::copy(testing_support::DataPath(QStringLiteral("fonts/LiberationMono-Bold.ttf")),
                    folder + QStringLiteral("/f-mono.ttf")));
    QProcess& program = StartFontWindow(s, folder);
    ASSERT_TRUE(WaitForBand(s, QStringLiteral("[1/6] Liberation Serif : 36pt ")))
        << s.LastBand().toStdString();

    ASSERT_TRUE(s.Key(kFonts, QStringLiteral("Next Next")));
    ASSERT_TRUE(WaitForBand(s, QStringLiteral("[3/6] c-pipe.ttf : 36pt ")))
        << s.LastBand().toStdString();
    const QImage pipe = s.ShotUntil(QStringLiteral("pipe"), ShowsASample);
    EXPECT_TRUE(ShowsASample(pipe));
    for (const QString& name : {QStringLiteral("d-dangling.ttf"), QStringLiteral("e-self.ttf")}) {
        const QString place =
            name.startsWith(u'd') ? QStringLiteral("[4/6] ") : QStringLiteral("[5/6] ");
        ASSERT_TRUE(s.Key(kFonts, QStringLiteral("Next")));
        EXPECT_TRUE(WaitForBand(s, place + name + QStringLiteral(" : 36pt ")))
            << s.LastBand().toStdString();
        // Its own failure text, not the sample or the text of the file before.
        const QImage shot = s.ShotUntil(name, [&](const QImage& image) { return image != pipe; });
        EXPECT_NE(shot, pipe) << name.toStdString();
        // Read again (F5), it stays what it is; + then writes its line anew.
        ASSERT_TRUE(s.Key(kFonts, QStringLiteral("F5 plus")));
        EXPECT_TRUE(WaitForBand(s, place + name + QStringLiteral(" : 42pt ")))
            << s.LastBand().toStdString();
        ASSERT_TRUE(s.Key(kFonts, QStringLiteral("minus")));
        EXPECT_TRUE(WaitForBand(s, place + name + QStringLiteral(" : 36pt ")))
            << s.LastBand().toStdString();
    }
    ASSERT_TRUE(s.Key(kFonts, QStringLiteral("Next")));
    EXPECT_TRUE(WaitForBand(s, QStringLiteral("[6/6] Liberation Mono : 36pt ")))
        << s.LastBand().toStdString();

    ASSERT_TRUE(s.Key(kFonts, QStringLiteral("Escape")));
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
}

// The installed fonts as the user installed them: every family once by its
// own name, though two makers' copies of one are installed (fontconfig
// tells them apart by foundry), and none of the font database's generic
// names ("Sans Serif", "Serif", "Monospace"), which name no font.
TEST(EndToEnd, TheInstalledFontsAreEachFamilyOnceByItsOwnName)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    // A second maker's Liberation Mono beside the system's, in the user's fonts.
    const QString userFonts = s.DataHome() + QStringLiteral("/fonts");
    ASSERT_TRUE(QDir().mkpath(userFonts));
    ASSERT_TRUE(testing_support::WriteFile(userFonts + QStringLiteral("/mono-test.ttf"),
                                           font_fixtures::GoodFontOfVendor("TEST")));
    const QString pictures = s.MakePictureFolder();
    QProcess& program = s.Start({pictures});
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("ctrl+h")));
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Home")));
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Return")));
    ASSERT_FALSE(s.WaitForWindow(kFonts).isEmpty()) << "no font window for the installed fonts";
    ASSERT_TRUE(WaitForBand(s, QStringLiteral("[1/"))) << s.LastBand().toStdString();
    EXPECT_TRUE(s.ShotShows(QStringLiteral("installed-first"), ShowsASample));

    // Page through them all, one family a step.
    const QRegularExpression line(QStringLiteral(R"(^\[(\d+)/(\d+)\] (.*) : 36pt $)"));
    const int count = line.match(s.LastBand()).captured(2).toInt();
    ASSERT_GT(count, 1) << s.LastBand().toStdString();
    QStringList families{line.match(s.LastBand()).captured(3)};
    for (int i = 2; i <= count; ++i) {
        ASSERT_TRUE(s.Key(kFonts, QStringLiteral("Next")));
        ASSERT_TRUE(WaitForBand(s, QStringLiteral("[%1/%2] ").arg(i).arg(count)))
            << s.LastBand().toStdString();
        families << line.match(s.LastBand()).captured(3);
    }
    s.Shot(QStringLiteral("installed-last"));
    const std::string listed = families.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(families.count(QStringLiteral("Liberation Mono")), 1) << listed;
    EXPECT_EQ(QSet<QString>(families.begin(), families.end()).size(), families.size()) << listed;
    for (const QString& family : families) {
        EXPECT_FALSE(family.isEmpty()) << listed;
        EXPECT_FALSE(family.endsWith(u']')) << family.toStdString();
        for (const char* generic : {"Sans Serif", "Serif", "Monospace"})
            EXPECT_NE(family, QLatin1String(generic));
    }

    ASSERT_TRUE(s.Key(kFonts, QStringLiteral("Escape")));
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
}
