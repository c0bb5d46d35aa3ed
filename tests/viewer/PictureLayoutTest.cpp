#include "viewer/PictureLayout.h"
#include "picture/ShrinkFit.h"

#include <gtest/gtest.h>

namespace {

struct FitCase
{
    QRect box;
    QSize picture;
    bool enlarge;
    QRect expected;
    float scale;
};

CPictureLayout MakeLayout(QSize client, QSize picture, float zoom)
{
    CPictureLayout layout;
    layout.SetClientRect(QRect(QPoint(0, 0), client));
    layout.SetPictureSize(picture);
    layout.SetZoom(zoom);
    layout.ApplyZoom();
    layout.UpdateScrollBars();
    return layout;
}

} // namespace

TEST(PictureLayout, FitRectangles)
{
    const FitCase cases[] = {
        // Smaller than the box: its own size, centred; enlarged on request.
        {QRect(0, 0, 1920, 1080), QSize(640, 480), false, QRect(640, 300, 640, 480), 1.0f},
        {QRect(0, 0, 1920, 1080), QSize(640, 480), true, QRect(240, 0, 1440, 1080), 2.25f},
        // Larger: the height fills, the width is halved towards the centre.
        {QRect(0, 0, 1920, 1080), QSize(4000, 3000), false, QRect(240, 0, 1440, 1080), 0.36f},
        // A wide one: the width fills; the halves are truncated each way.
        {QRect(0, 0, 100, 100), QSize(1001, 500), false, QRect(0, 26, 100, 48), 100.0f / 1001},
        // No width or no height: centred at scale 1.
        {QRect(0, 0, 100, 100), QSize(0, 40), true, QRect(50, 30, 0, 40), 1.0f},
        // A box that does not start at the origin.
        {QRect(10, 20, 200, 100), QSize(400, 400), false, QRect(60, 20, 100, 100), 0.25f},
    };
    for (const FitCase& c : cases) {
        QRect out;
        const float scale = CalcFitRect(c.box, QRect(QPoint(0, 0), c.picture), &out, c.enlarge);
        EXPECT_EQ(out, c.expected) << c.picture.width() << "x" << c.picture.height();
        EXPECT_FLOAT_EQ(scale, c.scale);
    }
}

// The picture engine's shrink fit sizes thumbnails the same way.
TEST(PictureLayout, ShrinkFitAgreesWithTheFitRectangle)
{
    for (const QSize picture : {QSize(4000, 3000), QSize(3000, 4000), QSize(100, 50)}) {
        QRect fit;
        CalcFitRect(QRect(0, 0, 1920, 1080), QRect(QPoint(0, 0), picture), &fit, false);
        EXPECT_EQ(ShrinkFitSize(QSize(1920, 1080), picture), fit.size());
    }
}

// Zoom steps multiply the scale the picture is shown at, also when two steps
// come before any painting.
TEST(PictureLayout, ZoomStepsFoldIntoTheDisplaySize)
{
    CPictureLayout layout = MakeLayout(QSize(1920, 1080), QSize(4000, 3000), zoom_mode::kBestFit);
    EXPECT_FLOAT_EQ(layout.GetEffectiveScale(), 0.36f);
    EXPECT_NEAR(layout.GetZoomPercent(), 36.0f, 0.01f);

    layout.SetZoom(std::abs(layout.GetEffectiveScale() * 1.25f));
    layout.ApplyZoom();
    EXPECT_EQ(layout.GetZoom(), zoom_mode::kDisplaySize);
    EXPECT_EQ(layout.GetDisplaySize(), QSize(1800, 1350));
    EXPECT_FLOAT_EQ(layout.GetEffectiveScale(), 1.0f);

    layout.SetZoom(layout.GetEffectiveScale() * 1.25f);
    layout.ApplyZoom();
    EXPECT_EQ(layout.GetDisplaySize(), QSize(2250, 1687));
    EXPECT_NEAR(layout.GetZoomPercent(), 1687 * 100.0f / 3000, 0.01f);
    EXPECT_FALSE(layout.IsWholePictureVisible());

    // Back to a fit mode: the picture's own size again.
    layout.SetZoom(zoom_mode::kFitEnlarge);
    layout.ApplyZoom();
    EXPECT_EQ(layout.GetDisplaySize(), QSize(4000, 3000));
    EXPECT_TRUE(layout.IsWholePictureVisible());
}

// The limits compare the displayed height with the window's width: on a
// 1920-wide window up to 15,360 pixels high, down to 120.
TEST(PictureLayout, ZoomLimitsOnA1920WideWindow)
{
    CPictureLayout layout = MakeLayout(QSize(1920, 1080), QSize(3000, 12288), 1.0f);
    EXPECT_FALSE(layout.CanZoomTo(1.25f, true)); // 15,360 is too high
    layout = MakeLayout(QSize(1920, 1080), QSize(3000, 12287), 1.0f);
    EXPECT_TRUE(layout.CanZoomTo(1.25f, true));

    layout = MakeLayout(QSize(1920, 1080), QSize(300, 160), 1.0f);
    EXPECT_FALSE(layout.CanZoomTo(0.75f, false)); // 120 is too low
    layout = MakeLayout(QSize(1920, 1080), QSize(300, 161), 1.0f);
    EXPECT_TRUE(layout.CanZoomTo(0.75f, false));
}

TEST(PictureLayout, ScrollingStaysInsideTheRange)
{
    CPictureLayout layout = MakeLayout(QSize(1000, 800), QSize(3000, 2000), 1.0f);
    const ScrollInfo& h = layout.GetScroll(Qt::Horizontal);
    EXPECT_EQ(h.max, 3000 - 1000 + 50);
    EXPECT_EQ(h.page, 50);
    EXPECT_EQ(h.pos, h.max / 2); // a new range starts in the middle
    // The picture is moved left by the position.
    EXPECT_EQ(layout.CalcDestRect(),
              QRect(-h.pos, -layout.GetScroll(Qt::Vertical).pos, 3000, 2000));

    EXPECT_EQ(layout.Scroll(Qt::Horizontal, ScrollCode::LineDown), 20);
    EXPECT_EQ(layout.Scroll(Qt::Horizontal, ScrollCode::PageUp), -50);
    // A thumb drag reaches the exact end; a step past either end is refused.
    EXPECT_NE(layout.Scroll(Qt::Horizontal, ScrollCode::ThumbTrack, h.max - 50), 0);
    EXPECT_EQ(h.pos, h.max - 50);
    EXPECT_EQ(layout.Scroll(Qt::Horizontal, ScrollCode::LineDown), 0);
    EXPECT_EQ(h.pos, h.max - 50);
    EXPECT_NE(layout.Scroll(Qt::Horizontal, ScrollCode::ThumbPosition, 10), 0);
    EXPECT_EQ(layout.Scroll(Qt::Horizontal, ScrollCode::LineUp), 0);
    EXPECT_EQ(h.pos, 10);

    // A picture that fits has no range to scroll.
    layout = MakeLayout(QSize(1000, 800), QSize(500, 400), 1.0f);
    EXPECT_EQ(layout.Scroll(Qt::Vertical, ScrollCode::LineDown), 0);
    EXPECT_EQ(layout.CalcDestRect(), QRect(250, 200, 500, 400));
}
