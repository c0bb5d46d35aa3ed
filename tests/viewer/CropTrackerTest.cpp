#include "viewer/CropTracker.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The viewer's tracker over a rectangle.
CCropTracker ViewerTracker(const CropRect& rect)
{
    CCropTracker tracker;
    tracker.m_nStyle = CCropTracker::kViewerStyle;
    tracker.m_rect = rect;
    tracker.SetColor(Qt::red);
    return tracker;
}

QPoint Centre(const CropRect& r)
{
    return QPoint((r.left + r.right - 1) / 2, (r.top + r.bottom - 1) / 2);
}

TEST(CropTracker, HandlesBySizeAndWhatThePointerHits)
{
    // Handle size 4: side handles need 12 + 5 pixels along their side.
    const struct
    {
        CropRect rect;
        unsigned mask;
    } masks[] = {
        {{0, 0, 10, 10}, 0x0F},   {{0, 0, 16, 16}, 0x0F},
        {{0, 0, 17, 10}, 0x5F},   {{0, 0, 10, 17}, 0xAF},
        {{0, 0, 200, 100}, 0xFF}, {{200, 100, 0, 0}, 0xFF}, // inverted counts by size
    };
    for (const auto& c : masks)
        EXPECT_EQ(ViewerTracker(c.rect).GetHandleMask(), c.mask) << c.rect.right;

    // The 10 x 10 rectangle: only the corners are handles; the middle of a
    // side is the body.
    const CCropTracker small = ViewerTracker({100, 100, 110, 110});
    EXPECT_EQ(small.HitTest(Centre(small.GetHandleRect(CCropTracker::kHitTopLeft))),
              CCropTracker::kHitTopLeft);
    EXPECT_EQ(small.HitTest(Centre(small.GetHandleRect(CCropTracker::kHitBottomRight))),
              CCropTracker::kHitBottomRight);
    EXPECT_EQ(small.HitTest(QPoint(105, 100)), CCropTracker::kHitMiddle);
    EXPECT_EQ(small.HitTest(QPoint(105, 105)), CCropTracker::kHitMiddle);

    // Handles straddle the frame: they stand out by two pixels.
    const CCropTracker big = ViewerTracker({100, 100, 300, 200});
    const CropRect topLeft = big.GetHandleRect(CCropTracker::kHitTopLeft);
    EXPECT_EQ(topLeft, (CropRect{98, 98, 102, 102}));
    const CropRect right = big.GetHandleRect(CCropTracker::kHitRight);
    EXPECT_EQ(right.left, 298);
    EXPECT_EQ(big.HitTest(QPoint(99, 99)), CCropTracker::kHitTopLeft);
    EXPECT_EQ(big.HitTest(QPoint(299, 150)), CCropTracker::kHitRight);
    EXPECT_EQ(big.HitTest(QPoint(200, 150)), CCropTracker::kHitMiddle);
    EXPECT_EQ(big.HitTest(QPoint(97, 150)), CCropTracker::kHitNothing);
    EXPECT_EQ(big.HitTest(QPoint(200, 203)), CCropTracker::kHitNothing);
    EXPECT_EQ(CCropTracker::CursorForHit(CCropTracker::kHitRight), Qt::SizeHorCursor);
    EXPECT_EQ(CCropTracker::CursorForHit(CCropTracker::kHitTopRight), Qt::SizeBDiagCursor);
    EXPECT_EQ(CCropTracker::CursorForHit(CCropTracker::kHitMiddle), Qt::SizeAllCursor);
}

TEST(CropTracker, DrawsTheFrameOutsideAndOnlyTheHandlesOfTheMask)
{
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    ViewerTracker({50, 50, 60, 60}).Draw(&painter);
    ViewerTracker({100, 100, 180, 150}).Draw(&painter);
    painter.end();
    const QRgb red = qRgb(255, 0, 0);
    EXPECT_EQ(image.pixel(49, 55), red);           // the frame, one pixel outside
    EXPECT_EQ(image.pixel(55, 55), qRgb(0, 0, 0)); // inside is left alone
    EXPECT_EQ(image.pixel(48, 48), red);           // a corner handle
    EXPECT_EQ(image.pixel(55, 48), qRgb(0, 0, 0)); // no handle mid-side at 10 x 10
    EXPECT_EQ(image.pixel(140, 98), red);          // the top handle at 80 x 50
    EXPECT_EQ(image.pixel(120, 98), qRgb(0, 0, 0));
}

TEST(CropTracker, DraggingHandlesTheBodyAndEscape)
{
    CCropTracker t = ViewerTracker({100, 100, 300, 250});
    // The right handle: only the right edge follows, by the offset of the press.
    ASSERT_TRUE(t.BeginTrack(QPoint(299, 175), 0.75f, true));
    EXPECT_TRUE(t.TrackTo(QPoint(350, 400), false, false));
    EXPECT_EQ(t.m_rect, (CropRect{100, 100, 351, 250}));
    EXPECT_TRUE(t.EndTrack());
    EXPECT_FALSE(t.IsTracking());

    // Escape during a drag gives back the rectangle as it was.
    const CropRect before = t.m_rect;
    ASSERT_TRUE(t.BeginTrack(QPoint(200, 170), 0.75f, true));
    EXPECT_TRUE(t.TrackTo(QPoint(250, 200), false, false));
    EXPECT_EQ(t.m_rect, (CropRect{150, 130, 401, 280})); // moved whole
    t.CancelTrack();
    EXPECT_EQ(t.m_rect, before);
    EXPECT_FALSE(t.IsTracking());

    // Past the opposite edge the rectangle turns over, and ends normalised.
    ASSERT_TRUE(t.BeginTrack(QPoint(99, 99), 1.0f, true));
    t.TrackTo(QPoint(450, 300), false, false);
    EXPECT_EQ(t.m_rect, (CropRect{451, 301, 351, 250}));
    EXPECT_TRUE(t.EndTrack());
    EXPECT_EQ(t.m_rect, (CropRect{351, 250, 451, 301}));

    // Nothing there: no drag.
    EXPECT_FALSE(t.BeginTrack(QPoint(10, 10), 1.0f, true));
    EXPECT_FALSE(t.TrackTo(QPoint(20, 20), false, false));
}

TEST(CropTracker, ShiftKeepsThePictureProportionsCtrlASquareAndTheMinimumHolds)
{
    // A 4:3 picture: Shift on the right handle keeps height = width x 0.75.
    CCropTracker t = ViewerTracker({100, 100, 300, 250});
    ASSERT_TRUE(t.BeginTrack(QPoint(299, 175), 0.75f, true));
    for (int x : {340, 420, 500}) {
        t.TrackTo(QPoint(x, 175), true, false);
        EXPECT_EQ(t.m_rect.Height(), static_cast<int>(t.m_rect.Width() * 0.75f)) << x;
        EXPECT_EQ(t.m_rect.top, 100);
    }
    t.EndTrack();

    // Ctrl on a corner: a square, the smaller extent leading.
    t = ViewerTracker({100, 100, 300, 250});
    ASSERT_TRUE(t.BeginTrack(QPoint(301, 251), 0.75f, true));
    t.TrackTo(QPoint(401, 301), false, true); // 300 x 200
    EXPECT_EQ(t.m_rect, (CropRect{100, 100, 300, 300}));
    // The top edge of a top handle with Shift: the width follows.
    t.EndTrack();
    t = ViewerTracker({100, 100, 300, 250});
    ASSERT_TRUE(t.BeginTrack(QPoint(200, 99), 0.5f, true));
    t.TrackTo(QPoint(200, 149), true, false); // height 100
    EXPECT_EQ(t.m_rect, (CropRect{100, 150, 300, 250}));

    // Squeezed to a line, the dragged edge stays the minimum away on its side.
    t.EndTrack();
    t = ViewerTracker({100, 100, 300, 250});
    ASSERT_TRUE(t.BeginTrack(QPoint(299, 175), 1.0f, true));
    t.TrackTo(QPoint(102, 175), false, false);
    EXPECT_EQ(t.m_rect.right, 108);
    t.m_bAllowInvert = false;
    t.TrackTo(QPoint(40, 175), false, false);
    EXPECT_EQ(t.m_rect.right, 108);
}

TEST(CropTracker, FirstRectangleAndColours)
{
    const QSize picture(400, 300);
    const struct
    {
        QPoint point;
        bool shift;
        bool ctrl;
        CropRect rect;
    } cases[] = {
        {{200, 150}, false, false, {104, 104, 200, 150}},
        {{200, 150}, false, true, {104, 104, 150, 150}}, // square by the smaller extent
        {{300, 400}, true, false, {104, 104, 300, 250}}, // 4:3, the width leads
        {{140, 400}, true, false, {104, 104, 140, 130}},
        {{40, 70}, false, true, {104, 104, 70, 70}}, // up and left
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstCropRect(QPoint(100, 100), c.point, c.shift, c.ctrl, picture), c.rect)
            << c.point.x() << ',' << c.point.y();

    EXPECT_EQ(TrackerColour(0), QColor(255, 0, 0));
    EXPECT_EQ(TrackerColour(1), QColor(255, 165, 0));
    EXPECT_EQ(TrackerColour(4), QColor(0, 0, 255));
    EXPECT_EQ(TrackerColour(9), QColor(255, 255, 255));
    EXPECT_EQ((CropRect{10, 20, 5, 8}).ToQRect(), QRect(5, 8, 5, 12));
}

} // namespace
