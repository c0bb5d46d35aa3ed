// A picture saved again from the viewer keeps the metadata other programs
// read: a maker note stays readable to a second reader after a new encoding,
// and a lossless turn turns the EXIF thumbnail and the pixel size with it.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

namespace {

using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;

struct Exiv2Run
{
    QStringList keys; // every line of -pa
    QString warnings;
};

Exiv2Run Exiv2(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("exiv2"), {QStringLiteral("-pa"), path});
    process.waitForFinished(60000);
    Exiv2Run run;
    for (const QString& line :
         QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        run.keys << line.simplified();
    run.warnings = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QStringList WithPrefix(const QStringList& lines, const QString& prefix)
{
    QStringList out;
    for (const QString& line : lines)
        if (line.startsWith(prefix))
            out << line;
    return out;
}

QString ExifTool(const QString& path, const QString& tag)
{
    QProcess process;
    process.start(QStringLiteral("exiftool"),
                  {QStringLiteral("-s3"), QStringLiteral("-n"), tag, path});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The picture opened in the viewer, the key pressed, and the file written anew.
void PressAndWaitForTheSave(OrvantaSession& s, const QString& path, const QString& key)
{
    const QByteArray before = testing_support::ReadFile(path);
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s));
    ASSERT_TRUE(s.Key(kViewer, key));
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return testing_support::ReadFile(path) != before; }))
        << key.toStdString() << ": the picture was not saved";
}

} // namespace

// Pentax's note in a big-endian file, and Konica Minolta's: after Shift+Down
// (upright, re-encoded: 8x8 is no whole number of blocks) and Alt+C (增强对比),
// exiv2 reads every entry of the note as before, with no warning.
TEST(EndToEndResave, AReEncodedPictureKeepsAMakerNoteOtherReadersRead)
{
    struct Row
    {
        const char* file;
        const char* key;
        const char* note;
    };
    for (const Row& row : {Row{"Pentax.jpg", "shift+Down", "Exif.Pentax."},
                           Row{"Konica_Minolta_DiMAGE_Z3.jpg", "alt+c", "Exif.Minolta."}}) {
        ORVANTA_START_SESSION(s);
        s.SetUpReturningUser();
        const QString folder = s.MakePictureFolder();
        const QString path = folder + u'/' + QLatin1String(row.file);
        ASSERT_TRUE(QFile::copy(testing_support::DataPath(QLatin1String(row.file)), path));
        const Exiv2Run before = Exiv2(path);
        const QStringList note = WithPrefix(before.keys, QLatin1String(row.note));
        ASSERT_GT(note.size(), 10) << row.file;
        QProcess& program = s.Start({path});
        PressAndWaitForTheSave(s, path, QLatin1String(row.key));
        const Exiv2Run after = Exiv2(path);
        EXPECT_EQ(WithPrefix(after.keys, QLatin1String(row.note)), note) << row.file;
        EXPECT_EQ(after.warnings, before.warnings) << row.file;
        EXPECT_EQ(ExifTool(path, QStringLiteral("-Orientation")), QStringLiteral("1")) << row.file;
        EXPECT_TRUE(ExifTool(path, QStringLiteral("-Software"))
                        .startsWith(QStringLiteral("Orvanta 4.4d(www.orvanta.com)")))
            << row.file << ": not saved anew";
        LeaveViewerAndQuit(s, program);
    }
}

// Shift+Right on a camera's file: the turn keeps the JPEG data, and the EXIF
// block says the picture is 480 wide and 640 high, with a standing thumbnail.
TEST(EndToEndResave, ALosslessTurnTurnsTheThumbnailAndTheExifSize)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    const QString path = folder + QStringLiteral("/ixus.jpg");
    ASSERT_TRUE(QFile::copy(testing_support::DataPath(QStringLiteral("canon-ixus.jpg")), path));
    QProcess& program = s.Start({path});
    PressAndWaitForTheSave(s, path, QStringLiteral("shift+Right"));
    EXPECT_FALSE(testing_support::ReadFile(path).contains("ImgQuality")) << "re-encoded";
    EXPECT_EQ(OrvantaSession::StoredSize(path), QSize(480, 640));
    EXPECT_EQ(ExifTool(path, QStringLiteral("-ExifImageWidth")), QStringLiteral("480"));
    EXPECT_EQ(ExifTool(path, QStringLiteral("-ExifImageHeight")), QStringLiteral("640"));
    QProcess thumbnail;
    thumbnail.start(QStringLiteral("exiftool"),
                    {QStringLiteral("-b"), QStringLiteral("-ThumbnailImage"), path});
    thumbnail.waitForFinished(60000);
    const QImage small = QImage::fromData(thumbnail.readAllStandardOutput(), "JPEG");
    ASSERT_FALSE(small.isNull());
    EXPECT_GT(small.height(), small.width()) << "the thumbnail did not turn";
    LeaveViewerAndQuit(s, program);
}
