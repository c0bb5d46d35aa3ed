// Names on the command line arrive as the shell split them: a quote in a
// file's name is part of the name, and the program opens that file, not the
// one whose name lacks the quotes; a name that looks like one of Qt's
// options is a name too.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

using namespace testing_support;

using program_windows::kMain;
using program_windows::kViewer;
// The band names the picture's size: the fixtures differ in it.
const QString kQuotedSize = QStringLiteral("jpg:640×480"); // DSCN0010.jpg
const QString kDecoySize = QStringLiteral("jpg:360×216");  // BlueSquare.jpg

bool ShowsSomething(const QImage& shot)
{
    return OrvantaSession::DistinctColours(shot) >= 64;
}

} // namespace

TEST(EndToEndCommandLine, AQuoteInTheNameOpensThatFile)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    TempDir dir;
    const QString quoted = dir.File(QStringLiteral("it's \"q\".jpg"));
    ASSERT_TRUE(QFile::copy(DataPath(QStringLiteral("DSCN0010.jpg")), quoted));
    // What the name would be with its quotes taken off.
    ASSERT_TRUE(QFile::copy(DataPath(QStringLiteral("BlueSquare.jpg")),
                            dir.File(QStringLiteral("it's q.jpg"))));

    QProcess& program = s.Start({quoted});
    ASSERT_TRUE(program_windows::ViewerShowsAPicture(s)) << "the picture was not opened";
    EXPECT_TRUE(s.LastBand().contains(kQuotedSize)) << s.LastBand().toStdString();
    EXPECT_FALSE(s.LastBand().contains(kDecoySize)) << s.LastBand().toStdString();
    EXPECT_TRUE(s.ShotShows(QStringLiteral("quoted-name"), ShowsSomething));

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Escape")));
    ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
    ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
}

// A name that reads like one of Qt's own options ("-style=", "-stylesheet=")
// is a picture's name like any other: the viewer shows that picture, and
// x.jpg beside it is not read as a style sheet.
TEST(EndToEndCommandLine, ANameLikeAQtOptionOpensThatPicture)
{
    for (const QString& name :
         {QStringLiteral("-style=x.jpg"), QStringLiteral("-stylesheet=x.jpg")}) {
        SCOPED_TRACE(name.toStdString());
        ORVANTA_START_SESSION(s);
        s.SetUpReturningUser();
        TempDir dir;
        ASSERT_TRUE(QFile::copy(DataPath(QStringLiteral("DSCN0010.jpg")), dir.File(name)));
        ASSERT_TRUE(QFile::copy(DataPath(QStringLiteral("BlueSquare.jpg")),
                                dir.File(QStringLiteral("x.jpg"))));

        QProcess& program = s.Start({name}, dir.Path());
        ASSERT_TRUE(program_windows::ViewerShowsAPicture(s)) << "the picture was not opened";
        // DSCN0010.jpg's size, not x.jpg's.
        EXPECT_TRUE(s.LastBand().contains(kQuotedSize)) << s.LastBand().toStdString();
        EXPECT_TRUE(s.ShotShows(QStringLiteral("option-like-name"), ShowsSomething));

        ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Escape")));
        ASSERT_FALSE(s.WaitForWindow(kMain).isEmpty());
        ASSERT_TRUE(s.Key(kMain, QStringLiteral("Escape")));
        EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
    }
}
