#include "base/ui/FlatProgressCtrl.h"
#include "support/EventWait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QTest>

namespace {

// A bar that counts its paints.
class CCountingBar : public CFlatProgressCtrl
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        ++paints;
        CFlatProgressCtrl::paintEvent(e);
    }
};

void Show(QWidget* w, int width)
{
    w->resize(width, 24);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QApplication::processEvents();
}

} // namespace

TEST(FlatProgressCtrl, WithoutItsWindowNothingIsStored)
{
    CFlatProgressCtrl bar;
    bar.SetRange(0, 10);
    EXPECT_EQ(bar.SetPos(4), -1);
    EXPECT_EQ(bar.StepIt(), -1);
    EXPECT_EQ(bar.GetPos(), 0);
}

TEST(FlatProgressCtrl, ScaledStepsShowItemsDoneAndPaintTheBar)
{
    CFlatProgressCtrl bar;
    Show(&bar, 208);
    bar.SetRange(0, 10);
    bar.SetScale(4);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(bar.StepIt(), i);
    EXPECT_EQ(bar.Text(), QStringLiteral("50%, 5 of 10"));

    const QImage shot = bar.grab().toImage();
    // Inner area 200 wide from x = 4: the bar fills its left half, its bottom
    // row in the gradient's first colour; the rest is the background.
    const int bottom = shot.height() - 5;
    EXPECT_EQ(shot.pixel(6, bottom), qRgb(19, 176, 185));
    EXPECT_EQ(shot.pixel(4 + 99, bottom), qRgb(19, 176, 185));
    EXPECT_EQ(shot.pixel(4 + 101, bottom), bar.palette().color(QPalette::Base).rgb());
}

TEST(FlatProgressCtrl, RepaintsOnlyWhenTheBarGrowsByAPixel)
{
    CCountingBar bar;
    Show(&bar, 100);
    bar.SetRange(0, 1000);
    bar.SetPos(1); // first position after showing: always painted
    QApplication::processEvents();
    const int afterFirst = bar.paints;
    for (int pos = 2; pos < 10; ++pos) // still 0 pixels of 100
        EXPECT_EQ(bar.SetPos(pos), pos - 1);
    QApplication::processEvents();
    EXPECT_EQ(bar.paints, afterFirst);
    EXPECT_EQ(bar.GetPos(), 9);

    bar.SetPos(10); // 1 pixel
    ASSERT_EQ_WITHIN(5000, bar.paints, afterFirst + 1);

    // A new size forces the next position to repaint even at the same width.
    bar.resize(120, 24);
    QApplication::processEvents();
    const int afterResize = bar.paints;
    bar.SetPos(10);
    ASSERT_EQ_WITHIN(5000, bar.paints, afterResize + 1);
}

TEST(FlatProgressCtrl, EqualBoundsPaintNothing)
{
    QWidget parent;
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor(1, 2, 3));
    parent.setPalette(pal);
    auto* bar = new CFlatProgressCtrl(&parent);
    bar->setGeometry(0, 0, 100, 24);
    Show(&parent, 100);
    bar->SetRange(0, 0); // a scope without pictures
    EXPECT_EQ(bar->SetPos(1), 0);
    EXPECT_EQ(bar->StepIt(), 1);
    bar->SetRange(7, 7);
    bar->SetPos(7);
    const QImage shot = parent.grab(bar->geometry()).toImage();
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ASSERT_EQ(shot.pixel(x, y), qRgb(1, 2, 3)) << x << "," << y;
}

TEST(FlatProgressCtrl, TextCanBeHidden)
{
    CFlatProgressCtrl bar;
    Show(&bar, 200);
    bar.SetRange(0, 2);
    bar.SetPos(1);
    const QImage withText = bar.grab().toImage();
    bar.ShowText(false);
    const QImage without = bar.grab().toImage();
    EXPECT_FALSE(bar.IsTextShown());
    EXPECT_NE(withText, without);
    // Without text the empty half is plain background.
    const QRgb base = bar.palette().color(QPalette::Base).rgb();
    for (int x = 110; x < 190; ++x)
        ASSERT_EQ(without.pixel(x, 12), base) << x;
}
