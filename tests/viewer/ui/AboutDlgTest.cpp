#include "viewer/ui/AboutDlg.h"

#include "base/MessageBoxCodes.h"
#include "base/ui/DlgItem.h"
#include "base/ui/HyperLink.h"
#include "options/AppState.h"
#include "options/VersionCheck.h"
#include "platform/Profile.h"
#include "support/FakeViewerHost.h"
#include "support/LoopbackHttpServer.h"
#include "support/ModalHelper.h"
#include "support/TestSupport.h"
#include "viewer/ui/HelpPages.h"
#include "viewer/ui/HelpRichEditCtrl.h"
#include "viewer/ui/PhotoView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QUrl>
#include <QWheelEvent>

using testing_support::HttpReply;
using testing_support::LoopbackHttpServer;

namespace {

QString ItemText(const CAboutDlg& dialog, int id)
{
    return GetDlgItemText(dialog.GetDlgItem(id));
}

// The constructor already fills in the text, so the dialog need not be shown.
QString PageText(int page)
{
    CAboutDlg dialog(page);
    return dialog.GetHelpCtrl()->toPlainText();
}

// The fragment of the document that holds text.
QTextFragment FindFragment(const QTextDocument& document, const QString& text)
{
    // Qt splits a block into fragments where the character format changes, and the whole fragment
    // must match. A word inside a longer run of one format is therefore not found.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().text() == text)
                return it.fragment();
    // A miss gives an invalid fragment with a default format, which is neither bold nor in the key
    // colour.
    return {};
}

// Keyboard focus needs an active window. The function returns void because ASSERT_TRUE leaves it
// with a plain return; the calling test then goes on with the failure recorded.
void Show(CAboutDlg& dialog)
{
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
}

// A version page on the loopback server and the update check pointed at it.
class UpdateSite
{
public:
    // The default version is newer than the program's own 4.4d; pass an older one for a program
    // that is up to date.
    explicit UpdateSite(const char* version = "4.5", const char* date = "2009-04-01")
    {
        // A proxy setting left in the profile could lead the request away from the loopback
        // server.
        CProfile::Remove(QStringLiteral("ProxyEnable"));
        CProfile::WriteString(QString::fromLatin1(kVersionUrlKey),
                              server.Url(QStringLiteral("/app/orvanta/version2.asp")));
        // The body is two assignments, OrvantaVersion = "4.5"; and OrvantaDate = "2009-04-01";
        // each on its own line.
        server.SetDefaultReply(HttpReply::Ok(QByteArray("OrvantaVersion = \"") + version +
                                             "\";\nOrvantaDate = \"" + date + "\";\n"));
    }
    // The key goes before the server member is destroyed, so no later check is pointed at a server
    // that has stopped.
    ~UpdateSite() { CProfile::Remove(QString::fromLatin1(kVersionUrlKey)); }

    LoopbackHttpServer server;
};

} // namespace

TEST(AboutDlg, TitleVersionLineAndLinks)
{
    // Must exist before the first click, which would otherwise start the desktop's own browser.
    testing_support::StandInProgram browser(QStringLiteral("xdg-open"));
    CAboutDlg dialog(0);
    EXPECT_EQ(dialog.GetTitle(), QStringLiteral("关于 Orvanta v4.4d"));
    EXPECT_EQ(dialog.GetTemplateId(), 148);
    EXPECT_EQ(ItemText(dialog, kIdAboutVersion), QStringLiteral("V4.4d / 编译时间：Mar  1 2009"));
    EXPECT_EQ(ItemText(dialog, IDOK), QStringLiteral("确定"));
    // Without a running application there is no check to report on yet.
    EXPECT_EQ(ItemText(dialog, kIdAboutStatus), QStringLiteral("正在从网络获取版本信息……"));

    const struct
    {
        int id;
        const char* text;
        const char* url;
    } links[] = {
        {kIdAboutGuestbook, "意见建议", CAboutDlg::kGuestbookUrl},
        {kIdAboutHomePage, "在线帮助/最新下载", CAboutDlg::kHomePageUrl},
        {kIdAboutPhotoOfTheDay, "国家地理", CAboutDlg::kPhotoOfTheDayUrl},
    };
    Show(dialog);
    for (const auto& link : links) {
        CHyperLink* control = dialog.GetLink(link.id);
        ASSERT_NE(control, nullptr) << link.text;
        EXPECT_EQ(control->text(), QString::fromUtf8(link.text));
        EXPECT_EQ(control->GetURL(), QString::fromLatin1(link.url));
        // The recorded arguments pile up over the clicks, so the wait is for the list to grow and
        // the last entry belongs to this link.
        const qsizetype before = browser.Arguments().size();
        QTest::mouseClick(control, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return browser.Arguments().size() > before; }, 5000))
            << link.text;
        // QUrl may spell an address differently from the constant, so the expected text goes
        // through it too.
        EXPECT_EQ(browser.Arguments().last(), QUrl(QString::fromLatin1(link.url)).toString());
    }
}

TEST(AboutDlg, ShortcutPagesAsTheTablesWriteThem)
{
    // Ends pages 1 and 2 only; the closes field makes the loop check that pages 3 and 4 lack it.
    const QString closing = QStringLiteral("  \n各具体功能项的帮助，请在相应页面中通过F1查看。");
    const struct
    {
        int page;
        // The parts include tabs and line breaks, so they hold the layout of the lines as well as
        // their words.
        QStringList holds;
        bool closes;
    } pages[] = {
        {1,
         {QStringLiteral("图形浏览方式下的快捷键列表：\n\n         <<<<< 控制 >>>>>  \n"
                         "显示主控对话框\tEnter \n退出\tESC \n"),
          QStringLiteral("前一张\tPageUp,UP,LEFT\n"),
          QStringLiteral("停止浏览\tCtrl+S 或 ESC\n\n         <<<<< 重命名 >>>>>  \n"),
          QStringLiteral("选择图片替换\tCtrl+W\n选择图片插入\tIns\n\n")},
         true},
        {2,
         {QStringLiteral("字体浏览方式下的快捷键列表：\n\n         <<<<< 控制 >>>>>  \n"),
          QStringLiteral("安装字体\tAlt+I\n"), QStringLiteral("下划线\tCtrl+U\n\n")},
         true},
        {3,
         {QStringLiteral(
              "快捷键列表(仅在格式化命名和参考图模式下有效)：\n\n切换格式化命名\tCtrl+F\n"),
          QStringLiteral("将本图索引定位到参考图1之前\tCtrl+Lef\n")},
         false},
        {4,
         {QStringLiteral("图像剪切方式下的快捷键列表：\n\n选择剪切区域\t鼠标左键\n"),
          QStringLiteral("切换剪切区域边框颜色\t鼠标右键\n")},
         false},
    };
    for (const auto& p : pages) {
        const QString text = PageText(p.page);
        for (const QString& part : p.holds)
            EXPECT_TRUE(text.contains(part))
                << "page " << p.page << " lacks " << part.toStdString();
        EXPECT_EQ(text.endsWith(closing), p.closes) << "page " << p.page;
    }
    // A page number outside the known ones is accepted and leaves the text empty.
    EXPECT_EQ(PageText(5), QString());
    EXPECT_EQ(PageText(-1), QString());

    // Headings bold, keys in the key colour, one tab stop at 3311 twips.
    CAboutDlg dialog(1);
    const QTextDocument& document = *dialog.GetHelpCtrl()->document();
    EXPECT_EQ(FindFragment(document, QStringLiteral("控制")).charFormat().fontWeight(),
              QFont::Bold);
    EXPECT_EQ(FindFragment(document, QStringLiteral("Ctrl+Shift+Alt+A")).charFormat().foreground(),
              QColor(0, 0, 100));
    EXPECT_NE(FindFragment(document, QStringLiteral("反向选择图片")).charFormat().foreground(),
              QColor(0, 0, 100));
    const QList<QTextOption::Tab> tabs = document.lastBlock().blockFormat().tabPositions();
    ASSERT_EQ(tabs.size(), 1);
    // A twip is 1/1440 inch: at 96 dpi 3311 twips come to about 220.7 pixels.
    EXPECT_NEAR(tabs[0].position, 3311.0 * dialog.GetHelpCtrl()->logicalDpiX() / 1440, 0.5);
}

TEST(AboutDlg, IntroductionInTheOrderOfItsTopics)
{
    CAboutDlg dialog(0);
    const QString text = dialog.GetHelpCtrl()->toPlainText();
    // Each search starts one past the previous hit, at 0 for the first topic. A missing topic
    // gives -1, and the maximum then keeps the old position, so the topics after it are still
    // checked in order.
    qsizetype last = -1;
    for (const char* topic : {"数码照片管理", "wmf", "CR2/CRW", "ttc", "Ctrl+R", "Ctrl+Y", "EMAIL",
                              "Ctrl+M", "EXIF", "F12", "F1 ", "意见建议"}) {
        const qsizetype at = text.indexOf(QString::fromUtf8(topic), last + 1);
        EXPECT_GT(at, last) << topic;
        last = std::max(last, at);
    }
    const QTextFragment key =
        FindFragment(*dialog.GetHelpCtrl()->document(), QStringLiteral("F12"));
    EXPECT_EQ(key.charFormat().fontWeight(), QFont::Bold);
    EXPECT_FALSE(text.contains(u'{'));
}

TEST(AboutDlg, StatusLineFollowsTheUpdateCheck)
{
    UpdateSite site;
    CAppState app;
    CAboutDlg dialog(0);
    // Shown before the check starts, so the line has to change in an open dialog.
    Show(dialog);
    // The logo only closes the dialog until a newer version is known: the
    // line does not send the user to it.
    EXPECT_EQ(ItemText(dialog, kIdAboutStatus), QStringLiteral("正在获取最新版本信息……"));

    app.UpdateCheck().Start(app.Downloader(), 10);
    // The check is finished from here on, so the clock measures only how long the dialog takes to
    // notice: one status tick, with 500 ms to spare.
    app.UpdateCheck().Wait();
    const QString expected = QStringLiteral("最新可用版本：4.5(2009-04-01)，双击logo下载");
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ItemText(dialog, kIdAboutStatus) == expected; },
                                CAboutDlg::kStatusTickMs + 500));
    EXPECT_LE(clock.elapsed(), CAboutDlg::kStatusTickMs + 500);
}

TEST(AboutDlg, LogoDoubleClickDownloadsOnlyWhenANewerVersionIsKnown)
{
    testing_support::StandInProgram browser(QStringLiteral("xdg-open"));
    {
        // 4.3 is older than 4.4d, so the double click only closes the dialog. The block ends this
        // site and program before the second site sets the same profile key.
        UpdateSite site("4.3", "2008-12-24");
        CAppState app;
        app.UpdateCheck().Start(app.Downloader(), 10);
        app.UpdateCheck().Wait();
        CAboutDlg dialog(0);
        Show(dialog);
        QTest::mouseDClick(&dialog, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 2000));
        EXPECT_FALSE(browser.WaitForRun(300));
    }
    UpdateSite site;
    CAppState app;
    app.UpdateCheck().Start(app.Downloader(), 10);
    app.UpdateCheck().Wait();
    CAboutDlg dialog(0);
    Show(dialog);
    QTest::mouseDClick(&dialog, Qt::LeftButton, {}, QPoint(10, 10));
    // Lets pending events run, so that a close set off by the double click would show.
    QTest::qWait(50);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_TRUE(browser.WaitForRun());
    // The whole list is compared, so this also shows that the first half started no browser.
    EXPECT_EQ(browser.Arguments(), QStringList{QString::fromLatin1(kDownloadPageUrl)});
}

TEST(AboutDlg, KeysAndWheelScrollTheTextOthersReachTheDialog)
{
    CAboutDlg dialog(1);
    Show(dialog);
    CHelpRichEditCtrl* help = dialog.GetHelpCtrl();
    EXPECT_EQ(QApplication::focusWidget(), help);
    QScrollBar* bar = help->verticalScrollBar();
    // With less text the steps below could run into the end of the range and hide a wrong step.
    ASSERT_GT(bar->maximum(), 4 * bar->pageStep()) << "the viewer's page is several pages long";
    const int line = help->fontMetrics().lineSpacing();
    EXPECT_EQ(bar->singleStep(), line);

    // Each step starts where the last one left the bar: Down gives one line, PageDown adds a page,
    // Up takes the line off again and PageUp returns to 0.
    const struct
    {
        Qt::Key key;
        int expected;
    } steps[] = {
        {Qt::Key_End, bar->maximum()}, {Qt::Key_Home, 0},
        {Qt::Key_Down, line},          {Qt::Key_PageDown, line + bar->pageStep()},
        {Qt::Key_Up, bar->pageStep()}, {Qt::Key_PageUp, 0},
    };
    for (const auto& step : steps) {
        QTest::keyClick(help, step.key);
        EXPECT_EQ(bar->value(), step.expected) << QTest::toString(step.key);
    }

    // One line per notch, down for a negative turn, from anywhere in the dialog.
    auto turn = [&](QWidget* target, int delta) {
        // An angle delta of 120 is one notch of a usual wheel.
        QWheelEvent wheel(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    };
    turn(help->viewport(), -120);
    EXPECT_EQ(bar->value(), line);
    // Two notches over a label outside the text still scroll it, from 1 line to 3.
    turn(dialog.GetDlgItem(kIdAboutVersion), -240);
    EXPECT_EQ(bar->value(), 3 * line);
    // Half a notch moves nothing but is remembered; the second half completes it and takes the bar
    // from 3 lines to 2.
    turn(help->viewport(), 60);
    EXPECT_EQ(bar->value(), 3 * line);
    turn(help->viewport(), 60);
    EXPECT_EQ(bar->value(), 2 * line);

    // Enter is the dialog's: it presses "确定".
    QTest::keyClick(help, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), IDOK);
}

// F1 in the viewer opens the viewer's page (the main dialog's test holds
// its own F1 to the introduction).
TEST(AboutDlg, F1InTheViewerOpensItsPage)
{
    testing_support::ViewerFixture f(testing_support::ViewerFolder().Pictures(
        {QStringLiteral("blue.jpg")}, {QStringLiteral("BlueSquare.jpg")}));
    ASSERT_NE(f.view, nullptr);
    // Stays -1 if the modal window that comes up is not the about dialog.
    int page = -1;
    // Set up before the key press, because the modal dialog holds up f.Key until something closes
    // it. The handler closes whatever window came, so a wrong one does not hang the test.
    WhenModal([&page](QWidget* modal) {
        if (auto* about = qobject_cast<CAboutDlg*>(modal))
            page = about->Page();
        modal->close();
    });
    f.Key(Qt::Key_F1);
    EXPECT_EQ(page, kHelpViewer);
}
