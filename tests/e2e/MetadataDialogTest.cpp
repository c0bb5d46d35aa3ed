// The metadata dialog through the real program: F12 in the viewer shows the
// rows of the picture's metadata, and Ctrl+C copies them all to the clipboard,
// labelled as the maker's dictionary names them.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QUrl>

namespace {

using program_windows::kViewer;
const QString kDialog = QStringLiteral("Orvanta 4.4d EXIF/XMP/IPTC/GPS/ICC浏览");

} // namespace

// A Panasonic RW2's main directory carries the camera's own fields: their rows
// are labelled from Panasonic's dictionary, not with another maker's fall-back
// labels.
TEST(EndToEndMetadataDialog, F12ShowsAPanasonicRawsRowsAndCtrlCCopiesThem)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    s.SetProfileValue(QStringLiteral("ExifBrief"), 0); // every row, not the summary
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString path = folder + QStringLiteral("/Panasonic.rw2");
    ASSERT_TRUE(QFile::copy(testing_support::DataPath(QStringLiteral("Panasonic.rw2")), path));

    s.Start({path});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("F12")));
    ASSERT_FALSE(s.WaitForWindow(kDialog).isEmpty()) << "F12 showed no metadata dialog";
    s.Shot(QStringLiteral("dialog"));

    ASSERT_TRUE(s.Key(kDialog, QStringLiteral("ctrl+c")));
    QString copied;
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.RunTool(QStringLiteral(ORVANTA_CLIPBOARD_TEXT), {}, &copied) &&
               copied.contains(u"型号");
    })) << "the clipboard holds: "
        << copied.toStdString();
    for (const char* row : {"传感器宽度\t:\t3724", "传感器高度\t:\t2754", "制造商\t:\tPanasonic",
                            "方向\t:\tHorizontal (normal)"})
        EXPECT_TRUE(copied.contains(QString::fromUtf8(row))) << row;
    EXPECT_FALSE(copied.contains(u"徕卡标记")) << copied.toStdString();

    ASSERT_TRUE(s.Key(kDialog, QStringLiteral("Escape")));
    EXPECT_TRUE(s.WaitUntilGone(kDialog));
}

namespace {

// A copy of a fixture, its first bytes only when cut is given: a RAW file or
// a TIFF whose image data ends early, as a copy stopped short leaves it.
bool CopyFixture(const QString& fixture, const QString& target, qint64 cut = -1)
{
    QByteArray bytes = testing_support::ReadFile(testing_support::DataPath(fixture));
    if (bytes.isEmpty())
        return false;
    if (cut >= 0)
        bytes.truncate(cut);
    return testing_support::WriteFile(target, bytes);
}

// What the metadata dialog copies for the picture it shows (every row).
QString CopiedRows(const OrvantaSession& s, const QString& mustHold)
{
    EXPECT_TRUE(s.Key(kDialog, QStringLiteral("ctrl+c")));
    QString copied;
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.RunTool(QStringLiteral(ORVANTA_CLIPBOARD_TEXT), {}, &copied) &&
               copied.contains(mustHold);
    })) << "the copy holds no "
        << mustHold.toStdString();
    return copied;
}

} // namespace

// Pictures whose pixels cannot be decoded but whose metadata can be read (a
// cut CR2 and DNG, a CRW without its image data, a cut uncompressed TIFF of a
// Fujifilm camera): the viewer shows its failure on black, the band says so
// in place of a size, and F12 shows the camera's metadata read from the file.
TEST(EndToEndMetadataDialog, F12ShowsTheMetadataOfPicturesThatCannotBeDecoded)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    s.SetProfileValue(QStringLiteral("ExifBrief"), 0);
    const QString folder = s.HomeFile(QStringLiteral("cut"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct
    {
        const char* fixture;
        qint64 cut; // -1: the whole file
        const char* name;
        const char* model;
    } files[] = {
        // A CR2 whose image data is gone.
        {"CanonRaw.cr2", -1, "1-canon.cr2", "Canon EOS 350D DIGITAL"},
        // A DNG cut before its tiles of image data.
        {"nikon_z_9_high_efficiency_compressed_dx_cropped_max_overexposed.dng", 200000,
         "2-nikon.dng", "NIKON Z 9"},
        {"CanonRaw.crw", -1, "3-canon.crw", "EOS 300D"},
        // An uncompressed TIFF cut 2 KB into its strip of pixels.
        {"fujifilm-uncompressed.tif", 528 + 2048, "4-fujifilm.tif", "FinePix S602 ZOOM"},
    };
    for (const auto& f : files)
        ASSERT_TRUE(CopyFixture(QString::fromLatin1(f.fixture),
                                folder + u'/' + QString::fromLatin1(f.name), f.cut))
            << f.fixture;

    QProcess& program = s.Start({folder + u'/' + QString::fromLatin1(files[0].name)});
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    int position = 0;
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        ++position;
        if (position > 1) {
            ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Next")));
        }
        // The band reads the camera from the file, and says why there is no
        // picture where its size would stand.
        const QString place = QStringLiteral("[%1/4]").arg(position);
        EXPECT_TRUE(OrvantaSession::WaitFor([&] {
            const QString band = s.LastBand();
            return band.startsWith(place) &&
                   band.contains(QString::fromLatin1(f.model), Qt::CaseInsensitive);
        })) << s.LastBand().toStdString();
        for (const QString& band : s.Trace().filter(place)) {
            EXPECT_TRUE(band.contains(QStringLiteral("不支持的格式或图片被破坏")))
                << band.toStdString();
            EXPECT_FALSE(band.contains(QStringLiteral("-1×-1"))) << band.toStdString();
        }
        s.Shot(QStringLiteral("viewer-%1").arg(position));

        ASSERT_TRUE(s.Key(kViewer, QStringLiteral("F12")));
        ASSERT_FALSE(s.WaitForWindow(kDialog).isEmpty())
            << "F12 showed no metadata dialog: " << s.Trace().join(u'|').toStdString();
        s.Shot(QStringLiteral("dialog-%1").arg(position));
        const QString copied = CopiedRows(s, QString::fromLatin1(f.model));
        EXPECT_TRUE(copied.contains(QString::fromLatin1(f.model))) << copied.toStdString();
        ASSERT_TRUE(s.Key(kDialog, QStringLiteral("Escape")));
        EXPECT_TRUE(s.WaitUntilGone(kDialog));
    }
    EXPECT_FALSE(s.Trace().join(u'|').contains(QStringLiteral("此图片没有EXIF信息！")));
    program_windows::LeaveViewerAndQuit(s, program);
}

// The command-line metadata viewer (the browser menu's road) given a file
// address of a RAW file whose image data is gone shows its metadata rather
// than "无法解析的图片格式！".
TEST(EndToEndMetadataDialog, AFileAddressOfAPictureThatCannotBeDecodedShowsItsMetadata)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    s.SetProfileValue(QStringLiteral("ExifBrief"), 0);
    const QString path = s.HomeFile(QStringLiteral("cut.dng"));
    ASSERT_TRUE(CopyFixture(
        QStringLiteral("nikon_z_9_high_efficiency_compressed_dx_cropped_max_overexposed.dng"), path,
        200000));
    QProcess& program = s.Start({QUrl::fromLocalFile(path).toString()});
    ASSERT_FALSE(s.WaitForWindow(kDialog).isEmpty())
        << "no metadata dialog: " << s.Trace().join(u'|').toStdString();
    EXPECT_TRUE(s.ShotShows(QStringLiteral("dialog"), [](const QImage& shot) {
        return OrvantaSession::DistinctColours(shot) >= 64;
    }));
    const QString copied = CopiedRows(s, QStringLiteral("NIKON Z 9"));
    EXPECT_TRUE(copied.contains(QStringLiteral("NIKON Z 9"))) << copied.toStdString();
    ASSERT_TRUE(s.Key(kDialog, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
}
