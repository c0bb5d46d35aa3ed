/*
 * Runs ShowCommandLineMetadata on web addresses, file addresses and plain arguments, and checks
 * which window came up and what it said. Run arms a handler for the next modal window, builds a
 * real application object and makes the call; the handler copies what it sees into a Shown and
 * closes the window so that the call can return. The web cases are answered by a loopback server.
 * Each application object ends the XMP toolkit when it goes, so the fixture starts the toolkit
 * again before each test.
 */
#include "frame/ui/CommandLineMetadata.h"
#include "base/MetadataViewerFlag.h"
#include "base/ui/MessageDlg.h"
#include "frame/ui/OrvantaApp.h"
#include "makernotes/MetadataDictionaries.h"
#include "metadata/XmpMeta.h"
#include "metadata/ui/ExifListCtrl.h"
#include "picture/Picture.h"
#include "support/LoopbackHttpServer.h"
#include "support/ModalHelper.h"
#include "support/TestSupport.h"
#include "viewer/ui/ExifDlg.h"
#include "viewer/ui/PictureBox.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QUrl>

#include <gtest/gtest.h>

using testing_support::DataPath;
using testing_support::HttpReply;
using testing_support::LoopbackHttpServer;
using testing_support::ReadFile;
using testing_support::TempDir;

// Stands outside the unnamed namespace because GoogleTest finds PrintTo by argument-dependent
// lookup, which searches the namespace of QString and not that of the tests.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// What the viewer showed: the metadata dialog or a message box, as seen from
// inside its modal loop (which is then closed).
struct Shown
{
    // Stays empty when the modal window was neither of the two known classes, so a check of the
    // kind also proves that the handler met the expected window.
    QString kind; // "dialog", "message" or empty
    bool topmost = false;
    bool viewerFlag = false;
    QString caption;
    QString text;
    bool thumbnail = false;
    bool histogram = false;
    int rows = 0;
};

class CommandLineMetadataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitMetadataDictionaries();
        InitXmpToolkit(); // an earlier application object ended it
    }

    // Runs the viewer on a command line; handled tells whether it took it.
    static Shown Run(const QString& commandLine, bool* handled)
    {
        Shown shown;
        // The handler must be armed before the call below, because the viewer blocks in its modal
        // loop until the handler closes the window. It may capture shown by reference since Run
        // does not return before then.
        WhenModal([&shown](QWidget* modal) {
            shown.topmost = modal->windowFlags() & Qt::WindowStaysOnTopHint;
            shown.viewerFlag = IsMetadataViewerFlagSet();
            if (auto* dlg = qobject_cast<CExifDlg*>(modal)) {
                shown.kind = QStringLiteral("dialog");
                shown.caption = dlg->windowTitle();
                shown.thumbnail = dlg->PictureBox() && dlg->PictureBox()->HasPicture();
                const QImage shot = dlg->grab().toImage();
                const QRect hist = CExifDlg::HistogramRect();
                // Looks along one pixel row, 5 above the bottom of the histogram area, for the
                // opaque grey 169,169,169 and stops at the first hit. One such pixel is taken as
                // proof that the histogram was drawn.
                for (int x = hist.left(); x <= hist.right() && !shown.histogram; ++x)
                    shown.histogram = shot.pixel(x, hist.bottom() - 5) == 0xFFA9A9A9u;
                shown.rows = dlg->List()->topLevelItemCount();
            } else if (qobject_cast<CMessageDlg*>(modal)) {
                shown.kind = QStringLiteral("message");
                shown.caption = modal->findChild<QLabel*>(QStringLiteral("MessageCaption"))->text();
                shown.text = modal->findChild<QLabel*>(QStringLiteral("MessageText"))->text();
            }
            modal->close();
        });
        // The bytes, the argument array and argc are declared before the application so that they
        // outlive it: a Qt application object keeps referring to them.
        const QByteArray line = commandLine.toLocal8Bit();
        const char* arguments[] = {"orvanta", line.constData()};
        int argc = 2;
        COrvantaApp app(argc, const_cast<char**>(arguments));
        *handled = ShowCommandLineMetadata(app);
        // The flag is up only while the window shows, which is why the handler samples it inside
        // the modal loop; after the call it must be down again.
        EXPECT_FALSE(IsMetadataViewerFlagSet());
        return shown;
    }
};

TEST_F(CommandLineMetadataTest, WebPictureShowsTheMetadataDialogOnTop)
{
    LoopbackHttpServer server;
    server.SetReply("/photos/blue.jpg", HttpReply::Ok(ReadFile(DataPath("BlueSquare.jpg"))));
    bool handled = false;
    const Shown shown = Run(server.Url(QStringLiteral("/photos/blue.jpg")), &handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(shown.kind, u"dialog");
    EXPECT_EQ(shown.caption, u"Orvanta 4.4d EXIF/XMP/IPTC/GPS/ICC浏览");
    EXPECT_TRUE(shown.topmost);
    EXPECT_TRUE(shown.thumbnail);
    EXPECT_TRUE(shown.histogram);
    EXPECT_GT(shown.rows, 3);
}

TEST_F(CommandLineMetadataTest, FileAddressWithEscapesOpensTheUnescapedFile)
{
    TempDir dir;
    dir.Copy(DataPath("IPTC.jpg"), QStringLiteral("my photo.jpg"));
    bool handled = false;
    // The file on disk has a real space in its name while the address says %20, so a dialog with a
    // thumbnail shows that the escape was decoded.
    const Shown shown =
        Run(QStringLiteral("file://") + dir.Path() + QStringLiteral("/my%20photo.jpg"), &handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(shown.kind, u"dialog");
    EXPECT_TRUE(shown.thumbnail);
}

TEST_F(CommandLineMetadataTest, FailuresAreToldWithTheAddress)
{
    LoopbackHttpServer server;
    // This request succeeds but its body is no picture, which must give another message than an
    // address that cannot be fetched.
    server.SetReply("/page.html", HttpReply::Ok("<html><body>no picture</body></html>"));
    QImage plain(40, 30, QImage::Format_RGB32);
    plain.fill(Qt::red);
    QByteArray png;
    {
        // The buffer writes straight into png and is gone at the end of the block, before the
        // bytes are handed to the server.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        plain.save(&buffer, "PNG");
    }
    server.SetReply("/plain.png", HttpReply::Ok(png));

    // The first two addresses deliver data and the last two deliver none. That decides the topmost
    // column, which also serves as the expected viewer flag.
    const struct
    {
        QString address;
        const char* caption;
        const char* text; // empty: the address
        bool topmost;
    } cases[] = {
        {server.Url(QStringLiteral("/page.html")), "无法解析的图片格式！", "", true},
        {server.Url(QStringLiteral("/plain.png")), "", "本图片没有EXIF/XMP/IPTC信息！", true},
        {server.Url(QStringLiteral("/missing.jpg")), "无法获取图片！", "", false},
        {QStringLiteral("ftp://127.0.0.1/x.jpg"), "无法获取图片！", "", false},
    };
    for (const auto& c : cases) {
        bool handled = false;
        const Shown shown = Run(c.address, &handled);
        EXPECT_TRUE(handled) << qPrintable(c.address);
        EXPECT_EQ(shown.kind, u"message") << qPrintable(c.address);
        EXPECT_EQ(shown.caption, QString::fromUtf8(c.caption)) << qPrintable(c.address);
        const QString text = *c.text ? QString::fromUtf8(c.text) : c.address;
        EXPECT_EQ(shown.text, text);
        EXPECT_EQ(shown.topmost, c.topmost) << qPrintable(c.address);
        EXPECT_EQ(shown.viewerFlag, c.topmost) << qPrintable(c.address);
    }
}

TEST_F(CommandLineMetadataTest, PlainPathIsLeftToTheMainDialog)
{
    for (const QString& line : {DataPath("XMP.jpg"), QStringLiteral("RandDesktop"), QString()}) {
        const QByteArray text = line.toLocal8Bit();
        const char* arguments[] = {"orvanta", text.constData()};
        // For the empty line argc is 1, so the program sees no argument at all instead of an empty
        // one.
        int argc = line.isEmpty() ? 1 : 2;
        COrvantaApp app(argc, const_cast<char**>(arguments));
        EXPECT_FALSE(ShowCommandLineMetadata(app)) << qPrintable(line);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(CommandLineMetadataTest, TheApplicationEndsTheXmpToolkitAtExit)
{
    ASSERT_TRUE(IsXmpToolkitReady());
    {
        // The block ends the application's life while the test goes on, so the toolkit can be
        // checked on both sides of the destructor.
        const char* arguments[] = {"orvanta"};
        int argc = 1;
        COrvantaApp app(argc, const_cast<char**>(arguments));
        EXPECT_TRUE(IsXmpToolkitReady());
    }
    EXPECT_FALSE(IsXmpToolkitReady());
}

} // namespace
