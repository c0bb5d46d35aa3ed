// Hostile pictures in a folder, as a user meets them: small files whose
// headers claim far more than their bytes hold, stepped through in the viewer
// between ordinary pictures. The viewer moves past them at once and the
// program never takes the memory their headers ask for.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

using program_windows::kMain;
using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;

// The peak resident memory of a process, in MB (0 when it cannot be read).
long PeakMb(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6)) / 1024;
    return 0;
}

} // namespace

TEST(EndToEnd, HostilePicturesAreSteppedPastWithoutTheirMemory)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    // Between p2.jpg and p3.jpg in the folder's order.
    const struct
    {
        const char* fixture;
        const char* name;
    } hostile[] = {{"hostile-text-chunk.png", "p2a.png"}, {"hostile-tall.tif", "p2b.tif"}};
    for (const auto& h : hostile)
        ASSERT_TRUE(QFile::copy(testing_support::DataPath(QString::fromLatin1(h.fixture)),
                                folder + u'/' + QString::fromLatin1(h.name)));

    QProcess& program = s.Start({folder + QStringLiteral("/p2.jpg")});
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[2/7"); }))
        << s.LastBand().toStdString();
    // Each hostile picture gets the notice of a damaged picture, and the
    // band says why in place of a size it never had.
    for (const char* step : {"[3/7", "[4/7"}) {
        ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Next")));
        EXPECT_TRUE(OrvantaSession::WaitFor([&] {
            return s.LastBand().startsWith(QLatin1String(step)) &&
                   s.LastBand().contains(QStringLiteral("不支持的格式或图片被破坏"));
        })) << s.LastBand().toStdString();
        s.Shot(QString::fromLatin1(step + 1).replace(u'/', u'-'));
    }
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Next")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[5/7"); }))
        << s.LastBand().toStdString();
    // No band drawn on the way showed a size the pictures never had.
    QStringList bands;
    for (const QString& line : s.Trace())
        if (OrvantaSession::TellsPlace(line))
            bands << line;
    for (const QString& band : bands)
        EXPECT_FALSE(band.contains(QStringLiteral("-1×-1"))) << band.toStdString();
    // p3.jpg is shown after the two hostile files; the program held on to
    // nowhere near the gigabyte the text chunk claims.
    EXPECT_GT(OrvantaSession::DistinctColours(s.Shot(QStringLiteral("p3"))), 64);
    EXPECT_LT(PeakMb(program.processId()), 400);

    LeaveViewerAndQuit(s, program);
}

// A FIFO and a device among the pictures: the viewer says each cannot be
// read, rather than calling it damaged, is never held by the FIFO, and
// steps on to the next picture.
TEST(EndToEnd, FilesThatCannotBeReadAreSaidSoAndSteppedPast)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    // Between p2.jpg and p3.jpg in the folder's order.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/p2a.jpg")).constData(), 0644),
              0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), folder + QStringLiteral("/p2b.jpg")));

    QProcess& program = s.Start({folder + QStringLiteral("/p2.jpg")});
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[2/7"); }))
        << s.LastBand().toStdString();
    for (const char* step : {"[3/7", "[4/7"}) {
        ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Next")));
        EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith(step); }))
            << s.LastBand().toStdString();
        EXPECT_TRUE(s.LastBand().contains(QStringLiteral("无法读取此文件")))
            << s.LastBand().toStdString();
        s.Shot(QString::fromLatin1(step + 1).replace(u'/', u'-'));
    }
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("Next")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[5/7"); }))
        << s.LastBand().toStdString();
    EXPECT_GT(OrvantaSession::DistinctColours(s.Shot(QStringLiteral("p3"))), 64);

    LeaveViewerAndQuit(s, program);
}
