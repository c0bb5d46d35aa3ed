// The program lists a folder in the natural order: each picture handed to it
// on the command line shows at its place in that order.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <utility>

namespace {

using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;

constexpr int kMore = 20000;

// The session's five pictures with kMore empty ones named after them,
// unchanged for a while, as a folder of pictures usually is: the start reads
// it ahead. Empty when it could not be made.
QString LargePictureFolder(OrvantaSession& s)
{
    const QString folder = s.MakePictureFolder();
    for (int i = 1; i <= kMore && !folder.isEmpty(); ++i) {
        if (!QFile(folder + QStringLiteral("/zz%1.jpg").arg(i)).open(QIODevice::WriteOnly))
            return {};
    }
    return !folder.isEmpty() && testing_support::AgeFile(folder, 60) ? folder : QString();
}

} // namespace

TEST(EndToEnd, PicturesShowAtTheirPlaceInTheNaturalOrder)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    // Numbers by value, equal numbers with fewer leading zeros first, Chinese
    // ahead of Latin letters; by code units the order would be Beach, p010,
    // p10, p9, 旅行 2.
    const QStringList names = {QStringLiteral("旅行 2.jpg"), QStringLiteral("Beach.jpg"),
                               QStringLiteral("p9.jpg"), QStringLiteral("p10.jpg"),
                               QStringLiteral("p010.jpg")};
    for (int i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(QFile::rename(folder + QStringLiteral("/p%1.jpg").arg(i + 1),
                                  folder + u'/' + names[i]));
    }

    QProcess& program = s.Start({folder + QStringLiteral("/p10.jpg")});
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[4/5"); }))
        << s.LastBand().toStdString();
    s.Shot(QStringLiteral("p10"));

    // Second starts hand their pictures to the running program.
    for (const auto& [name, place] :
         {std::pair{QStringLiteral("旅行 2.jpg"), 1}, std::pair{QStringLiteral("p010.jpg"), 5},
          std::pair{QStringLiteral("Beach.jpg"), 2}}) {
        QProcess& second = s.Start({folder + u'/' + name});
        EXPECT_EQ(OrvantaSession::WaitForExit(second), 0);
        const QString band = QStringLiteral("[%1/5").arg(place);
        EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith(band); }))
            << name.toStdString() << ": " << s.LastBand().toStdString();
    }
    s.Shot(QStringLiteral("beach"));
    // Page Up from the second picture goes to the first.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Prior")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[1/5"); }))
        << s.LastBand().toStdString();

    LeaveViewerAndQuit(s, program);
}

// A folder of many pictures is read while the main dialog shows: Enter at
// once opens the first picture with the whole list behind it.
TEST(EndToEnd, ALargeFolderShowsItsFirstPictureWithTheWholeList)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = LargePictureFolder(s);
    ASSERT_FALSE(folder.isEmpty());

    QProcess& program = s.Start({folder});
    const QString main = QStringLiteral("Orvanta 4.4d");
    ASSERT_FALSE(s.WaitForWindow(main).isEmpty());
    ASSERT_TRUE(s.Key(main, QStringLiteral("Return")));
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    const QString band = QStringLiteral("[1/%1").arg(kMore + 5);
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith(band); }))
        << s.LastBand().toStdString();
    s.Shot(QStringLiteral("first-of-many"));
    // The next picture is the next in the list.
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Next")));
    const QString second = QStringLiteral("[2/%1").arg(kMore + 5);
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith(second); }))
        << s.LastBand().toStdString();

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Escape")));
    ASSERT_FALSE(s.WaitForWindow(main).isEmpty());
    ASSERT_TRUE(s.Key(main, QStringLiteral("Escape")));
    EXPECT_EQ(OrvantaSession::WaitForExit(program), 0);
}

// Started on a picture of a large folder, the program shows that picture
// first, and its place in the whole list once the list is read: no other
// picture of the folder is shown, and no other place told, on the way.
TEST(EndToEnd, AStartOnAPictureOfALargeFolderShowsItFirstAtItsPlace)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = LargePictureFolder(s);
    ASSERT_FALSE(folder.isEmpty());

    const QString named = folder + QStringLiteral("/p3.jpg");
    QProcess& program = s.Start({named});
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    const QString place = QStringLiteral("[3/%1").arg(kMore + 5);
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith(place); }))
        << s.LastBand().toStdString();
    const auto painted = [&] {
        return s.Trace().filter(QRegularExpression(QStringLiteral("^painted ")));
    };
    // Traced once the paint is done, after the band the paint made.
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return !painted().isEmpty(); }))
        << s.Trace().join(u'\n').toStdString();
    const QStringList trace = s.Trace();
    EXPECT_EQ(painted().first(), QStringLiteral("painted ") + named);
    for (const QString& line : trace)
        EXPECT_FALSE(OrvantaSession::TellsPlace(line) && !line.startsWith(place))
            << line.toStdString();
    s.Shot(QStringLiteral("named-in-many"));

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Next")));
    const QString next = QStringLiteral("[4/%1").arg(kMore + 5);
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith(next); }))
        << s.LastBand().toStdString();
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.Trace().contains(QStringLiteral("painted ") + folder + QStringLiteral("/p4.jpg"));
    }));
    LeaveViewerAndQuit(s, program);
}

// Del and F2 pressed as soon as the viewer shows, after a start on a picture
// of a large folder whose list may still be read: each command names the
// picture on screen and acts on its file alone, and the band then tells the
// place the list gives.
TEST(EndToEnd, DeleteAndRenameAtOnceAfterAStartActOnThePictureShown)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    // The rename dialog takes the name as typed, not a dated one.
    s.SetProfileValue(QStringLiteral("EditFormat"), 0);
    const QString folder = LargePictureFolder(s);
    ASSERT_FALSE(folder.isEmpty());
    const QString deleteDialog = QStringLiteral("Orvanta 图片删除");
    const QString renameDialog = QStringLiteral("Orvanta 重命名");
    struct Row
    {
        const char* title;
        const char* key;
        const QString& dialog;
        // The keys typed into the dialog and the file the picture then is
        // (none when deleted).
        const char* answer;
        const char* renamed;
        int placeAfter;
        int countAfter;
    };
    const Row rows[] = {
        {"p3", "Delete", deleteDialog, "ctrl+f Return", nullptr, 3, kMore + 4},
        // p2x sorts where p2 did.
        {"p2", "F2", renameDialog, "p 2 x Return", "p2x", 2, kMore + 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        const QString title = QString::fromLatin1(row.title);
        const QString picture = folder + u'/' + title + QStringLiteral(".jpg");
        const QByteArray bytes = testing_support::ReadFile(picture);
        auto before = testing_support::FileHashes(folder);
        QProcess& program = s.Start({picture});
        ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
        ASSERT_TRUE(s.Key(kViewer, QString::fromLatin1(row.key)));
        ASSERT_FALSE(s.WaitForWindow(row.dialog).isEmpty()) << "no dialog";
        const QString named =
            QStringLiteral("当前图片：%1 (&C)").arg(title + QStringLiteral(".jpg"));
        EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.Trace().contains(named); }))
            << s.Trace().join(u'|').toStdString();
        if (row.renamed) {
            // Into the "详细" box, which takes the new name when names are not formatted.
            ASSERT_TRUE(s.Click(row.dialog, 300, 123));
        }
        ASSERT_TRUE(s.Key(row.dialog, QString::fromLatin1(row.answer)));
        EXPECT_TRUE(s.WaitUntilGone(row.dialog));
        const QString now =
            row.renamed ? folder + u'/' + QString::fromLatin1(row.renamed) + QStringLiteral(".jpg")
                        : QString();
        EXPECT_TRUE(OrvantaSession::WaitFor([&] {
            return !QFile::exists(picture) &&
                   (now.isEmpty() || testing_support::ReadFile(now) == bytes);
        })) << picture.toStdString();
        const QString place = QStringLiteral("[%1/%2").arg(row.placeAfter).arg(row.countAfter);
        EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith(place); }))
            << s.LastBand().toStdString();
        // Every other file as it was.
        auto after = testing_support::FileHashes(folder);
        before.erase(title + QStringLiteral(".jpg"));
        if (row.renamed)
            after.erase(QString::fromLatin1(row.renamed) + QStringLiteral(".jpg"));
        EXPECT_TRUE(before == after);
        LeaveViewerAndQuit(s, program);
    }
}
