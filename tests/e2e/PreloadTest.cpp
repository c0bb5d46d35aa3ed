// Paging through big pictures with the pre-loader: the neighbour it decodes
// small for the screen shows its full size, and a save from the viewer
// writes the whole picture.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QThread>

namespace {

using program_windows::kMain;
using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;

// An EXIF APP1 segment holding only the orientation tag.
QByteArray OrientationSegment(int orientation)
{
    QByteArray tiff("II\x2A\0\x08\0\0\0", 8);
    auto u16 = [&](int v) { tiff.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            tiff.append(char((v >> (8 * i)) & 0xFF));
    };
    u16(1);
    u16(274), u16(3), u32(1), u16(orientation), u16(0);
    u32(0);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    return QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + payload;
}

// A big picture of gradients, stored as w x h, with an orientation when given.
void WriteJpeg(const QString& path, QSize size, int orientation = 0)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x * 255 / size.width(), y * 255 / size.height(), 128);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    if (orientation != 0)
        jpeg.insert(2, OrientationSegment(orientation));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpeg);
}

} // namespace

TEST(EndToEndPreload, PagedNeighboursShowTheirFullSizeAndSaveWhole)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    testing_support::TempDir dir;
    // Each more than twice the 1280 x 1024 screen: decoded at half size.
    // The second lies on its side, and its size is no whole number of JPEG
    // blocks, so turning it upright in the file needs all of its pixels.
    const QString first = dir.File(QStringLiteral("p1.jpg"));
    const QString second = dir.File(QStringLiteral("p2.jpg"));
    const QString third = dir.File(QStringLiteral("p3.jpg"));
    WriteJpeg(first, QSize(4000, 3000));
    WriteJpeg(second, QSize(4001, 3001), 6);
    WriteJpeg(third, QSize(5000, 2500));

    QProcess& program = s.Start({first});
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[1/3"); }));
    EXPECT_TRUE(s.LastBand().contains(QStringLiteral(":4000×3000"))) << s.LastBand().toStdString();
    // The pre-loader decodes the second picture meanwhile.
    QThread::msleep(1500);

    // Upright on the screen and in the band, at its full size.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Next")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[2/3"); }));
    EXPECT_TRUE(s.LastBand().contains(QStringLiteral(":3001×4001"))) << s.LastBand().toStdString();
    const QImage tall = s.ShotUntil(QStringLiteral("p2-upright"), [](const QImage& shot) {
        const QRect area = OrvantaSession::PictureArea(shot);
        return area.height() > area.width();
    });
    EXPECT_GT(OrvantaSession::PictureArea(tall).height(),
              OrvantaSession::PictureArea(tall).width());

    // Shift+Down turns it upright in the file: re-encoded from all of its
    // pixels, never from the small copy on the screen.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("shift+Down")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return OrvantaSession::StoredSize(second) == QSize(3001, 4001);
    })) << "stored as "
        << OrvantaSession::StoredSize(second).width() << "x"
        << OrvantaSession::StoredSize(second).height();
    EXPECT_FALSE(s.Trace().contains(QStringLiteral("自动翻转失败")));

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Next")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[3/3"); }));
    EXPECT_TRUE(s.LastBand().contains(QStringLiteral(":5000×2500"))) << s.LastBand().toStdString();
    s.Shot(QStringLiteral("p3"));

    // Back to the second: the picture kept for going back shows its size too.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Prior")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[2/3"); }));
    EXPECT_TRUE(s.LastBand().contains(QStringLiteral(":3001×4001"))) << s.LastBand().toStdString();
    s.Shot(QStringLiteral("p2-again"));

    LeaveViewerAndQuit(s, program);
}

// Keys faster than pictures decode: every band names the picture at its
// place with that picture's own size, and the last key's picture shows.
TEST(EndToEndPreload, FastPagingShowsEachPictureWithItsOwnSize)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    testing_support::TempDir dir;
    constexpr int kCount = 8;
    for (int i = 1; i <= kCount; ++i)
        WriteJpeg(dir.File(QStringLiteral("p%1.jpg").arg(i)), QSize(3999 + i, 3000));

    QProcess& program = s.Start({dir.File(QStringLiteral("p1.jpg"))});
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[1/8"); }));
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Next Next Next Next Next Next Next")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[8/8"); }))
        << s.LastBand().toStdString();
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Prior Prior Prior")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[5/8"); }))
        << s.LastBand().toStdString();
    s.Shot(QStringLiteral("p5"));
    for (const QString& band : s.Trace()) {
        if (!OrvantaSession::TellsPlace(band))
            continue;
        const int place = band.mid(1, band.indexOf(u'/') - 1).toInt();
        EXPECT_TRUE(band.contains(QStringLiteral(":%1×3000").arg(3999 + place)))
            << band.toStdString();
    }

    LeaveViewerAndQuit(s, program);
}
