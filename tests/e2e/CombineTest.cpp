// Combined processing as a user does it: Ctrl+E in the viewer, the dialog
// "Orvanta 综合处理", a value typed, Enter, the report, the files changed.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>

namespace {

using program_windows::kMain;
using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;
const QString kDialog = QStringLiteral("Orvanta 综合处理");
const QString kReport = QStringLiteral("Orvanta");

// a.jpg and c.jpg are 640 x 480, b.jpg 800 x 600; all carry a shooting time.
struct Trip
{
    testing_support::TempDir dir;
    QString folder = dir.File(QStringLiteral("trip"));
    Trip()
    {
        QDir().mkpath(folder);
        const char* sources[] = {"DSCN0010.jpg", "nikon-e950.jpg", "canon-ixus.jpg"};
        char name = 'a';
        for (const char* source : sources)
            QFile::copy(testing_support::DataPath(QString::fromLatin1(source)),
                        Path(QStringLiteral("%1.jpg").arg(QChar(name++))));
    }
    QString Path(const QString& name) const { return folder + u'/' + name; }
    QStringList Files() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
};

QString ExifTime(const QString& path)
{
    QProcess tool;
    tool.start(QStringLiteral("exiftool"),
               {QStringLiteral("-s3"), QStringLiteral("-DateTimeOriginal"), path});
    tool.waitForFinished(20000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

void OpenDialog(OrvantaSession& s, const char* band = "[2/3")
{
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith(band); }))
        << s.LastBand().toStdString();
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+e")));
    ASSERT_FALSE(s.WaitForWindow(kDialog).isEmpty()) << "Ctrl+E opened no dialog";
    s.Shot(QStringLiteral("dialog"));
}

// Whether the report said the text (the message boxes go to the trace).
bool Reported(const OrvantaSession& s, const QString& text)
{
    return s.Trace().join(u'|').contains(text);
}

// A run over more than the shown picture asks first; Enter alone says no,
// so the user goes to "是" first.
void SayYes(OrvantaSession& s)
{
    ASSERT_FALSE(s.WaitForWindow(kReport).isEmpty()) << "no question";
    s.Shot(QStringLiteral("question"));
    ASSERT_TRUE(s.Key(kReport, QStringLiteral("shift+Tab Return")));
}

} // namespace

// Deleting the pictures below 700 px takes the two small ones, says so, and
// Alt+Z brings a deleted one back.
TEST(EndToEnd, CtrlEDeletesSmallPicturesWithTheWayBack)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    s.SetProfileValue(QStringLiteral("WorkFunc"), 1);
    Trip trip;
    const QByteArray first = testing_support::ReadFile(trip.Path(QStringLiteral("a.jpg")));

    QProcess& program = s.Start({trip.Path(QStringLiteral("b.jpg"))});
    OpenDialog(s);
    ASSERT_TRUE(s.Key(kDialog, QStringLiteral("7 0 0 Return")));
    SayYes(s);
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return trip.Files() == QStringList{"b.jpg"}; }))
        << trip.Files().join(u',').toStdString();
    ASSERT_FALSE(s.WaitForWindow(kReport).isEmpty()) << "no report";
    s.Shot(QStringLiteral("report"));
    ASSERT_TRUE(s.Key(kReport, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kDialog));
    EXPECT_EQ(trip.Files(), QStringList{"b.jpg"});
    // The report counts the files that went.
    EXPECT_TRUE(
        Reported(s, QStringLiteral("待处理 3 张图片，删除 %1 张图片").arg(3 - trip.Files().size())))
        << s.Trace().join(u'|').toStdString();
    EXPECT_EQ(s.ProfileValue(QStringLiteral("WorkFunc")), QStringLiteral("1"));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[1/1"); }))
        << s.LastBand().toStdString();

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+z")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return trip.Files().size() == 2; }))
        << trip.Files().join(u',').toStdString();
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("alt+z")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return trip.Files().size() == 3; }))
        << trip.Files().join(u',').toStdString();
    EXPECT_EQ(testing_support::ReadFile(trip.Path(QStringLiteral("a.jpg"))), first);
    s.Shot(QStringLiteral("restored"));
    LeaveViewerAndQuit(s, program);
}

// Sequential naming over the folder: Enter takes the folder's prefix.
TEST(EndToEnd, CtrlENamesTheFolderInSequence)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    s.SetProfileValue(QStringLiteral("WorkFunc"), 0);
    Trip trip;
    const QByteArray second = testing_support::ReadFile(trip.Path(QStringLiteral("b.jpg")));

    QProcess& program = s.Start({trip.Path(QStringLiteral("b.jpg"))});
    OpenDialog(s);
    ASSERT_TRUE(s.Key(kDialog, QStringLiteral("Return")));
    SayYes(s);
    const QStringList named{"trip-1.jpg", "trip-2.jpg", "trip-3.jpg"};
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return trip.Files() == named; }))
        << trip.Files().join(u',').toStdString();
    ASSERT_FALSE(s.WaitForWindow(kReport).isEmpty()) << "no report";
    s.Shot(QStringLiteral("report"));
    ASSERT_TRUE(s.Key(kReport, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kDialog));
    EXPECT_EQ(testing_support::ReadFile(trip.Path(QStringLiteral("trip-2.jpg"))), second);
    const qsizetype renamed = trip.Files().filter(QStringLiteral("trip-")).size();
    EXPECT_TRUE(
        Reported(s, QStringLiteral("待处理 3 张图片，%1 张图片已顺序命名，%2 张图片未能重命名")
                        .arg(renamed)
                        .arg(3 - renamed)))
        << s.Trace().join(u'|').toStdString();
    // The viewer goes on with the same picture under its new name.
    s.Shot(QStringLiteral("renamed"));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[2/3"); }))
        << s.LastBand().toStdString();
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Right")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[3/3"); }))
        << s.LastBand().toStdString();
    LeaveViewerAndQuit(s, program);
}

// Shifting the shooting time of the shown picture by a day and back.
TEST(EndToEnd, CtrlEShiftsTheShootingTime)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    s.SetProfileValue(QStringLiteral("WorkFunc"), 3);
    Trip trip;
    const QString shown = trip.Path(QStringLiteral("b.jpg"));
    ASSERT_EQ(ExifTime(shown), QStringLiteral("2001:04:06 11:51:40"));

    QProcess& program = s.Start({shown});
    OpenDialog(s);
    // Scope: the current picture (Ctrl+C), one day later.
    ASSERT_TRUE(s.Key(kDialog, QStringLiteral("ctrl+c 1 Return")));
    ASSERT_FALSE(s.WaitForWindow(kReport).isEmpty()) << "no report";
    s.Shot(QStringLiteral("report"));
    ASSERT_TRUE(s.Key(kReport, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kDialog));
    EXPECT_EQ(ExifTime(shown), QStringLiteral("2001:04:07 11:51:40"));
    EXPECT_EQ(ExifTime(trip.Path(QStringLiteral("a.jpg"))), QStringLiteral("2008:10:22 16:28:39"));
    // One file changed, one counted.
    EXPECT_TRUE(Reported(s, QStringLiteral("待处理 1 张图片，1 张图片已成功调整EXIF时间")))
        << s.Trace().join(u'|').toStdString();
    EXPECT_FALSE(Reported(s, QStringLiteral("未能调整")));
    EXPECT_EQ(s.ProfileValue(QStringLiteral("WorkFunc")), QStringLiteral("3"));
    // The shift is an edit of the picture: Ctrl+Z takes it back.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+z")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return ExifTime(shown) == QStringLiteral("2001:04:06 11:51:40");
    })) << ExifTime(shown).toStdString();
    LeaveViewerAndQuit(s, program);
}

// Converting the folder to JPEG: the PNG gets a JPEG beside it, the JPEG
// files are passed over, and the quality is remembered.
TEST(EndToEnd, CtrlEConvertsToJpeg)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    s.SetProfileValue(QStringLiteral("WorkFunc"), 2);
    Trip trip;
    QFile::copy(testing_support::DataPath(QStringLiteral("PNG.png")),
                trip.Path(QStringLiteral("d.png")));
    const QSize size = OrvantaSession::StoredSize(trip.Path(QStringLiteral("d.png")));

    QProcess& program = s.Start({trip.Path(QStringLiteral("b.jpg"))});
    OpenDialog(s, "[2/4");
    ASSERT_TRUE(s.Key(kDialog, QStringLiteral("Return")));
    SayYes(s);
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return trip.Files().size() == 5; }))
        << trip.Files().join(u',').toStdString();
    ASSERT_FALSE(s.WaitForWindow(kReport).isEmpty()) << "no report";
    s.Shot(QStringLiteral("report"));
    ASSERT_TRUE(s.Key(kReport, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kDialog));
    EXPECT_EQ(trip.Files(), (QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "d.png"}));
    // One JPEG made, the three JPEG files passed over: the report says just that.
    EXPECT_TRUE(Reported(s, QStringLiteral("待处理 4 张图片，%1 张图片转换成功，0张图片转换失败，"
                                           "跳过 3 张")
                                .arg(trip.Files().size() - 4)))
        << s.Trace().join(u'|').toStdString();
    QImageReader reader(trip.Path(QStringLiteral("d.jpg")));
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.read().size(), size);
    EXPECT_EQ(s.ProfileValue(QStringLiteral("ImageQuality")), QStringLiteral("80"));
    EXPECT_EQ(s.ProfileValue(QStringLiteral("WorkFunc")), QStringLiteral("2"));
    LeaveViewerAndQuit(s, program);
}
