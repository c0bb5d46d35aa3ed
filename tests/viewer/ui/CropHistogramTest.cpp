// The viewer's crop mode and its histogram window, driven as a user does:
// keys, mouse presses and moves, and the dialogs they open.
#include "viewer/ui/PhotoView.h"

#include "base/ui/DlgItem.h"
#include "batch/ui/CropDlg.h"
#include "picture/Picture.h"
#include "platform/Beep.h"
#include "platform/Profile.h"
#include "support/FakeViewerHost.h"
#include "support/ModalHelper.h"
#include "support/TestSupport.h"
#include "viewer/CropTracker.h"
#include "viewer/ui/HistogramWnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTest>

using testing_support::DataPath;
using testing_support::FileHash;
using testing_support::ReadFile;
using testing_support::TempDir;

namespace {

// Two camera pictures, the viewer open on the first (640 x 480, shown
// whole in the middle of a 1024 x 768 window).
class Viewer : public testing_support::ViewerFixture
{
public:
    Viewer()
        : ViewerFixture(testing_support::ViewerFolder().Pictures(
              {QStringLiteral("apple.jpg"), QStringLiteral("banana.jpg")},
              {QStringLiteral("DSCN0010.jpg"), QStringLiteral("nikon-e950.jpg")}))
    {}

    void Mouse(QEvent::Type type, const QPoint& point, Qt::MouseButton button,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                      : type == QEvent::MouseMove        ? m_held
                                                                         : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(point), view->mapToGlobal(QPointF(point)), button, held,
                          modifiers);
        QApplication::sendEvent(view, &event);
        if (type == QEvent::MouseButtonPress)
            m_held = button;
        else if (type == QEvent::MouseButtonRelease)
            m_held = Qt::NoButton;
    }
    // Presses at from, moves to to (and releases there unless told not to).
    void Drag(const QPoint& from, const QPoint& to, bool release = true,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, modifiers);
        Mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, modifiers);
        Mouse(QEvent::MouseMove, to, Qt::NoButton, modifiers);
        if (release)
            Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, modifiers);
    }
    CropRect Rect() { return view->Crop().Tracker().m_rect; }

private:
    Qt::MouseButtons m_held = Qt::NoButton;
};

// The texts of the labels of a window (a message box's text among them).
QString Texts(QWidget* window)
{
    QStringList texts;
    for (const QLabel* label : window->findChildren<QLabel*>())
        texts << label->text();
    return texts.join(u'|');
}

void SaveShot(const QImage& image, const char* name)
{
    const QString target = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (!target.isEmpty()) {
        EXPECT_TRUE(image.save(target + u'/' + QString::fromLatin1(name)));
    }
}

TEST(CropMode, DrawMoveRecolourAndLeave)
{
    Viewer v;
    const QRect display = v.view->GetDisplayRect();
    ASSERT_EQ(display.size(), QSize(640, 480));
    v.Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(v.view->Crop().IsOn());
    EXPECT_FALSE(v.view->Crop().IsRectDrawn());
    v.view->repaint();
    EXPECT_TRUE(v.view->GetTagText().startsWith(QStringLiteral("[剪切模式")))
        << v.view->GetTagText().toStdString();

    const QPoint from = display.topLeft() + QPoint(100, 100);
    const QPoint to = display.topLeft() + QPoint(300, 250);
    v.Drag(from, to, false);
    EXPECT_TRUE(v.view->Crop().IsStarted());
    EXPECT_TRUE(v.view->Crop().IsRectDrawn());
    v.Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton);
    EXPECT_FALSE(v.view->Crop().IsStarted());
    EXPECT_EQ(v.Rect(), (CropRect{from.x() + 4, from.y() + 4, to.x(), to.y()}));

    // Arrows move it by 1, with Ctrl by 10, keeping its size.
    const CropRect drawn = v.Rect();
    v.Key(Qt::Key_Right);
    v.Key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(v.Rect(),
              (CropRect{drawn.left + 1, drawn.top + 10, drawn.right + 1, drawn.bottom + 10}));
    EXPECT_TRUE(v.view->Crop().IsOn()); // Right did not page, Down did not turn anything
    EXPECT_EQ(AsContext(v.view).GetFullPath(), v.Path("apple.jpg"));

    // Past the window's edge: a beep and no move.
    v.view->Crop().Tracker().m_rect = {5, 5, 60, 60};
    const int beeps = platform::BeepCount();
    v.Key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(platform::BeepCount(), beeps + 1);
    EXPECT_EQ(v.Rect().left, 5);

    // The right button takes the next frame colour; Escape keeps it.
    v.Mouse(QEvent::MouseButtonPress, QPoint(500, 500), Qt::RightButton);
    v.Mouse(QEvent::MouseButtonRelease, QPoint(500, 500), Qt::RightButton);
    EXPECT_EQ(v.view->Crop().ColourIndex(), 1);
    EXPECT_EQ(v.view->Crop().Tracker().GetColor(), TrackerColour(1));

    v.Key(Qt::Key_Escape);
    EXPECT_TRUE(v.view->Crop().IsOn());
    EXPECT_FALSE(v.view->Crop().IsRectDrawn());
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("TrackerRGB"), 0), 1);
    v.Key(Qt::Key_Escape);
    EXPECT_FALSE(v.view->Crop().IsOn());
    EXPECT_TRUE(v.view->isVisible()); // Escape left crop mode, not the viewer
    v.view->repaint();
    EXPECT_FALSE(v.view->GetTagText().contains(QStringLiteral("剪切模式")));
}

TEST(CropMode, EscapeDuringADragGivesTheRectangleBack)
{
    Viewer v;
    v.Key(Qt::Key_T, Qt::ControlModifier);
    v.Drag(QPoint(300, 200), QPoint(600, 500));
    const CropRect drawn = v.Rect();
    // Grab the middle and drag; Escape before the release.
    v.Drag(QPoint(450, 350), QPoint(520, 400), false);
    EXPECT_NE(v.Rect(), drawn);
    v.Key(Qt::Key_Escape);
    EXPECT_EQ(v.Rect(), drawn);
    EXPECT_TRUE(v.view->Crop().IsRectDrawn());
    v.Mouse(QEvent::MouseButtonRelease, QPoint(520, 400), Qt::LeftButton);
    EXPECT_EQ(v.Rect(), drawn);

    // The right-hand handle with Shift on the 4:3 picture: height = width x 0.75.
    v.Drag(QPoint(drawn.right - 1, (drawn.top + drawn.bottom) / 2), QPoint(700, 300), true,
           Qt::ShiftModifier);
    EXPECT_EQ(v.Rect().Height(), static_cast<int>(v.Rect().Width() * 0.75f));
    EXPECT_EQ(v.Rect().left, drawn.left);
}

TEST(CropMode, EnterCropsThePictureInPlaceWithUndo)
{
    Viewer v;
    const QString path = v.Path("apple.jpg");
    const QByteArray before = FileHash(path);
    const QRect display = v.view->GetDisplayRect();
    v.Key(Qt::Key_T, Qt::ControlModifier);
    // Partly outside the picture, on its left.
    v.Drag(display.topLeft() + QPoint(-54, 96), display.topLeft() + QPoint(200, 300));

    QRect inPicture;
    QString sizes;
    WhenModal(
        [&](QWidget* modal) {
            auto* crop = qobject_cast<CCropDlg*>(modal);
            if (!crop)
                return;
            inPicture = crop->GetCropInPicture();
            sizes = GetDlgItemText(FindDlgItem(crop, CCropDlg::kIdSizeText));
            crop->findChild<QRadioButton*>(QStringLiteral("Overwrite"))->setChecked(true);
            crop->findChild<QRadioButton*>(QStringLiteral("PictureRatio"))->setChecked(true);
            crop->accept();
        },
        "the crop dialog");
    v.Key(Qt::Key_Return);
    // Clipped to the picture; the picture is shown at its own size.
    EXPECT_EQ(inPicture, QRect(0, 100, 200, 200));
    EXPECT_EQ(sizes, QStringLiteral("原图大小为640×480，截图大小为200×200"));
    EXPECT_FALSE(v.view->Crop().IsRectDrawn());
    EXPECT_TRUE(v.view->Crop().IsOn());
    CPicture cropped(path);
    ASSERT_NE(cropped.GetImage(), nullptr);
    EXPECT_EQ(cropped.GetImage()->size(), QSize(200, 200));
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("CutTargetPixel"), -1), 0);

    // Ctrl+Z gives the original back once the edits' undo is there; the
    // store holds it either way.
    ASSERT_TRUE(AsContext(v.view).GetUndoManager().CanUndo(path));
    ASSERT_TRUE(AsContext(v.view).GetUndoManager().Undo(path));
    EXPECT_EQ(FileHash(path), before);
}

TEST(CropMode, NoOverlapAndTheGuards)
{
    Viewer v;
    v.Key(Qt::Key_T, Qt::ControlModifier);
    v.Drag(QPoint(10, 10), QPoint(100, 100)); // above and left of the picture
    QString notice;
    WhenModal([&](QWidget* modal) {
        notice = Texts(modal);
        testing_support::CloseModal(modal);
    });
    v.Key(Qt::Key_Return);
    EXPECT_TRUE(notice.contains(QStringLiteral("剪切区域与图片没有重叠范围！")))
        << notice.toStdString();
    EXPECT_TRUE(v.view->Crop().IsRectDrawn());

    // Ctrl+T again is Escape: first the rectangle, then the mode.
    v.Key(Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(v.view->Crop().IsRectDrawn());
    v.Key(Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(v.view->Crop().IsOn());

    // A picture that may not be changed does not enter crop mode.
    CProfile::WriteInt(QStringLiteral("CanDel"), 0);
    v.Key(Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(v.view->Crop().IsOn());
    EXPECT_EQ(v.view->GetTransientMessage(), QStringLiteral("对不起，您不能修改图片"));
    CProfile::Remove(QStringLiteral("CanDel"));
}

TEST(HistogramWnd, PoseFromTheProfile)
{
    const struct
    {
        const char* text;
        QRect rect;
    } cases[] = {
        {"10,20,300,120", QRect(10, 20, 290, 100)},
        {"0x10,20,300,120", QRect(16, 20, 284, 100)},
        {"10,20,300", QRect(200, 200, 200, 100)},
        {"", QRect(200, 200, 200, 100)},
        {"a,b,c,d", QRect(200, 200, 200, 100)},
        {"300,20,10,120", QRect(200, 200, 200, 100)}, // no area
    };
    for (const auto& c : cases)
        EXPECT_EQ(CHistogramWnd::PoseFromText(QString::fromLatin1(c.text)), c.rect) << c.text;
    EXPECT_EQ(CHistogramWnd::PoseToText(QRect(10, 20, 290, 100)), QStringLiteral("10,20,300,120"));
}

TEST(HistogramWnd, ShownByAltIFollowsThePictureAndModes)
{
    Viewer v;
    CHistogramWnd* hist = v.view->GetHistogramWnd();
    ASSERT_NE(hist, nullptr);
    EXPECT_FALSE(hist->isVisible());
    v.Key(Qt::Key_I, Qt::AltModifier);
    ASSERT_TRUE(hist->isVisible());
    EXPECT_TRUE(hist->IsAttached());
    EXPECT_TRUE(hist->IsRgbShown());
    EXPECT_EQ(hist->windowTitle(), QStringLiteral("ZF"));
    EXPECT_EQ(hist->geometry(), QRect(200, 200, 200, 100));
    SaveShot(hist->grab().toImage(), "orvanta-histogram.png");

    // The plot without the curves: a black frame on white and one grey bar
    // per value of the shown picture's counts.
    v.Key(Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(hist->IsRgbShown());
    const QImage plot = hist->grab().toImage();
    EXPECT_EQ(plot.pixelColor(plot.width() / 2, 0), QColor(Qt::black));
    EXPECT_EQ(plot.pixelColor(plot.width() / 2, 3), QColor(Qt::white));
    EXPECT_GT(v.view->GetPicture()->GetHistogram().dwMaxGrey, 0u);
    int bars = 0;
    for (int x = 5; x < plot.width() - 5; ++x)
        if (plot.pixelColor(x, plot.height() - 6) == QColor(Qt::black))
            ++bars;
    EXPECT_GT(bars, 50);
    std::unique_ptr<QMenu> menu(hist->BuildContextMenu());
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("显示RGB直方曲线\tCtrl+Alt+I"));
    EXPECT_FALSE(menu->actions()[0]->isChecked());
    menu.reset();

    // Crop mode hides it and gives it back when it ends.
    v.Key(Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(hist->isVisible());
    v.Key(Qt::Key_Escape);
    EXPECT_TRUE(hist->isVisible());
    // So does the pixel readout.
    v.Key(Qt::Key_I, Qt::ShiftModifier);
    EXPECT_FALSE(hist->isVisible());
    v.Key(Qt::Key_Escape);
    EXPECT_TRUE(hist->isVisible());

    // The next picture: the window follows its counts.
    v.Key(Qt::Key_PageDown);
    EXPECT_EQ(AsContext(v.view).GetFullPath(), v.Path("banana.jpg"));
    hist->grab();
    EXPECT_GT(v.view->GetPicture()->GetHistogram().dwMaxGrey, 0u);

    // Closing the viewer keeps where the window was and that it was shown.
    hist->move(60, 70);
    v.host.CloseViewer();
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("ZfViewDisplay"), 0), 1);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("ZfViewRgb"), 1), 0);
    const QRect pose =
        CHistogramWnd::PoseFromText(CProfile::GetString(QStringLiteral("ZfViewPose")));
    EXPECT_EQ(pose.topLeft(), QPoint(60, 70));
}

TEST(CropMode, Screenshot)
{
    Viewer v;
    v.Key(Qt::Key_T, Qt::ControlModifier);
    const QRect display = v.view->GetDisplayRect();
    v.Drag(display.topLeft() + QPoint(80, 60), display.topLeft() + QPoint(400, 330), false);
    v.view->repaint();
    const QImage shot = v.view->grab().toImage();
    SaveShot(shot, "orvanta-crop.png");
    // The red frame, and the information box above and right of the cursor
    // in the frame colour at 80 percent.
    const QPoint corner = display.topLeft() + QPoint(84, 64);
    EXPECT_EQ(shot.pixelColor(corner - QPoint(1, 1)), QColor(255, 0, 0));
    const QPoint cursor = display.topLeft() + QPoint(400, 330);
    EXPECT_EQ(shot.pixelColor(cursor + QPoint(3, -4)), QColor(204, 0, 0));
    EXPECT_EQ(shot.pixelColor(cursor + QPoint(20, -4)), QColor(204, 0, 0));
    v.Mouse(QEvent::MouseButtonRelease, display.topLeft() + QPoint(400, 330), Qt::LeftButton);
}

} // namespace

// Shift+I: the box beside the cursor shows the colour under it, a click puts
// it on the clipboard, Escape ends the readout.
TEST(PixelReadout, ShowsAndCopiesTheColourUnderTheCursor)
{
    const QColor colour(30, 90, 160);
    testing_support::ViewerFixture f(
        testing_support::ViewerFolder().Pictures({}).More([&](const QString& folder) {
            // Small: the box beside the cursor lies outside it, on black.
            QImage solid(20, 20, QImage::Format_RGB32);
            solid.fill(colour);
            ASSERT_TRUE(solid.save(folder + QStringLiteral("/solid.png")));
        }));
    ASSERT_NE(f.view, nullptr);
    const QPoint cursor = f.view->GetDisplayRect().center();
    f.Key(Qt::Key_I, Qt::ShiftModifier);
    ASSERT_TRUE(f.view->Readout().IsOn());
    QTest::mouseMove(f.view, cursor);
    f.view->repaint();
    // The swatch: 6 pixels into the box, which stands 10 right of the cursor
    // and ends at its height.
    const QImage shot = f.view->grab().toImage();
    EXPECT_EQ(shot.pixelColor(cursor + QPoint(10 + 8, -31 + 8)), colour);

    platform::ResetBeepCount();
    QTest::mouseClick(f.view, Qt::LeftButton, Qt::NoModifier, cursor);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("#1E5AA0"));
    EXPECT_EQ(platform::BeepCount(), 1);

    f.Key(Qt::Key_Escape);
    EXPECT_FALSE(f.view->Readout().IsOn());
    ASSERT_NE(f.host.GetViewer(), nullptr) << "Escape left the readout, not the viewer";
    f.view->repaint();
    EXPECT_EQ(f.view->grab().toImage().pixelColor(cursor + QPoint(10 + 8, -31 + 8)),
              QColor(Qt::black));
}
