/*
 * Feeds idle and movement ticks to the shared cursor hider and checks both its own state and Qt's
 * override cursor. The state is read at once, while the cursor may change only when events are
 * processed, hence WaitForCursor. The fixture makes the hider visible and unpinned before each
 * test.
 */
#include "base/CursorHider.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QDeadlineTimer>
#include <QGuiApplication>

#include <thread>

namespace {

bool BlankCursorShown()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::BlankCursor;
}

// Lets the queued cursor change reach the user-interface thread.
bool WaitForCursor(bool blank)
{
    // Each pass handles events for at most 50 ms, and after five seconds the wait ends, so a
    // cursor that never changes fails the test instead of hanging it.
    QDeadlineTimer deadline(5000);
    while (BlankCursorShown() != blank && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return BlankCursorShown() == blank;
}

class CursorHiderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hider.SetMainShownQuery([this] { return mainShown; });
        hider.Show(true, false, false);
        ASSERT_TRUE(WaitForCursor(false));
    }
    // The query captures this fixture, but the singleton outlives it; left installed, it would
    // read a destroyed object.
    void TearDown() override { hider.SetMainShownQuery({}); }

    CCursorHider& hider = CCursorHider::Instance();
    bool mainShown = false;
};

} // namespace

TEST_F(CursorHiderTest, HidesOnTheFifthIdleTickAndShowsOnMovement)
{
    for (int i = 0; i < 4; ++i)
        hider.AutoHide(true);
    EXPECT_TRUE(hider.IsVisible());
    hider.AutoHide(true);
    EXPECT_FALSE(hider.IsVisible());
    // Hiding also sets the count back to zero.
    EXPECT_EQ(hider.IdleCount(), 0);
    EXPECT_TRUE(WaitForCursor(true));
    hider.AutoHide(false);
    EXPECT_TRUE(hider.IsVisible());
    EXPECT_TRUE(WaitForCursor(false));
}

TEST_F(CursorHiderTest, MovementRestartsTheCount)
{
    // Eight idle ticks in all, but the movement between them leaves no run of five.
    for (int i = 0; i < 4; ++i)
        hider.AutoHide(true);
    hider.AutoHide(false);
    for (int i = 0; i < 4; ++i)
        hider.AutoHide(true);
    EXPECT_TRUE(hider.IsVisible());
}

TEST_F(CursorHiderTest, NeverHidesWhileTheMainDialogIsShownOrWhenPinned)
{
    mainShown = true;
    for (int i = 0; i < 20; ++i)
        hider.AutoHide(true);
    EXPECT_TRUE(hider.IsVisible());
    // The shown main dialog alone makes the hider count as pinned; the setup passed no pin.
    EXPECT_TRUE(hider.IsPinned());

    mainShown = false;
    hider.Show(true, true, false);
    for (int i = 0; i < 20; ++i)
        hider.AutoHide(true);
    EXPECT_TRUE(hider.IsVisible());
    hider.Show(true, false, false);
    EXPECT_FALSE(hider.IsPinned());
}

TEST_F(CursorHiderTest, TryOnlyNeedsAnIdleTick)
{
    hider.Show(false, false, true); // no idle tick counted: nothing happens
    EXPECT_TRUE(hider.IsVisible());
    hider.AutoHide(true);
    // One counted tick is enough for this call, where AutoHide itself needs five.
    hider.Show(false, false, true);
    EXPECT_FALSE(hider.IsVisible());
    EXPECT_TRUE(WaitForCursor(true));
}

TEST_F(CursorHiderTest, TickerThreadsChangeTheCursorOnTheGuiThread)
{
    std::thread ticker([this] {
        for (int i = 0; i < 5; ++i)
            hider.AutoHide(true);
    });
    ticker.join();
    // The ticks already changed the state on their own thread; the cursor follows once this thread
    // processes events.
    EXPECT_FALSE(hider.IsVisible());
    EXPECT_TRUE(WaitForCursor(true));
    hider.Restore();
    EXPECT_TRUE(hider.IsVisible());
    // No wait here: Restore must have removed the blank cursor by the time it returns.
    EXPECT_FALSE(BlankCursorShown());
}
