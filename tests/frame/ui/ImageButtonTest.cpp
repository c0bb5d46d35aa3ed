/*
 * Drives a CImageButton with mouse, enter and leave events and reads back its check state, its
 * current icon and one pixel of its drawn background. The fixture shows the button as an active
 * window in two strong colours, red for the "in" state and blue for "out", so a single pixel tells
 * which one was painted. Tests that need no painting or events use a bare button instead.
 */
#include "frame/ui/ImageButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

// A button whose "in" and "out" backgrounds tell the drawn state apart.
struct Fixture
{
    Fixture()
    {
        button.SetColor(CImageButton::kColorBackgroundIn, QColor(200, 0, 0));
        button.SetColor(CImageButton::kColorBackgroundOut, QColor(0, 0, 200));
        // Focus gets the same blue as "out", so a button that merely holds the focus still reads
        // as not pressed.
        button.SetColor(CImageButton::kColorBackgroundFocus, QColor(0, 0, 200));
        button.resize(80, 40);
        // Keep the pointer off the button until a test brings it there.
        QCursor::setPos(1000, 1000);
        button.move(100, 100);
        button.show();
        button.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&button));
    }
    QRgb Background() { return button.grab().toImage().pixel(6, 6); }

    CImageButton button;
};

} // namespace

TEST(ImageButton, ShadeColorChecksItsArguments)
{
    CImageButton button;
    button.SetColor(0, QColor(250, 120, 10));
    // The refusals come first: an offset of 300 or -256 gives 5 and the colour index 6 gives 3.
    // The colour must be untouched afterwards.
    EXPECT_EQ(button.ShadeColor(0, 300, false), 5);
    EXPECT_EQ(button.ShadeColor(0, -256, false), 5);
    EXPECT_EQ(button.ShadeColor(6, 10, false), 3);
    EXPECT_EQ(button.GetColor(0), QColor(250, 120, 10));
    EXPECT_EQ(button.ShadeColor(0, 20, false), 0);
    // An offset of 20 was asked for, but red 250 has only 5 left below 255. The three channels
    // rise by the same 5, giving 255, 125, 15.
    EXPECT_EQ(button.GetColor(0), QColor(255, 125, 15));
}

TEST(ImageButton, DoubleClickCountsAsTwoClicks)
{
    Fixture f;
    QSignalSpy clicks(&f.button, &QPushButton::clicked);
    // What the window system delivers for a double click.
    const QPointF at(10, 10);
    const QPointF global = f.button.mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // Qt reports the buttons held after the event, so a release of the left button carries
        // none. The second press arrives as a double-click event, and it must still lead to a
        // click of its own.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(&f.button, &e);
    }
    EXPECT_EQ(clicks.count(), 2);
}

TEST(ImageButton, CheckBoxModeTogglesAndStaysPressedWhileChecked)
{
    Fixture f;
    f.button.SetCheck(1); // not a check box yet: ignored
    EXPECT_EQ(f.button.GetCheck(), 0);
    f.button.SetCheckBox(true);
    EXPECT_EQ(f.Background(), qRgb(0, 0, 200));
    QTest::mouseClick(&f.button, Qt::LeftButton);
    EXPECT_EQ(f.button.GetCheck(), 1);
    // Away from the mouse, a checked button still draws pressed.
    QEvent leave(QEvent::Leave);
    // The click left the mouse state and the focus on the button. Both are taken away so that the
    // background depends on the check state alone.
    QApplication::sendEvent(&f.button, &leave);
    f.button.clearFocus();
    EXPECT_EQ(f.Background(), qRgb(200, 0, 0));
    QTest::mouseClick(&f.button, Qt::LeftButton);
    EXPECT_EQ(f.button.GetCheck(), 0);
    QApplication::sendEvent(&f.button, &leave);
    f.button.clearFocus();
    EXPECT_EQ(f.Background(), qRgb(0, 0, 200));
    // A value other than 0 and 1 must read back as plain 1.
    f.button.SetCheck(2);
    EXPECT_EQ(f.button.GetCheck(), 1);
}

TEST(ImageButton, LightsUpWhileTheMouseIsOver)
{
    Fixture f;
    // The events are sent by hand because the real pointer was parked away from the button; the
    // hover state then depends on nothing outside the test.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(&f.button, &enter);
    EXPECT_TRUE(f.button.IsMouseOver());
    EXPECT_EQ(f.Background(), qRgb(200, 0, 0));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&f.button, &leave);
    EXPECT_FALSE(f.button.IsMouseOver());
    EXPECT_EQ(f.Background(), qRgb(0, 0, 200));

    // Disabling a lit button puts it out.
    QApplication::sendEvent(&f.button, &enter);
    f.button.setEnabled(false);
    EXPECT_FALSE(f.button.IsMouseOver());
}

TEST(ImageButton, IconsByStateAndAGreyDisabledCopy)
{
    CImageButton button;
    EXPECT_EQ(button.SetIconIds(128, CImageButton::kGreyIcon, 0), 0);
    // The coloured picture is copied before the button is disabled, since CurrentIcon follows the
    // state of the button.
    const QImage idle = button.CurrentIcon().toImage().convertToFormat(QImage::Format_ARGB32);
    button.setEnabled(false);
    const QImage grey = button.CurrentIcon().toImage().convertToFormat(QImage::Format_ARGB32);
    // The loop reads both images at the same coordinates, so a difference in size has to end the
    // test here.
    ASSERT_EQ(grey.size(), idle.size());
    bool sawColour = false;
    for (int y = 0; y < idle.height(); ++y)
        for (int x = 0; x < idle.width(); ++x) {
            const QRgb g = grey.pixel(x, y);
            const QRgb i = idle.pixel(x, y);
            // Greying may change the colour but not the transparency. Fully transparent pixels are
            // then skipped, as their colour values show nowhere.
            ASSERT_EQ(qAlpha(g), qAlpha(i)) << x << "," << y;
            if (qAlpha(g) == 0)
                continue;
            EXPECT_TRUE(qRed(g) == qGreen(g) && qGreen(g) == qBlue(g)) << x << "," << y;
            // Without one coloured pixel in the source, the grey check above would pass even if
            // nothing had been converted.
            sawColour |= qRed(i) != qBlue(i);
        }
    EXPECT_TRUE(sawColour); // the idle icon itself is coloured

    // An icon that is not there: nothing is kept.
    EXPECT_EQ(button.SetIconIds(128, 0, 4711), 1);
    EXPECT_TRUE(button.CurrentIcon().isNull());
}

TEST(ImageButton, HoverIconWhileOverOrPressed)
{
    QPixmap idle(8, 8), hover(8, 8);
    idle.fill(Qt::green);
    hover.fill(Qt::yellow);
    Fixture f;
    // The middle picture is left empty, so the test tells apart just two icons: green for idle and
    // yellow for hover.
    f.button.SetIcons(idle, {}, hover);
    EXPECT_EQ(f.button.CurrentIcon().toImage().pixel(0, 0), QColor(Qt::green).rgb());
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(&f.button, &enter);
    EXPECT_EQ(f.button.CurrentIcon().toImage().pixel(0, 0), QColor(Qt::yellow).rgb());
    // In check-box mode only the pressed (checked) state shows it.
    f.button.SetCheckBox(true);
    // The enter event is still in force, so green here shows that check-box mode passes over the
    // hover state.
    EXPECT_EQ(f.button.CurrentIcon().toImage().pixel(0, 0), QColor(Qt::green).rgb());
    f.button.SetCheck(1);
    EXPECT_EQ(f.button.CurrentIcon().toImage().pixel(0, 0), QColor(Qt::yellow).rgb());
}
