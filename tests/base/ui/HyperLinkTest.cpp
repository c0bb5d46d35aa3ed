#include "base/ui/HyperLink.h"
#include "platform/Beep.h"
#include "support/EventWait.h"
#include "support/ModalHelper.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

class HyperLinkTest : public ::testing::Test
{
protected:
    void SetUp() override { window.resize(300, 100); }

    void Show(CHyperLink* link)
    {
        link->move(10, 10);
        window.show();
        window.activateWindow();
        // Focus and key presses need an active window, and the link's colour depends on its focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // The text of the next message box, which is then closed with Enter.
    static std::shared_ptr<QString> CatchMessage()
    {
        // Shared between the caller and the handler, because the handler may fill it long after
        // this function has returned. Call CatchMessage before the step that opens the box; the
        // string stays empty until then.
        auto shown = std::make_shared<QString>();
        WhenModal([shown](QWidget* box) {
            *shown = box->findChild<QLabel*>(QStringLiteral("MessageText"))->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        return shown;
    }

    // What the desktop's xdg-open was asked to open, once it was.
    QStringList Opened(qsizetype count = 1) const
    {
        // The caller checks what came.
        testing_support::ProcessEventsUntil([&] { return browser.Arguments().size() >= count; },
                                            5000);
        // After five seconds this returns whatever has arrived, possibly too little, so a missing
        // launch fails in the caller's comparison and does not hang the test.
        return browser.Arguments();
    }

    testing_support::StandInProgram browser{QStringLiteral("xdg-open")};
    QWidget window;
};

} // namespace

TEST_F(HyperLinkTest, TargetOnlyLinkShowsTargetAndOpensOnClick)
{
    auto* link = new CHyperLink(&window);
    link->SetURL(QStringLiteral("https://example.org/orvanta"));
    Show(link);
    EXPECT_EQ(link->text(), QStringLiteral("https://example.org/orvanta"));
    EXPECT_EQ(link->toolTip(), link->GetURL());
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(link->CurrentColor(), CHyperLink::kLinkColor);
    // The label shrinks to its single line of text, so the area beside the words is not part of
    // the link.
    EXPECT_EQ(link->size(), link->fontMetrics().size(Qt::TextSingleLine, link->text()));

    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(Opened(), QStringList{QStringLiteral("https://example.org/orvanta")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return link->IsVisited(); }, 5000));
    // The click gave the link the focus, and a focused link shows the active colour, which would
    // cover the visited one.
    link->clearFocus();
    EXPECT_EQ(link->CurrentColor(), CHyperLink::kVisitedColor);
}

TEST_F(HyperLinkTest, TextBecomesTargetAndSpaceOpensIt)
{
    auto* link = new CHyperLink(QStringLiteral("https://example.org/help"), &window);
    Show(link);
    EXPECT_EQ(link->GetURL(), QStringLiteral("https://example.org/help"));
    link->setFocus();
    EXPECT_EQ(link->CurrentColor(), CHyperLink::kActiveColor);
    QTest::keyClick(link, Qt::Key_Space);
    EXPECT_EQ(Opened().size(), 1);
}

TEST_F(HyperLinkTest, OpenOnPressOpensOnce)
{
    auto* link = new CHyperLink(QStringLiteral("https://example.org/a"), &window);
    // The first argument names style bits to remove, the second those to add.
    link->ModifyLinkStyle(0, CHyperLink::kDownClick);
    Show(link);
    QTest::mousePress(link, Qt::LeftButton);
    EXPECT_EQ(Opened().size(), 1);
    QTest::mouseRelease(link, Qt::LeftButton);
    // Gives a second, unwanted launch on release the time to show up before the count is checked.
    QTest::qWait(200);
    EXPECT_EQ(browser.Arguments().size(), 1);
}

TEST_F(HyperLinkTest, HoverColourOnlyWithItsStyleBit)
{
    auto* link = new CHyperLink(QStringLiteral("https://example.org/b"), &window);
    link->ModifyLinkStyle(CHyperLink::kGetFocusOnClick, 0);
    Show(link);
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(link, &enter);
    EXPECT_EQ(link->CurrentColor(), CHyperLink::kLinkColor);
    link->ModifyLinkStyle(0, CHyperLink::kUseHover);
    // No new enter event is sent: the link remembered that the pointer was inside, although the
    // style bit was still missing then.
    EXPECT_EQ(link->CurrentColor(), CHyperLink::kHoverColor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    EXPECT_EQ(link->CurrentColor(), CHyperLink::kLinkColor);
}

TEST_F(HyperLinkTest, UnopenableTargetBeepsAndSaysWhy)
{
    const QString missing = QDir::tempPath() + QStringLiteral("/no-such-folder/page.html");
    auto* link = new CHyperLink(missing, &window);
    Show(link);
    // The beep counter runs on across tests, so only its increase is compared.
    const int beeps = platform::BeepCount();
    const auto shown = CatchMessage();
    // A missing local file is found out during the call itself: it returns false, the box has been
    // shown and closed by then, and xdg-open is not asked.
    EXPECT_FALSE(link->GotoURL());
    EXPECT_EQ(platform::BeepCount(), beeps + 1);
    EXPECT_EQ(*shown, QStringLiteral("Can't open link:\n\nThe specified path was not found."));
    EXPECT_FALSE(link->IsVisited());
    EXPECT_TRUE(browser.Arguments().isEmpty());
}

TEST_F(HyperLinkTest, ALinkNoBrowserAnswersBeepsAndSaysWhy)
{
    testing_support::StandInProgram noBrowser(QStringLiteral("xdg-open"), 3);
    auto* link = new CHyperLink(QStringLiteral("https://example.org/c"), &window);
    Show(link);
    const int beeps = platform::BeepCount();
    const auto shown = CatchMessage();
    // True means only that the request was handed over. The refusal becomes known later, so the
    // message has to be waited for and the link stays unvisited.
    EXPECT_TRUE(link->GotoURL());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown->isEmpty(); }, 5000));
    EXPECT_EQ(platform::BeepCount(), beeps + 1);
    EXPECT_EQ(*shown, QStringLiteral("Can't open link:\n\nThere is no application associated\n"
                                     "with the given filename extension."));
    EXPECT_FALSE(link->IsVisited());
    EXPECT_EQ(noBrowser.Arguments(), QStringList{QStringLiteral("https://example.org/c")});
}
