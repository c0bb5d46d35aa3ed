// The histogram window and crop mode through the real program: Alt+I shows
// the histogram over the picture, Ctrl+T enters crop mode, a drag draws the
// crop rectangle with its information box, Escape leaves step by step.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "e2e/ShotChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QColor>

namespace {

using program_windows::kMain;
using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;
const QString kHistogram = QStringLiteral("ZF");

using shot_checks::ShowsSomething;

// How many pixels of the area are near the colour.
int PixelsNear(const QImage& shot, const QRect& area, const QColor& colour)
{
    int n = 0;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                40)
                ++n;
        }
    return n;
}

} // namespace

TEST(EndToEnd, HistogramWindowAndCropMode)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    QProcess& program = s.Start({folder + QStringLiteral("/p1.jpg")});
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    EXPECT_TRUE(s.ShotShows(QStringLiteral("viewer"), ShowsSomething));
    EXPECT_TRUE(s.VisibleWindow(kHistogram).isEmpty());

    // Alt+I: the histogram window over the picture, white inside its frame.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+i")));
    ASSERT_FALSE(s.WaitForWindow(kHistogram).isEmpty()) << "no histogram window";
    const QRect hist = s.WindowGeometry(kHistogram);
    const QImage withHistogram = s.ShotUntil(QStringLiteral("histogram"), [&](const QImage& shot) {
        return PixelsNear(shot, hist.adjusted(4, 4, -4, -4), Qt::white) > hist.width() * 10;
    });
    EXPECT_GT(PixelsNear(withHistogram, hist.adjusted(4, 4, -4, -4), Qt::white), hist.width() * 10);
    // The bars of the picture's few grey values, in black inside the frame.
    EXPECT_GT(PixelsNear(withHistogram, hist.adjusted(4, 4, -4, -4), Qt::black), 5);

    // Ctrl+T: crop mode; the histogram steps aside.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+t")));
    EXPECT_TRUE(s.WaitUntilGone(kHistogram)) << "the histogram stayed in crop mode";
    const QRect viewer = s.WindowGeometry(kViewer);
    const QPoint from(viewer.width() / 3, viewer.height() / 3);
    const QPoint to(viewer.width() / 2, viewer.height() / 2);
    ASSERT_TRUE(s.Drag(kViewer, from, to, true));
    // The red frame, and the information box by the cursor in dark red.
    const QPoint topLeft = viewer.topLeft() + from + QPoint(4, 4);
    const QRect top(topLeft.x() + 10, topLeft.y() - 1, to.x() - from.x() - 20, 1);
    const QImage cropping =
        s.ShotUntil(QStringLiteral("crop-mode-drawing"), [&](const QImage& shot) {
            return PixelsNear(shot, top, Qt::red) > top.width() / 2 &&
                   PixelsNear(shot, QRect(viewer.topLeft() + to + QPoint(3, -90), QSize(200, 87)),
                              QColor(204, 0, 0)) > 50;
        });
    EXPECT_GT(PixelsNear(cropping, top, Qt::red), top.width() / 2);
    EXPECT_GT(PixelsNear(cropping, QRect(viewer.topLeft() + to + QPoint(3, -90), QSize(200, 87)),
                         QColor(204, 0, 0)),
              50)
        << "no information box";
    ASSERT_TRUE(s.MouseUp());
    const QImage drawn = s.ShotUntil(QStringLiteral("crop-mode-drawn"),
                                     [&](const QImage& shot) { return shot != cropping; });
    EXPECT_GT(PixelsNear(drawn, top, Qt::red), top.width() / 2);

    // Escape clears the rectangle, a second one leaves crop mode and the
    // histogram comes back; a third one closes the viewer.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Escape")));
    const QImage cleared = s.ShotUntil(QStringLiteral("crop-cleared"), [&](const QImage& shot) {
        return PixelsNear(shot, top, Qt::red) < top.width() / 4;
    });
    EXPECT_LT(PixelsNear(cleared, top, Qt::red), top.width() / 4);
    EXPECT_FALSE(s.VisibleWindow(kViewer).isEmpty());
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Escape")));
    EXPECT_FALSE(s.WaitForWindow(kHistogram).isEmpty()) << "the histogram did not come back";
    EXPECT_FALSE(s.VisibleWindow(kViewer).isEmpty());
    s.Shot(QStringLiteral("crop-left"));

    LeaveViewerAndQuit(s, program);
    EXPECT_EQ(s.ProfileValue(QStringLiteral("ZfViewDisplay")), QStringLiteral("1"));
    EXPECT_EQ(s.ProfileValue(QStringLiteral("TrackerRGB")), QStringLiteral("0"));
    EXPECT_FALSE(s.ProfileValue(QStringLiteral("ZfViewPose")).isEmpty());
}
