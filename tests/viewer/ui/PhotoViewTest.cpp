#include "viewer/ui/PhotoView.h"

#include "base/MessageBoxCodes.h"
#include "base/PhotoFile.h"
#include "base/ui/DlgItem.h"
#include "metadata/ExifInfo.h"
#include "metadata/JpegCodec.h"
#include "metadata/ui/ExifListCtrl.h"
#include "options/AppState.h"
#include "picture/Picture.h"
#include "picture/PictureLoader.h"
#include "platform/Beep.h"
#include "platform/FileStamp.h"
#include "platform/NativePath.h"
#include "platform/Profile.h"
#include "platform/RegisteredMessages.h"
#include "support/EventWait.h"
#include "support/FakeViewerHost.h"
#include "support/KeyNames.h"
#include "support/ModalHelper.h"
#include "support/RawNames.h"
#include "support/TestSupport.h"
#include "viewer/ViewerCommands.h"
#include "viewer/VirtualKeys.h"
#include "viewer/ui/ExifDlg.h"
#include "viewer/ui/InfoOverlayWnd.h"
#include "viewer/ui/RenameDlg.h"
#include "viewer/ui/ViewerCommandTable.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

using testing_support::DataPath;
using testing_support::ModifiersOf;
using testing_support::QtKeyOf;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::ViewerFixture;
using testing_support::ViewerFolder;
using testing_support::WriteFile;

void PrintTo(const QString& text, std::ostream* out)
{
    *out << text.toStdString();
}

namespace {

// The application state with a pre-loader, as the program runs it.
class PreloadingApp : public CAppState
{
public:
    PreloadingApp() { m_pictureLoader = new CPictureLoader; }
    ~PreloadingApp() override { delete m_pictureLoader; }
    CPictureLoader& Loader() { return *m_pictureLoader; }
};

QAction* FindAction(QMenu* menu, int id)
{
    for (QAction* action : menu->actions()) {
        if (action->data().toInt() == id)
            return action;
        if (action->menu())
            if (QAction* found = FindAction(action->menu(), id))
                return found;
    }
    return nullptr;
}

// What the screen shows of the window: the pixels painted so far, not a
// fresh rendering as QWidget::grab() would make.
QImage ScreenPixels(QWidget* window)
{
    return window->screen()->grabWindow(window->winId()).toImage();
}

// The bounding rectangle of the pixels in which two images differ.
QRect DifferingArea(const QImage& a, const QImage& b)
{
    QRect area;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                area |= QRect(x, y, 1, 1);
    return area;
}

QMenu* SubMenu(QMenu* menu, const QString& title)
{
    for (QAction* action : menu->actions())
        if (action->menu() && action->text() == title)
            return action->menu();
    return nullptr;
}

} // namespace

// Page Downs that waited in the queue while the viewer decoded (a key held
// over pictures slower to decode than the keys come) move through the list
// at once and only the picture they stop on is decoded; a click after them
// acts on that picture. Keys sent by code without a time stamp (all the
// other tests) show each picture at once, as before.
TEST(PhotoView, PageDownsThatWaitedDecodeOnlyThePictureTheyStopOn)
{
    ViewerFixture f(
        ViewerFolder().Pictures({"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg", "p6.jpg"}));
    ASSERT_TRUE(f.view);
    // Each key says it was pressed at the same moment: the first comes as it
    // was pressed, the later ones after the viewer was busy a while.
    const auto pageDown = [&f] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        press.setTimestamp(1000);
        QCoreApplication::sendEvent(f.view, &press);
    };
    pageDown();
    EXPECT_EQ(AsContext(f.view).GetFullPath(), f.Path("p2.jpg"));
    QThread::msleep(50);
    const int decodes = CPicture::DecodeCount();
    for (int i = 0; i < 3; ++i)
        pageDown();
    EXPECT_EQ(AsContext(f.view).GetFullPath(), f.Path("p2.jpg")) << "shown before the keys behind";
    EXPECT_EQ_WITHIN(5000, AsContext(f.view).GetFullPath(), f.Path("p5.jpg"));
    EXPECT_TRUE(f.view->HasPicture());
    EXPECT_EQ(CPicture::DecodeCount() - decodes, 1) << "p3 and p4 were decoded for nothing";

    pageDown();
    EXPECT_EQ(AsContext(f.view).GetFullPath(), f.Path("p5.jpg"));
    QTest::mouseClick(f.view, Qt::LeftButton, Qt::NoModifier, f.view->rect().center());
    EXPECT_EQ(AsContext(f.view).GetFullPath(), f.Path("p6.jpg"));
    EXPECT_TRUE(f.view->HasPicture());
}

TEST(PhotoView, PagingHomeEndAndTheEnds)
{
    ViewerFixture f;
    EXPECT_EQ(AsContext(f.view).GetFullPath(), f.Path("apple.jpg"));
    EXPECT_TRUE(f.view->HasPicture());
    f.Key(Qt::Key_PageDown);
    f.Key(Qt::Key_PageDown);
    EXPECT_EQ(AsContext(f.view).GetFullPath(), f.Path("cherry.jpg"));
    f.Key(Qt::Key_PageDown);
    EXPECT_EQ(f.view->GetTransientMessage(), QStringLiteral("最后一张"));
    EXPECT_EQ(AsContext(f.view).GetFullPath(), f.Path("cherry.jpg"));
    f.Key(Qt::Key_Home);
    EXPECT_EQ(AsContext(f.view).GetFullPath(), f.Path("apple.jpg"));
    f.Key(Qt::Key_PageUp);
    EXPECT_EQ(f.view->GetTransientMessage(), QStringLiteral("第一张"));
    f.Key(Qt::Key_End);
    EXPECT_EQ(AsContext(f.view).GetFullPath(), f.Path("cherry.jpg"));
    // A letter jumps to the next picture whose name begins with it.
    f.Key(Qt::Key_B);
    EXPECT_EQ(AsContext(f.view).GetFullPath(), f.Path("banana.jpg"));
    platform::ResetBeepCount();
    f.Key(Qt::Key_Z);
    EXPECT_EQ(platform::BeepCount(), 1);
}

// The wheel steps through the pictures only when it turns up or down: a
// sideways scroll (a tilted wheel, a touchpad) is no step either way; on a
// picture wider than the window it moves the picture sideways.
TEST(PhotoView, OnlyAnUpOrDownTurnOfTheWheelSteps)
{
    ViewerFixture f;
    auto wheel = [&](QPoint delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPointF at(f.view->width() / 2, f.view->height() / 2);
        QWheelEvent event(at, f.view->mapToGlobal(at), QPoint(), delta, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.view, &event);
    };
    f.Key(Qt::Key_PageDown);
    ASSERT_EQ(AsContext(f.view).GetFullPath(), f.Path("banana.jpg"));
    for (const QPoint sideways : {QPoint(120, 0), QPoint(-120, 0)}) {
        wheel(sideways);
        EXPECT_EQ(AsContext(f.view).GetFullPath(), f.Path("banana.jpg")) << sideways.x();
    }
    wheel(QPoint(0, -120));
    EXPECT_EQ(AsContext(f.view).GetFullPath(), f.Path("cherry.jpg"));
    wheel(QPoint(0, 120));
    EXPECT_EQ(AsContext(f.view).GetFullPath(), f.Path("banana.jpg"));

    // At actual size (wider than the window): sideways moves the picture.
    f.view->setGeometry(QRect(0, 0, 300, 200));
    f.Key(Qt::Key_Tab);
    ASSERT_FALSE(f.view->IsWholePictureVisible());
    const int start = f.view->Layout().GetScroll(Qt::Horizontal).pos;
    wheel(QPoint(-120, 0));
    EXPECT_GT(f.view->Layout().GetScroll(Qt::Horizontal).pos, start);
    wheel(QPoint(120, 0));
    EXPECT_EQ(f.view->Layout().GetScroll(Qt::Horizontal).pos, start);
    EXPECT_EQ(AsContext(f.view).GetFullPath(), f.Path("banana.jpg"));
}

// Steps that reach an end part of the way still show the picture they got
// to, and the end.
TEST(PhotoView, DigitStepsStopAtTheEndAndShowWhereTheyGot)
{
    ViewerFixture f;
    f.Key(Qt::Key_PageDown);
    ASSERT_EQ(AsContext(f.view).GetFullPath(), f.Path("banana.jpg"));
    f.Key(Qt::Key_3, Qt::ShiftModifier);
    EXPECT_EQ(f.List().GetCurrent(), 1);
    EXPECT_EQ(AsContext(f.view).GetFullPath(), f.Path("apple.jpg"));
    EXPECT_EQ(f.view->GetTransientMessage(), QStringLiteral("第一张"));
    f.Key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(AsContext(f.view).GetFullPath(), f.Path("cherry.jpg"));
    EXPECT_EQ(f.view->GetTransientMessage(), QStringLiteral("最后一张"));
}

TEST(PhotoView, MarksTagsAndSelectionMessages)
{
    ViewerFixture f;
    f.view->repaint();
    EXPECT_EQ(f.view->GetTagText(), QString());
    f.Key(Qt::Key_Space);
    f.view->repaint();
    EXPECT_EQ(f.view->GetTagText(), QStringLiteral("[SEL]"));
    EXPECT_EQ(f.List().GetSelectedCount(), 1);

    f.Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.view->GetTransientMessage(), QStringLiteral("已选择3张图片"));
    f.Key(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.view->GetTransientMessage(), QStringLiteral("没有选择任何图片"));
    f.view->repaint();
    EXPECT_EQ(f.view->GetTagText(), QString());

    // A range: its first picture, then its last.
    f.Key(Qt::Key_Comma, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.view->GetTransientMessage(), QStringLiteral("请先设置首张快速选中图片"));
    f.Key(Qt::Key_PageDown);
    f.Key(Qt::Key_Comma, Qt::ControlModifier);
    f.Key(Qt::Key_End);
    f.Key(Qt::Key_Comma, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.view->GetTransientMessage(), QStringLiteral("已选择2张图片"));
    EXPECT_EQ(f.List().GetMark(1), 0u);
}

TEST(PhotoView, UndefinedKeysAndTheSlideshowRefusal)
{
    ViewerFixture f;
    f.Key(Qt::Key_F6);
    EXPECT_EQ(f.view->GetTransientMessage(), QStringLiteral("错误：未定义该快捷键！"));

    f.Key(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(f.host.IsSlideshowRunning());
    platform::ResetBeepCount();
    f.Key(Qt::Key_A);
    EXPECT_EQ(platform::BeepCount(), 1);
    EXPECT_EQ(f.view->GetTransientMessage(), QStringLiteral("错误：正在放映幻灯片！"));
    EXPECT_EQ(AsContext(f.view).GetFullPath(), f.Path("apple.jpg"));
    // A modifier alone says nothing; 'S' stops the show.
    f.Key(Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(platform::BeepCount(), 1);
    f.Key(Qt::Key_S);
    EXPECT_FALSE(f.host.IsSlideshowRunning());
    EXPECT_EQ(f.view->GetTransientMessage(), QStringLiteral("停止幻灯片放映"));
}

TEST(PhotoView, ZoomLimitsHoldOnA1920WideWindow)
{
    ViewerFixture f(ViewerFolder().Window(QSize(1920, 1080)));
    const CPictureLayout& layout = f.view->Layout();
    platform::ResetBeepCount();
    for (int i = 0; i < 40 && platform::BeepCount() == 0; ++i)
        f.Key(Qt::Key_Plus);
    ASSERT_EQ(platform::BeepCount(), 1);
    const int highest = layout.GetDisplaySize().height();
    EXPECT_LT(highest, 15360);
    EXPECT_GE(highest * 1.25, 15360);
    f.view->repaint();
    // Shown this large, the picture is the whole decode, not a reduced one.
    ASSERT_NE(f.view->GetPicture(), nullptr);
    EXPECT_FALSE(f.view->GetPicture()->IsReduced());
    EXPECT_FALSE(f.view->IsWholePictureVisible());

    for (int i = 0; i < 80 && platform::BeepCount() == 1; ++i)
        f.Key(Qt::Key_Minus);
    ASSERT_EQ(platform::BeepCount(), 2);
    const int lowest = layout.GetDisplaySize().height();
    EXPECT_GT(lowest, 120);
    EXPECT_LE(lowest * 0.75, 120);

    // Back to the best fit.
    f.Key(Qt::Key_Backspace);
    EXPECT_EQ(layout.GetZoom(), zoom_mode::kBestFit);
    EXPECT_TRUE(f.view->IsWholePictureVisible());
}

TEST(PhotoView, BrokenFileShowsTheFailureOnBlack)
{
    ViewerFixture f;
    WriteFile(f.Path("damaged.jpg"), QByteArray("\xFF\xD8\xFF\xE0 not really a picture"));
    ASSERT_FALSE(AsContext(f.view).OpenPicture(f.folder, QStringLiteral("damaged"),
                                               QStringLiteral("jpg"), false));
    EXPECT_TRUE(f.view->GetFailureText().startsWith(QStringLiteral("不支持的格式或图片被破坏：")));
    EXPECT_TRUE(f.view->GetFailureText().contains(QStringLiteral("damaged.jpg")));
    const QImage shot = f.view->grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, shot.height() / 2), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(shot.width() - 5, 5), QColor(Qt::black));
    // The text itself is drawn in white.
    bool white = false;
    for (int x = 0; x < shot.width() && !white; ++x)
        for (int y = shot.height() / 3; y < shot.height() * 2 / 3 && !white; ++y)
            white = shot.pixelColor(x, y) == QColor(Qt::white);
    EXPECT_TRUE(white);
    // The band says why, where a picture's size would stand.
    const QString band = f.view->GetOverlay()->GetShownText();
    EXPECT_TRUE(band.contains(QStringLiteral("] jpg:不支持的格式或图片被破坏；")))
        << band.toStdString();
    EXPECT_FALSE(band.contains(QStringLiteral("-1×-1"))) << band.toStdString();
}

namespace {

// The viewer opened on name.jpg of the fixture's folder says it cannot be
// read, on black and in the band.
void ExpectUnreadable(ViewerFixture& f, const QString& name)
{
    SCOPED_TRACE(name.toStdString());
    ASSERT_FALSE(AsContext(f.view).OpenPicture(f.folder, name, QStringLiteral("jpg"), false));
    EXPECT_EQ(f.view->GetFailureText(),
              QStringLiteral("无法读取此文件：\r\n") + name + QStringLiteral(".jpg\r\n \r\n \r\n"));
    f.view->grab(); // the band is laid out as the viewer paints
    const QString band = f.view->GetOverlay()->GetShownText();
    EXPECT_TRUE(band.contains(QStringLiteral("] jpg:无法读取此文件；"))) << band.toStdString();
}

} // namespace

// What cannot be read at all is not called damaged: a FIFO (which must not
// hold the viewer) and a device; a readable file that does not decode is.
TEST(PhotoView, AFileThatCannotBeReadSaysSo)
{
    ViewerFixture f;
    ASSERT_EQ(::mkfifo(QFile::encodeName(f.Path("pipe.jpg")).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), f.Path("device.jpg")));
    ExpectUnreadable(f, QStringLiteral("pipe"));
    ExpectUnreadable(f, QStringLiteral("device"));
    WriteFile(f.Path("damaged.jpg"), QByteArray("\xFF\xD8\xFF\xE0 not really a picture"));
    ASSERT_FALSE(AsContext(f.view).OpenPicture(f.folder, QStringLiteral("damaged"),
                                               QStringLiteral("jpg"), false));
    EXPECT_TRUE(f.view->GetFailureText().startsWith(QStringLiteral("不支持的格式或图片被破坏：")));
}

TEST(PhotoView, AFileTheUserMayNotReadSaysSo)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "run as root, which reads a file of mode 000";
    ViewerFixture f;
    WriteFile(f.Path("locked.jpg"), ReadFile(DataPath(QStringLiteral("BlueSquare.jpg"))));
    ASSERT_EQ(::chmod(QFile::encodeName(f.Path("locked.jpg")).constData(), 0), 0);
    ExpectUnreadable(f, QStringLiteral("locked"));
}

// Pixels that cannot be decoded, metadata that can be read (a CRW without
// its image data, a TIFF cut short in its strip): the band says why in place
// of a size and tells the camera, the name line has the shooting date, and
// F12 opens the metadata dialog rather than saying there is none.
TEST(PhotoView, APictureThatCannotBeDecodedShowsTheMetadataOfItsFile)
{
    const struct
    {
        const char* fixture;
        qint64 cut;
        const char* name;
        const char* ext;
        const char* model;
    } files[] = {
        {"CanonRaw.crw", -1, "canon", "crw", "EOS 300D"},
        {"fujifilm-uncompressed.tif", 528 + 2048, "fujifilm", "tif", "finepix s602 zoom"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        ViewerFixture f;
        AsContext(f.view).SetInfoMode(1);
        QByteArray bytes = ReadFile(DataPath(QString::fromLatin1(file.fixture)));
        if (file.cut >= 0)
            bytes.truncate(file.cut);
        const QString name = QString::fromLatin1(file.name);
        const QString ext = QString::fromLatin1(file.ext);
        ASSERT_TRUE(WriteFile(f.Path(file.name) + u'.' + ext, bytes));
        ASSERT_FALSE(AsContext(f.view).OpenPicture(f.folder, name, ext, false));
        ASSERT_NE(AsContext(f.view).GetMetadata(), nullptr);
        EXPECT_FALSE(AsContext(f.view).GetMetadata()->IsEmpty());
        f.view->repaint();
        const QString band = f.view->GetOverlay()->GetBuiltText();
        EXPECT_TRUE(band.contains(ext + QStringLiteral(":不支持的格式或图片被破坏；")))
            << band.toStdString();
        EXPECT_FALSE(band.contains(QStringLiteral("-1×-1"))) << band.toStdString();
        EXPECT_FALSE(band.contains(QStringLiteral("缩放"))) << band.toStdString();
        EXPECT_TRUE(band.contains(QString::fromLatin1(file.model), Qt::CaseInsensitive))
            << band.toStdString();

        QString opened;
        WhenModal(
            [&](QWidget* modal) {
                opened = QString::fromLatin1(modal->metaObject()->className());
                testing_support::CloseModal(modal);
            },
            "the metadata dialog");
        AsContext(f.view).OnCommand(viewer_cmd::ID_EXIF_INFO);
        EXPECT_EQ(opened, QStringLiteral("CExifDlg"));
        EXPECT_FALSE(f.view->GetTransientMessage().contains(QStringLiteral("没有EXIF信息")));
    }
}

// A name far wider than the window wraps inside it, whole, on every usual
// screen width: no line stands out past either edge.
TEST(PhotoView, DamagedFileWithALongNameWrapsInsideTheWindow)
{
    ViewerFixture f;
    QString name;
    while (name.size() < 196)
        name += QStringLiteral("Wm_0123.");
    name.truncate(196);
    WriteFile(f.Path(name.toUtf8().constData()) + QStringLiteral(".jpg"),
              QByteArray("\xFF\xD8\xFF\xE0 not really a picture"));
    ASSERT_FALSE(AsContext(f.view).OpenPicture(f.folder, name, QStringLiteral("jpg"), false));
    const int lineHeight = QFontMetrics(f.view->GetMessageFont()).height();
    for (const QSize size : {QSize(800, 600), QSize(1024, 768), QSize(1280, 1024), QSize(1366, 768),
                             QSize(1920, 1080)}) {
        f.view->resize(size);
        const QImage shot = f.view->grab().toImage();
        const QRect text = f.view->GetFailureTextRect();
        EXPECT_TRUE(f.view->rect().contains(text))
            << size.width() << ": " << text.left() << ".." << text.right();
        // Wrapped, not cut short: the heading, several lines of name, the blank tail.
        EXPECT_GT(text.height(), 4 * lineHeight) << size.width();
        // No letter touches either edge of the window.
        int touching = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x : {0, shot.width() - 1})
                touching += shot.pixelColor(x, y) == QColor(Qt::white) ? 1 : 0;
        EXPECT_EQ(touching, 0) << size.width();
    }
}

TEST(PhotoView, TouchedFileIsShownAgain)
{
    ViewerFixture f;
    const QString path = f.Path("apple.jpg");
    ASSERT_EQ(AsContext(f.view).GetFullPath(), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QDateTime touched = QDateTime::currentDateTime().addSecs(60);
    ASSERT_TRUE(file.setFileTime(touched, QFileDevice::FileModificationTime));
    file.close();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const CPicture* picture = f.view->GetPicture();
            return picture && picture->GetLastWriteTime() == QFileInfo(path).lastModified();
        },
        2000));
    EXPECT_EQ(AsContext(f.view).GetFullPath(), path);

    // Closing while a change is on its way to the main dialog does not hang.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(touched.addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    f.Key(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.host.GetViewer() == nullptr; }, 3000));
}

TEST(PhotoView, TransientMessageExpiresOnTime)
{
    ViewerFixture f;
    QElapsedTimer clock;
    clock.start();
    AsContext(f.view).ShowTransientMessage(QStringLiteral("片刻"), 400, Qt::red);
    EXPECT_EQ(f.view->GetTransientMessage(), QStringLiteral("片刻"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.view->GetTransientMessage().isEmpty(); }, 3000));
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_LT(clock.elapsed(), 900);
    // A newer message outlives the expiry of the one it replaced.
    AsContext(f.view).ShowTransientMessage(QStringLiteral("一"), 100, Qt::red);
    AsContext(f.view).ShowTransientMessage(QStringLiteral("二"), 5000, Qt::red);
    QTest::qWait(0);
    EXPECT_FALSE(QTest::qWaitFor([&] { return f.view->GetTransientMessage().isEmpty(); }, 300));
    EXPECT_EQ(f.view->GetTransientMessage(), QStringLiteral("二"));
}

TEST(PhotoView, PreloadedPictureShowsWithoutADecode)
{
    PreloadingApp app;
    ViewerFixture f;
    // The paint asked for the next picture; wait until it is decoded.
    app.Loader().WaitIdle(f.Path("banana.jpg"));
    const int decodes = CPicture::DecodeCount();
    const int paints = f.view->PaintCount();
    f.Key(Qt::Key_PageDown);
    EXPECT_EQ(AsContext(f.view).GetFullPath(), f.Path("banana.jpg"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.view->PaintCount() > paints; }, 2000));
    ASSERT_NE(AsContext(f.view).GetMetadata(), nullptr);
    // The one decode meanwhile is the pre-loader's of the picture after it.
    app.Loader().WaitIdle(f.Path("cherry.jpg"));
    EXPECT_EQ(CPicture::DecodeCount(), decodes + 1);
    // Going back takes the picture shown before from the pre-loader too.
    const int again = CPicture::DecodeCount();
    f.Key(Qt::Key_PageUp);
    EXPECT_EQ(AsContext(f.view).GetFullPath(), f.Path("apple.jpg"));
    EXPECT_EQ(CPicture::DecodeCount(), again);
}

// The first picture's neighbour is asked for once the window knows its size:
// it is decoded for the window, not whole.
TEST(PhotoView, TheFirstNeighbourIsPreLoadedForTheWindow)
{
    PreloadingApp app;
    ViewerFixture f(ViewerFolder().Window(QSize(800, 600)).More([](const QString& folder) {
        QImage big(3200, 2400, QImage::Format_RGB32);
        big.fill(QColor(30, 90, 160));
        ASSERT_TRUE(big.save(folder + QStringLiteral("/apricot.jpg"), "JPEG", 80));
    }));
    ASSERT_EQ(AsContext(f.view).GetFullPath(), f.Path("apple.jpg"));
    app.Loader().WaitIdle(f.Path("apricot.jpg"));
    const int decodes = CPicture::DecodeCount();
    f.Key(Qt::Key_PageDown);
    ASSERT_EQ(AsContext(f.view).GetFullPath(), f.Path("apricot.jpg"));
    // Showing apricot asks the worker for banana at once, and the worker may
    // be done with it before this line on a busy machine or not: the count
    // is read once banana is decoded, so it holds exactly that one decode.
    app.Loader().WaitIdle(f.Path("banana.jpg"));
    EXPECT_EQ(CPicture::DecodeCount(), decodes + 1);
    ASSERT_NE(f.view->GetPicture(), nullptr);
    EXPECT_TRUE(f.view->GetPicture()->IsReduced());
    EXPECT_EQ(f.view->GetPicture()->GetSize(), QSize(800, 600));
}

// A large picture that the pre-loader does not hold is decoded for the
// screen; actual size and the clipboard get the whole picture.
TEST(PhotoView, ReducedDecodeUntilTheWholePictureIsNeeded)
{
    ViewerFixture f(ViewerFolder().Window(QSize(800, 600)));
    QImage big(3200, 2400, QImage::Format_RGB32);
    big.fill(QColor(200, 60, 30));
    ASSERT_TRUE(big.save(f.Path("zebra.jpg"), "JPEG", 80));
    ASSERT_TRUE(AsContext(f.view).OpenPicture(f.folder, QStringLiteral("zebra"),
                                              QStringLiteral("jpg"), false));
    ASSERT_TRUE(f.view->GetPicture()->IsReduced());
    EXPECT_EQ(f.view->Layout().GetPictureSize(), QSize(3200, 2400));

    f.Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(f.view->GetTransientMessage(), QStringLiteral("图像已拷贝至剪贴板！"));
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(3200, 2400));
    EXPECT_FALSE(f.view->GetPicture()->IsReduced());
}

// At actual size a scroll paints the band it uncovered and the texts over
// the picture, not the whole window.
TEST(PhotoView, ScrollRepaintsOnlyWhatMoved)
{
    ViewerFixture f(ViewerFolder().Window(QSize(800, 600)));
    QImage big(2400, 1800, QImage::Format_RGB32);
    big.fill(QColor(30, 90, 160));
    ASSERT_TRUE(big.save(f.Path("zebra.png")));
    ASSERT_TRUE(AsContext(f.view).OpenPicture(f.folder, QStringLiteral("zebra"),
                                              QStringLiteral("png"), false));
    f.Key(Qt::Key_Space);
    f.Key(Qt::Key_Tab);
    f.view->repaint();
    ASSERT_FALSE(f.view->IsWholePictureVisible());
    const QRect before = f.view->GetDisplayRect();
    (void)f.view->TakePaintedRegion();

    f.Key(Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.view->GetDisplayRect() != before; }, 2000));
    const QRegion painted = f.view->TakePaintedRegion();
    EXPECT_EQ(f.view->GetDisplayRect(), before.translated(0, -20));
    const QRect client = f.view->rect();
    EXPECT_TRUE(painted.contains(QRect(0, client.height() - 20, client.width(), 20)));
    // The name line (top left) and the tag "[SEL]" (top right) are drawn anew.
    EXPECT_TRUE(painted.contains(QPoint(15, 15)));
    EXPECT_TRUE(painted.contains(QPoint(client.width() - 15, 15)));
    EXPECT_FALSE(painted.contains(QPoint(client.width() / 2, client.height() / 2)));
    EXPECT_EQ(f.view->GetTagText(), QStringLiteral("[SEL]"));
}

// The band stays where it is while the picture scrolls under it: after the
// arrow keys the screen shows one band, exactly as a full repaint draws it.
TEST(PhotoView, ScrollingUnderTheBandLeavesNoCopyOfIt)
{
    ViewerFixture f(ViewerFolder().Window(QSize(800, 600)));
    QImage big(2400, 1800, QImage::Format_RGB32);
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            big.setPixel(x, y, qRgb(x % 256, y % 256, (x / 8 + y / 8) % 256));
    ASSERT_TRUE(big.save(f.Path("zebra.png")));
    ASSERT_TRUE(AsContext(f.view).OpenPicture(f.folder, QStringLiteral("zebra"),
                                              QStringLiteral("png"), false));
    f.Key(Qt::Key_Tab);
    AsContext(f.view).SetInfoMode(1);
    f.view->repaint();
    const CInfoOverlayWnd* band = f.view->GetOverlay();
    ASSERT_TRUE(band->isVisible());
    ASSERT_TRUE(band->GetShownText().startsWith(u'['));
    ASSERT_FALSE(f.view->IsWholePictureVisible());
    const QImage before = ScreenPixels(f.view);

    for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Up}) {
        const QRect shown = f.view->GetDisplayRect();
        f.Key(key);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.view->GetDisplayRect() != shown; }, 2000));
    }
    const QImage scrolled = ScreenPixels(f.view);
    f.view->repaint();
    const QImage repainted = ScreenPixels(f.view);
    ASSERT_FALSE(repainted.isNull());
    ASSERT_NE(DifferingArea(before, repainted), QRect()) << "the picture did not move";
    const QRect stale = DifferingArea(scrolled, repainted);
    EXPECT_TRUE(stale.isEmpty()) << stale.x() << "," << stale.y() << " " << stale.width() << "x"
                                 << stale.height() << ", band at y " << band->y();
}

// Shift+Down saves a picture shown turned by its orientation upright: as a
// lossless turn of its DCT data when its size allows it, else re-encoded and
// saying so.
TEST(PhotoView, SaveUprightStaysLosslessOrSaysWhyNot)
{
    const QString notice = QStringLiteral("无法无损翻转，已重新压缩保存");
    QByteArray lossless;
    ViewerFixture f(ViewerFolder().Window(QSize(1024, 768)).More([&](const QString& folder) {
        const QString six = DataPath(QStringLiteral("orientation6.jpg"));
        QFile::copy(six, folder + QStringLiteral("/dog.jpg"));
        TempDir aside;
        const QString copy = aside.Copy(six);
        CPicture turned(copy, 0, 0, false);
        if (turned.RotateAndSave(90) == StatusOk)
            lossless = ReadFile(copy);
        // 60x44 is no whole number of 16-pixel blocks.
        QImage odd(60, 44, QImage::Format_RGB32);
        odd.fill(Qt::red);
        const QString eel = folder + QStringLiteral("/eel.jpg");
        WriteFile(eel, jpeg_codec::Encode(odd, 90));
        QProcess tool;
        tool.start(QStringLiteral("exiftool"),
                   {QStringLiteral("-n"), QStringLiteral("-Orientation=6"),
                    QStringLiteral("-overwrite_original"), eel});
        tool.waitForFinished(30000);
    }));
    ASSERT_FALSE(lossless.isEmpty());

    f.Key(Qt::Key_D);
    ASSERT_EQ(AsContext(f.view).GetFullPath(), f.Path("dog.jpg"));
    ASSERT_TRUE(f.view->GetPicture()->IsRotated());
    f.Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_TRUE(ReadFile(f.Path("dog.jpg")) == lossless);
    EXPECT_NE(f.view->GetTransientMessage(), notice);

    f.Key(Qt::Key_E);
    ASSERT_EQ(AsContext(f.view).GetFullPath(), f.Path("eel.jpg"));
    ASSERT_TRUE(f.view->GetPicture()->IsRotated());
    f.Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(f.view->GetTransientMessage(), notice);
    EXPECT_EQ(jpeg_codec::ImageSize(ReadFile(f.Path("eel.jpg"))), QSize(44, 60));
}

TEST(PhotoView, ContextMenuReachesKeysTheDesktopTakes)
{
    ViewerFixture f;
    std::unique_ptr<QMenu> menu(f.view->BuildContextMenu());
    for (int id : {int(viewer_cmd::ID_MINIMIZE), int(viewer_cmd::ID_LESS_BRIGHTNESS)}) {
        QAction* action = FindAction(menu.get(), id);
        ASSERT_NE(action, nullptr) << id;
        EXPECT_TRUE(action->isEnabled());
        action->trigger();
        EXPECT_EQ(f.view->LastCommand(), id);
    }
    EXPECT_TRUE(FindAction(menu.get(), viewer_cmd::ID_MINIMIZE)->text().endsWith(u"Alt+SPACE"));

    // Editing is refused while the profile forbids changes; so is the menu.
    CProfile::WriteInt(QStringLiteral("CanDel"), 0);
    menu.reset(f.view->BuildContextMenu());
    EXPECT_FALSE(SubMenu(menu.get(), QStringLiteral("编辑"))->isEnabled());
    f.Key(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(f.view->GetTransientMessage(), QStringLiteral("对不起，您不能修改图片"));

    f.Key(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(f.host.IsSlideshowRunning());
    menu.reset(f.view->BuildContextMenu());
    EXPECT_FALSE(SubMenu(menu.get(), QStringLiteral("显示"))->isEnabled());
    EXPECT_FALSE(FindAction(menu.get(), viewer_cmd::ID_EXIT_VIEW)->isEnabled());
    EXPECT_TRUE(FindAction(menu.get(), viewer_cmd::ID_SLIDE_STOP)->isEnabled());
    CProfile::Remove(QStringLiteral("CanDel"));
}

// A command's guards run before its handler: a refused command opens nothing.
TEST(PhotoView, CommandsReachTheirHandlerPastTheGuards)
{
    ViewerFixture f;
    CProfile::WriteInt(QStringLiteral("CanDel"), 0);
    AsContext(f.view).OnCommand(viewer_cmd::ID_RESIZE);
    EXPECT_EQ(f.view->GetTransientMessage(), QStringLiteral("对不起，您不能修改图片"));
    EXPECT_EQ(f.view->LastCommand(), 0);
    CProfile::Remove(QStringLiteral("CanDel"));

    bool opened = false;
    WhenModal(
        [&](QWidget* modal) {
            opened = true;
            modal->close();
        },
        "the resize dialog");
    AsContext(f.view).OnCommand(viewer_cmd::ID_RESIZE);
    EXPECT_TRUE(opened);
    EXPECT_EQ(f.view->LastCommand(), viewer_cmd::ID_RESIZE);

    // F12: the metadata dialog of the shown camera picture.
    int rows = -1;
    WhenModal(
        [&](QWidget* modal) {
            if (auto* dialog = qobject_cast<CExifDlg*>(modal)) {
                rows = dialog->List()->topLevelItemCount();
                dialog->reject();
            }
        },
        "the metadata dialog");
    f.Key(Qt::Key_F12);
    EXPECT_GT(rows, 5);
}

// A command whose dialog or job is not built yet (a row without a handler)
// is disabled in the menu and says so when its key is pressed.
TEST(PhotoView, CommandsNotBuiltSaySo)
{
    ViewerFixture f;
    for (int n = 1; n <= 4; ++n)
        CProfile::WriteString(QStringLiteral("file%1").arg(n), QStringLiteral("/usr/bin/editor"));
    // Marks and editors bring every item into the menu and enable the
    // items that wait for marks.
    f.Key(Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(f.List().GetSelectedCount(), 3);
    std::unique_ptr<QMenu> menu(f.view->BuildContextMenu());
    auto noticeAfter = [&](const std::function<void()>& ask) {
        AsContext(f.view).ShowTransientMessage(QStringLiteral("-"), 5000, Qt::red);
        ask();
        return f.view->GetTransientMessage() == NotBuiltNotice();
    };

    for (const ViewerCommandRow& command : ViewerCommandTable()) {
        const std::string name = command.label;
        EXPECT_EQ(HasViewerCommandHandler(command.id), command.run != nullptr) << name;
        if (command.run)
            continue;
        QAction* action = FindAction(menu.get(), command.id);
        if (command.menu) {
            ASSERT_NE(action, nullptr) << name;
            EXPECT_FALSE(action->isEnabled()) << name;
        }
        EXPECT_TRUE(noticeAfter([&] { AsContext(f.view).OnCommand(command.id); })) << name;
        for (const ViewerKeyChord& chord : command.keys) {
            if (chord.key == 0)
                continue;
            const int key = QtKeyOf(chord.key);
            ASSERT_NE(key, 0) << chord.key;
            EXPECT_TRUE(noticeAfter([&] { f.Key(key, ModifiersOf(chord.modifiers)); })) << name;
        }
    }
    // Nothing moved on the way.
    EXPECT_EQ(AsContext(f.view).GetFullPath(), f.Path("apple.jpg"));
    for (int n = 1; n <= 4; ++n)
        CProfile::Remove(QStringLiteral("file%1").arg(n));
}

// The band says what is shown now: after Shift+Down turned the picture
// upright in its file, it is no longer turned on loading.
TEST(PhotoView, TheBandForgetsTheTurnOnceTheFileIsUpright)
{
    // A camera picture of whole JPEG blocks that its orientation turns: the
    // file turns without re-encoding and the shown picture with it.
    ViewerFixture f(ViewerFolder().More([](const QString& folder) {
        QByteArray bytes = ReadFile(DataPath(QStringLiteral("canon-ixus.jpg")));
        const qsizetype at = bytes.indexOf(QByteArray("\x12\x01\x03\x00\x01\x00\x00\x00", 8));
        ASSERT_GE(at, 0);
        bytes[at + 8] = 6;
        ASSERT_TRUE(WriteFile(folder + QStringLiteral("/aster.jpg"), bytes));
    }));
    f.Show(QStringLiteral("aster.jpg"));
    ASSERT_EQ(AsContext(f.view).GetFullPath(), f.Path("aster.jpg"));
    AsContext(f.view).SetInfoMode(1);
    f.view->repaint();
    CInfoOverlayWnd* band = f.view->GetOverlay();
    ASSERT_TRUE(band->GetBuiltText().contains(QStringLiteral(",自动翻转")))
        << band->GetBuiltText().toStdString();

    f.Key(Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_NE(ReadFile(f.Path("aster.jpg")), ReadFile(DataPath(QStringLiteral("canon-ixus.jpg"))));
    f.view->repaint();
    EXPECT_FALSE(band->GetBuiltText().contains(QStringLiteral(",自动翻转")))
        << band->GetBuiltText().toStdString();
    EXPECT_TRUE(band->GetBuiltText().contains(QStringLiteral("jpg:480×640")))
        << band->GetBuiltText().toStdString();
}

// A rename that sorts the shown picture elsewhere in the list: the band
// tells its new place, not the one it had.
TEST(PhotoView, TheBandFollowsAPictureARenameSortedAnew)
{
    const QString first = QStringLiteral("2008-10-22+0001（a：）.jpg");
    const QString last = QStringLiteral("2008-10-22+0003（c：）.jpg");
    ViewerFixture f(
        ViewerFolder().Pictures({first, QStringLiteral("2008-10-22+0002（b：）.jpg"), last},
                                {QStringLiteral("DSCN0010.jpg")}));
    f.Show(last);
    AsContext(f.view).SetInfoMode(1);
    f.view->repaint();
    CInfoOverlayWnd* band = f.view->GetOverlay();
    ASSERT_TRUE(band->GetBuiltText().startsWith(QStringLiteral("[3/3")))
        << band->GetBuiltText().toStdString();

    // F2: the dialog renames it to number 0, the first of the folder.
    WhenModal(
        [](QWidget* modal) {
            qobject_cast<QSpinBox*>(FindDlgItem(modal, kIdRenameNumber))->setValue(0);
            qobject_cast<QPushButton*>(FindDlgItem(modal, IDOK))->click();
        },
        "the rename dialog");
    f.Key(Qt::Key_F2);
    ASSERT_TRUE(AsContext(f.view).GetFullPath().endsWith(QStringLiteral("+0000（c：）.jpg")));
    // The list read again (as after a turn saved in place): the picture is
    // the first now, and stays shown.
    SendRegisteredMessage(&f.host, WM_VIEW_REFRESH, 0, 0);
    ASSERT_EQ(f.List().GetCurrent(), 1);
    f.view->repaint();
    EXPECT_TRUE(band->GetBuiltText().startsWith(QStringLiteral("[1/3")))
        << band->GetBuiltText().toStdString();
}

TEST(PhotoView, InformationToggleAndTheBand)
{
    ViewerFixture f;
    AsContext(f.view).SetInfoMode(1);
    f.view->repaint();
    CInfoOverlayWnd* band = f.view->GetOverlay();
    EXPECT_TRUE(band->isVisible());
    // A camera picture: position, zoom, type, size and the shooting summary.
    EXPECT_TRUE(band->GetBuiltText().startsWith(QStringLiteral("[1/3 缩放100%] jpg:640×480")))
        << band->GetBuiltText().toStdString();
    EXPECT_TRUE(band->GetBuiltText().contains(QStringLiteral("；")));

    // With ShowFileInfo 2 Ctrl+I flips only the name line.
    CProfile::WriteInt(QStringLiteral("ShowFileInfo"), 2);
    CProfile::WriteInt(QStringLiteral("ShowPhotoInfo"), 1);
    f.Key(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("ShowPhotoInfo"), 1), 0);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("ShowFileInfo"), 0), 2);
    // Otherwise the pair steps: (on, shown) -> (on, off).
    CProfile::WriteInt(QStringLiteral("ShowFileInfo"), 1);
    CProfile::WriteInt(QStringLiteral("ShowPhotoInfo"), 1);
    f.Key(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("ShowPhotoInfo"), 0), 1);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("ShowFileInfo"), 1), 0);
    EXPECT_FALSE(band->isVisible());

    // Shown on demand: the band comes when the mouse reaches the bottom and
    // fades out when it leaves upwards.
    AsContext(f.view).SetInfoMode(2);
    f.view->repaint();
    ASSERT_FALSE(band->GetBandRect().isEmpty());
    QTest::mouseMove(f.view, QPoint(100, f.view->height() - 12));
    EXPECT_TRUE(band->isVisible());
    QTest::mouseMove(f.view, QPoint(100, 100));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !band->isVisible(); }, 3000));
}

// A picture without shooting information: the band gives the file's times.
// While a file of 1 MiB or more decodes, the band says it is loading.
TEST(PhotoView, BandWithoutMetadataAndTheLoadingNotice)
{
    ViewerFixture f;
    CInfoOverlayWnd* band = f.view->GetOverlay();
    AsContext(f.view).SetInfoMode(1);
    QImage plain(320, 200, QImage::Format_RGB32);
    plain.fill(Qt::gray);
    ASSERT_TRUE(plain.save(f.Path("plain.png")));
    ASSERT_TRUE(AsContext(f.view).OpenPicture(f.folder, QStringLiteral("plain"),
                                              QStringLiteral("png"), false));
    f.view->repaint();
    const CPhotoFile file(f.Path("plain.png"));
    const QString text = band->GetBuiltText();
    EXPECT_TRUE(text.contains(QStringLiteral("缩放100%] png:320×200；") + file.GetSizeText() +
                              QStringLiteral("；创建：") + file.GetCreationTimeText() +
                              QStringLiteral("；修改：") + file.GetWriteTimeText()))
        << text.toStdString();

    const QByteArray camera = testing_support::ReadFile(DataPath(QStringLiteral("canon-ixus.jpg")));
    const struct
    {
        const char* name;
        qint64 size;
        bool notice;
    } cases[] = {{"below", 0x100000 - 1, false}, {"at", 0x100000, true}};
    for (const auto& c : cases) {
        // Bytes after the end of the picture do not hinder its decoding.
        QByteArray bytes = camera;
        bytes.append(QByteArray(c.size - bytes.size(), '\0'));
        WriteFile(f.Path(c.name) + QStringLiteral(".jpg"), bytes);
        ASSERT_FALSE(band->GetShownText().isEmpty());
        ASSERT_TRUE(AsContext(f.view).OpenPicture(f.folder, QString::fromLatin1(c.name),
                                                  QStringLiteral("jpg"), false));
        EXPECT_EQ(band->GetShownText() == QStringLiteral("正在加载，请稍候……"), c.notice) << c.name;
        f.view->repaint();
        EXPECT_TRUE(band->GetShownText().startsWith(u'[')) << c.name;
    }
}

// With ORVANTA_SCREENSHOT_DIR set (a run under xvfb-run) the viewer leaves a
// picture of itself there, band and Chinese texts included.
TEST(PhotoView, Screenshot)
{
    ViewerFixture f(ViewerFolder().Window(QSize(1280, 800)));
    f.Key(Qt::Key_End);
    AsContext(f.view).SetInfoMode(1);
    f.Key(Qt::Key_Space);
    AsContext(f.view).ShowTransientMessage(QStringLiteral("已选择1张图片"), 5000, Qt::red);
    f.view->repaint();
    const QPixmap shot = f.view->grab();
    EXPECT_FALSE(shot.isNull());
    const QString target = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (!target.isEmpty()) {
        EXPECT_TRUE(shot.save(target + QStringLiteral("/orvanta-viewer.png")));
    }
}

// Another program replaces the shown file, or removes it, just before
// Shift+Down: the picture in memory must not go over what is on disk now.
TEST(PhotoView, UprightNeverSavesOverAFileChangedOnDisk)
{
    QByteArray other = ReadFile(DataPath(QStringLiteral("orientation6.jpg")));
    const QByteArray entry("\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06", 10);
    const qsizetype at = other.indexOf(entry);
    ASSERT_GE(at, 0);
    other[at + 9] = 3; // the same size, another picture

    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "replaced");
        ViewerFixture f;
        f.dir.Copy(DataPath(QStringLiteral("orientation6.jpg")), QStringLiteral("trip/aster.jpg"));
        const QString path = f.Path("aster.jpg");
        f.Key(Qt::Key_F5);
        ASSERT_TRUE(f.List().FindEntry(QStringLiteral("aster"), QStringLiteral("jpg")));
        ASSERT_TRUE(AsContext(f.view).OpenPicture(f.folder, QStringLiteral("aster"),
                                                  QStringLiteral("jpg"), false));
        ASSERT_EQ(f.view->GetPicture()->GetOrientation(), 6);

        if (removed) {
            ASSERT_TRUE(QFile::remove(path));
            f.Key(Qt::Key_Down, Qt::ShiftModifier);
            EXPECT_FALSE(QFile::exists(path));
            EXPECT_EQ(f.view->GetTransientMessage(),
                      QStringLiteral("图片文件已被其他程序删除，未保存"));
            EXPECT_EQ(QDir(f.folder).entryList(QDir::Files | QDir::Hidden).size(), 3);
            continue;
        }
        // Replaced by a rename, with the size and the modification time (to
        // the nanosecond) of the shown file: only the inode tells them apart.
        struct stat shown
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &shown), 0);
        const QString temp = f.Path("other.tmp");
        ASSERT_TRUE(WriteFile(temp, other));
        const timespec times[2] = {shown.st_atim, shown.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(temp).constData(), times, 0), 0);
        ASSERT_EQ(
            ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()), 0);
        f.Key(Qt::Key_Down, Qt::ShiftModifier);
        EXPECT_EQ(ReadFile(path), other);
        EXPECT_EQ(f.view->GetTransientMessage(),
                  QStringLiteral("图片文件已被其他程序修改，已重新载入，未保存"));
        EXPECT_EQ(AsContext(f.view).GetFullPath(), path);
        ASSERT_NE(f.view->GetPicture(), nullptr);
        EXPECT_EQ(f.view->GetPicture()->GetOrientation(), 3);
        EXPECT_EQ(f.view->GetPicture()->GetFileStamp(), platform::CFileStamp::Of(path));
    }
}

// A picture decoded small for a small window is decoded whole when the window
// grows: after the paint that finds it too small, never inside that paint,
// where the loading notice it shows would paint the window again.
TEST(PhotoView, AGrownWindowGetsTheWholePictureAfterItsPaint)
{
    ViewerFixture f(ViewerFolder().Window(QSize(400, 300)).More([](const QString& folder) {
        // Noise, so that the file is large enough for the loading notice.
        QImage noise(2400, 1800, QImage::Format_RGB32);
        quint32 state = 12345;
        for (int y = 0; y < noise.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x) {
                state = state * 1664525u + 1013904223u;
                line[x] = 0xFF000000u | (state >> 8);
            }
        }
        const QByteArray jpeg = jpeg_codec::Encode(noise, 95);
        ASSERT_GT(jpeg.size(), 1 << 20);
        WriteFile(folder + QStringLiteral("/big.jpg"), jpeg);
    }));
    ASSERT_TRUE(AsContext(f.view).OpenPicture(f.folder, QStringLiteral("big"),
                                              QStringLiteral("jpg"), false));
    f.view->repaint();
    ASSERT_NE(f.view->GetPicture(), nullptr);
    ASSERT_TRUE(f.view->GetPicture()->IsReduced());

    f.view->setGeometry(QRect(0, 0, 1920, 1080));
    f.view->repaint();
    ASSERT_TRUE_WITHIN(10000, !f.view->GetPicture()->IsReduced());
    EXPECT_EQ(f.view->GetPicture()->GetSize(), QSize(2400, 1800));
}

// The tag of a RAW file beside the picture is found by the names' bytes, so a
// name that is not UTF-8 finds its companion too.
TEST(PhotoView, ACompanionRawFileIsTaggedWhateverTheNamesBytes)
{
    using namespace testing_support;
    const QByteArray jpeg = ReadFile(DataPath(QStringLiteral("canon-ixus.jpg")));
    ViewerFixture f(ViewerFolder().Window(QSize(1024, 768)).More([&](const QString& folder) {
        ASSERT_TRUE(WriteRawNamed(folder, kLatin1Name, jpeg));
        ASSERT_TRUE(WriteRawNamed(folder, QByteArray("caf\xe9.CR2"), QByteArray("raw")));
        ASSERT_TRUE(WriteRawNamed(folder, QByteArray("caf\xe9.x.CR2"), QByteArray("other")));
    }));
    const QString name = platform::DecodePath(QByteArray("caf\xe9"));
    ASSERT_TRUE(AsContext(f.view).OpenPicture(f.folder, name, QStringLiteral("jpg"), false));
    f.view->repaint();
    EXPECT_EQ(f.view->GetTagText(), QStringLiteral("[CR2]"));

    ASSERT_TRUE(AsContext(f.view).OpenPicture(f.folder, QStringLiteral("apple"),
                                              QStringLiteral("jpg"), false));
    f.view->repaint();
    EXPECT_EQ(f.view->GetTagText(), QString());
    RemoveRawContents(f.folder); // names the temporary folder's own removal cannot take
}

// While the host still reads the list, the band tells no place and the tags
// wait, whatever the list holds current meanwhile; once the list is there,
// the shown file takes its place in it and both follow.
TEST(PhotoView, WhileTheListIsReadNoPlaceIsToldThenTheShownFileTakesItsPlace)
{
    ViewerFixture f(ViewerFolder().Others({QStringLiteral("banana.xmp")}));
    AsContext(f.view).SetInfoMode(1);
    f.host.SetListBeingRead(true);
    ASSERT_TRUE(AsContext(f.view).OpenPicture(f.folder, QStringLiteral("banana"),
                                              QStringLiteral("jpg"), false));
    f.List().SetCurrent(3);
    f.view->repaint();
    const CInfoOverlayWnd* band = f.view->GetOverlay();
    EXPECT_FALSE(AsContext(f.view).GetInfoTextInput().placeKnown);
    EXPECT_TRUE(band->GetShownText().startsWith(QStringLiteral("[缩放")))
        << band->GetShownText().toStdString();
    EXPECT_EQ(f.view->GetTagText(), QString());

    f.host.SetListBeingRead(false);
    AsWindow(f.view).OnListRead();
    f.view->repaint();
    EXPECT_EQ(f.List().GetCurrent(), 2);
    EXPECT_TRUE(band->GetShownText().startsWith(QStringLiteral("[2/3 ")))
        << band->GetShownText().toStdString();
    EXPECT_EQ(f.view->GetTagText(), QStringLiteral("[xmp]"));
}
