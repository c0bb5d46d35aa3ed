// The RAR archive of the marked pictures, as a user makes it: Space marks,
// Ctrl+Alt+R packs. A recording stand-in takes the archiver's place on PATH,
// another one the desktop's folder opener.
#include "e2e/OrvantaSession.h"
#include "e2e/ProgramWindows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace {

using program_windows::kMain;
using program_windows::kViewer;
using program_windows::LeaveViewerAndQuit;
const QString kNotice = QStringLiteral("Orvanta");

void WriteScript(const QString& path, const QByteArray& body)
{
    testing_support::WriteFile(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

// bin/rar records its arguments and leaves an archive that lists the folder
// it was given; bin/xdg-open records what it was asked to open.
struct StandIns
{
    testing_support::TempDir dir;
    QString Bin() const { return dir.File(QStringLiteral("bin")); }
    QString RarLog() const { return dir.File(QStringLiteral("rar.log")); }
    QString OpenLog() const { return dir.File(QStringLiteral("open.log")); }

    StandIns()
    {
        QDir().mkpath(Bin());
        WriteScript(Bin() + QStringLiteral("/rar"),
                    "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + QFile::encodeName(RarLog()) +
                        "'; done\n"
                        "eval archive=\\${$(($# - 1))}\n"
                        "eval folder=\\${$#}\n"
                        "ls \"$folder\" > \"$archive\"\n");
        WriteScript(Bin() + QStringLiteral("/xdg-open"),
                    "printf '%s\\n' \"$1\" >> '" + QFile::encodeName(OpenLog()) + "'\n");
    }
};

QStringList Lines(const QString& path)
{
    return QString::fromUtf8(testing_support::ReadFile(path)).split(u'\n', Qt::SkipEmptyParts);
}

QStringList Archives(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.rar")}, QDir::Files);
}

} // namespace

// The two marked pictures are copied into a dated folder, packed by the
// archiver into an archive of the same name beside the pictures, the folder
// goes, and the pictures' folder is opened on the desktop.
TEST(EndToEnd, CtrlAltRPacksTheMarkedPicturesIntoARarArchive)
{
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());
    StandIns tools;
    s.PrependPath(tools.Bin());

    QProcess& program = s.Start({folder + QStringLiteral("/p2.jpg")});
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[2/5"); }))
        << s.LastBand().toStdString();
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("space Next Next space")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[4/5"); }))
        << s.LastBand().toStdString();
    s.Shot(QStringLiteral("marked"));

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+alt+r")));
    ASSERT_TRUE(OrvantaSession::WaitFor([&] { return QFileInfo::exists(tools.OpenLog()); }))
        << "the folder was not opened; trace: " << s.Trace().join(u'|').toStdString();
    s.Shot(QStringLiteral("packed"));

    const QStringList archives = Archives(folder);
    ASSERT_EQ(archives.size(), 1) << archives.join(u'|').toStdString();
    const QString archive = folder + u'/' + archives[0];
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^批量缩放 \\d{8} \\d{6}\\.rar$"))
                    .match(archives[0])
                    .hasMatch())
        << archives[0].toStdString();
    const QString work = archive.chopped(4);
    EXPECT_EQ(Lines(tools.RarLog()),
              QStringList({"a", "-ep1", "-r", "-o+", "-y", archive, work + u'/'}));
    EXPECT_EQ(Lines(archive), QStringList({"p2.jpg", "p4.jpg"}));
    EXPECT_FALSE(QFileInfo::exists(work)) << "the dated folder was left behind";
    EXPECT_EQ(Lines(tools.OpenLog()), QStringList({QUrl::fromLocalFile(folder).toString()}));
    for (const char* name : {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg"})
        EXPECT_TRUE(QFileInfo::exists(folder + u'/' + QString::fromLatin1(name))) << name;

    LeaveViewerAndQuit(s, program);
}

// Without marks the command says so; without an archiver it says that none
// is installed and leaves no folder or archive behind.
TEST(EndToEnd, CtrlAltRWithoutMarksOrWithoutArchiver)
{
    if (!QStandardPaths::findExecutable(QStringLiteral("rar")).isEmpty())
        GTEST_SKIP() << "a real archiver is installed on this machine";
    ORVANTA_START_SESSION(s);
    s.SetUpReturningUser();
    const QString folder = s.MakePictureFolder();
    ASSERT_FALSE(folder.isEmpty());

    QProcess& program = s.Start({folder + QStringLiteral("/p1.jpg")});
    ASSERT_FALSE(s.WaitForWindow(kViewer).isEmpty());
    EXPECT_TRUE(OrvantaSession::WaitFor([&] { return s.LastBand().startsWith("[1/5"); }))
        << s.LastBand().toStdString();
    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("ctrl+alt+r")));
    EXPECT_TRUE(OrvantaSession::WaitFor([&] {
        return s.Trace().contains(QStringLiteral("目前尚未选中任何图片！"));
    })) << s.Trace().join(u'|').toStdString();

    ASSERT_TRUE(s.Key(kViewer, QStringLiteral("space ctrl+alt+r")));
    ASSERT_FALSE(s.WaitForWindow(kNotice).isEmpty()) << s.Trace().join(u'|').toStdString();
    s.Shot(QStringLiteral("no-archiver"));
    ASSERT_TRUE(s.Key(kNotice, QStringLiteral("Return")));
    EXPECT_TRUE(s.WaitUntilGone(kNotice));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 5);

    LeaveViewerAndQuit(s, program);
}
