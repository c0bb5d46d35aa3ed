/*
 * Checks how the program makes itself the default for file types, gives the types back, and keeps
 * its desktop and autostart entries current. Taking a type saves the earlier default in the
 * profile, and restoring reads it from there, so the two must run in that order on the same
 * profile. The fixture builds a small home with other programs in it; the results are then checked
 * through xdg-mime, the list files, the profile and the written entries.
 */
#include "options/ShellIntegration.h"

#include "platform/DesktopFiles.h"
#include "platform/Profile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

// A home whose desktop knows two other programs, with the program itself as a
// stand-in executable (xdg-mime only names entries whose program exists).
class ShellIntegrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both folders are deleted with all they contain, so this fixture may only run where the
        // two paths lead to a scratch home.
        for (const QString& path : {platform::UserConfigHome(), platform::UserDataHome()}) {
            QDir(path).removeRecursively();
            QDir().mkpath(path);
        }
        QDir().mkpath(Applications());
        // Comes after the wipe, because these tests store values in the profile and each has to
        // start without those of the test before.
        CProfile::Reopen();
        m_program = m_bin.File(QStringLiteral("orvanta"));
        WriteFile(m_program, "#!/bin/sh\n");
        QFile::setPermissions(m_program, QFile::permissions(m_program) | QFileDevice::ExeOwner);
        SetProgramPathForTests(m_program);
        for (const char* app : {"eog.desktop", "fontviewer.desktop", "gimp.desktop"})
            WriteFile(Applications() + QString::fromLatin1(app),
                      "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %f\n");
    }
    void TearDown() override
    {
        // The program path and the environment variable belong to the whole process and would
        // reach later tests. Googletest calls TearDown even after a failed ASSERT in the test
        // body.
        SetProgramPathForTests({});
        qunsetenv("XDG_CURRENT_DESKTOP");
    }

    static QString Applications()
    {
        return platform::UserDataHome() + QStringLiteral("/applications/");
    }
    static QString MimeAppsList()
    {
        return platform::UserConfigHome() + QStringLiteral("/mimeapps.list");
    }

    // What the desktop's own tool answers.
    static QString QueryDefault(const QString& mime)
    {
        // Asking xdg-mime checks the written lists with a reader other than the code under test.
        // If the tool cannot start, the answer is an empty text, which the comparisons with an
        // entry name then report as a failure.
        QProcess tool;
        tool.start(QStringLiteral("xdg-mime"),
                   {QStringLiteral("query"), QStringLiteral("default"), mime});
        tool.waitForFinished(10000);
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    testing_support::TempDir m_bin;
    QString m_program;
};

} // namespace

TEST_F(ShellIntegrationTest, EveryExtensionOfAGroupIsTakenAndGivenBack)
{
    WriteFile(MimeAppsList(), "[Default Applications]\n"
                              "image/jpeg=eog.desktop;\n"
                              "font/ttf=fontviewer.desktop;\n"
                              "font/collection=fontviewer.desktop;\n");
    ASSERT_EQ(QueryDefault(QStringLiteral("image/jpeg")), QStringLiteral("eog.desktop"));
    EXPECT_FALSE(IsAssociated(QStringLiteral("jpg")));

    // Several extensions share a type, jpg and jfif both being image/jpeg, so a later one may find
    // its type already taken and return 2. That is why only 1 is ruled out here instead of 0 being
    // demanded.
    for (const char* ext : {"jpg", "jpe", "jpeg", "jfif", "ttf", "ttc", "bmp", "dib", "rle"})
        EXPECT_NE(AssociateExtension(QString::fromLatin1(ext)), 1) << ext;
    for (const char* mime : {"image/jpeg", "image/bmp", "font/ttf", "font/collection"})
        EXPECT_EQ(QueryDefault(QString::fromLatin1(mime)), QStringLiteral("orvanta.desktop"))
            << mime;
    for (const char* ext : {"jpg", "jfif", "bmp", "rle", "ttf", "ttc"})
        EXPECT_TRUE(IsAssociated(QString::fromLatin1(ext))) << ext;
    EXPECT_EQ(AssociateExtension(QStringLiteral("jpg")), 2) << "a second time changes nothing";
    // One key per group holds type=entry pairs joined by semicolons, so ttc is saved under TTF.
    // After both extensions were taken, the value must still name the font viewer; had the
    // program's own entry replaced it, there would be nothing to go back to.
    EXPECT_EQ(CProfile::GetString(QStringLiteral("IniFileAssocTTF")),
              QStringLiteral("font/collection=fontviewer.desktop;font/ttf=fontviewer.desktop"));

    // Off again: the jpg and ttf groups go back to what they had, ttc too;
    // the bmp group had no default of the user's and gets none back.
    for (const char* ext : {"jpg", "jpe", "jpeg", "jfif", "ttf", "ttc", "bmp", "dib", "rle"})
        EXPECT_TRUE(RestoreAssociation(QString::fromLatin1(ext))) << ext;
    EXPECT_EQ(QueryDefault(QStringLiteral("image/jpeg")), QStringLiteral("eog.desktop"));
    EXPECT_EQ(QueryDefault(QStringLiteral("font/ttf")), QStringLiteral("fontviewer.desktop"));
    EXPECT_EQ(QueryDefault(QStringLiteral("font/collection")),
              QStringLiteral("fontviewer.desktop"));
    // (image/bmp is the desktop's own choice again: no list of the user's names it.)
    EXPECT_FALSE(ReadFile(MimeAppsList()).contains("orvanta"));
    EXPECT_FALSE(IsAssociated(QStringLiteral("ttc")));
}

TEST_F(ShellIntegrationTest, TheDesktopsOwnListIsHonouredBothWays)
{
    // With this variable set, gnome-mimeapps.list outranks mimeapps.list. The two lists name
    // different programs, so the answer shows which one was used.
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    const QString gnomeList = platform::UserConfigHome() + QStringLiteral("/gnome-mimeapps.list");
    WriteFile(gnomeList, "[Default Applications]\nimage/jpeg=eog.desktop;\n");
    WriteFile(MimeAppsList(), "[Default Applications]\nimage/jpeg=gimp.desktop;\n");
    ASSERT_EQ(QueryDefault(QStringLiteral("image/jpeg")), QStringLiteral("eog.desktop"));

    EXPECT_EQ(AssociateExtension(QStringLiteral("jpg")), 0);
    // Holds only if the list that outranks the other was changed; an entry in mimeapps.list alone
    // would stay hidden behind eog.desktop.
    EXPECT_EQ(QueryDefault(QStringLiteral("image/jpeg")), QStringLiteral("orvanta.desktop"));
    EXPECT_TRUE(RestoreAssociation(QStringLiteral("jpg")));
    EXPECT_EQ(QueryDefault(QStringLiteral("image/jpeg")), QStringLiteral("eog.desktop"));
}

TEST_F(ShellIntegrationTest, ADefaultWhoseProgramIsGoneIsNotGivenBack)
{
    WriteFile(MimeAppsList(), "[Default Applications]\n"
                              "image/jpeg=eog.desktop;\n"
                              "font/ttf=fontviewer.desktop;\n");
    for (const char* ext : {"jpg", "ttf"})
        ASSERT_EQ(AssociateExtension(QString::fromLatin1(ext)), 0) << ext;
    // The picture viewer is removed; the font viewer stays.
    ASSERT_TRUE(QFile::remove(Applications() + QStringLiteral("eog.desktop")));
    // Restoring reports success for jpg too, although its old default no longer exists: the type
    // is then left without any default instead of pointing to a missing entry.
    for (const char* ext : {"jpg", "ttf"})
        EXPECT_TRUE(RestoreAssociation(QString::fromLatin1(ext))) << ext;
    // Reads the raw text, because a lookup skips entries whose program is gone and would not
    // reveal a leftover line.
    const QByteArray list = ReadFile(MimeAppsList());
    EXPECT_FALSE(list.contains("image/jpeg")) << list.toStdString();
    EXPECT_FALSE(list.contains("orvanta")) << list.toStdString();
    EXPECT_TRUE(list.contains("font/ttf=fontviewer.desktop;")) << list.toStdString();
    EXPECT_EQ(GetDefaultApplication(QStringLiteral("image/jpeg")), QString());
    EXPECT_FALSE(IsAssociated(QStringLiteral("jpg")));

    // A list naming a program that is gone is read past, as the desktop reads it.
    WriteFile(MimeAppsList(), "[Default Applications]\nimage/jpeg=eog.desktop;gimp.desktop;\n");
    // The first entry in the list that still exists wins, here the second one.
    EXPECT_EQ(GetDefaultApplication(QStringLiteral("image/jpeg")), QStringLiteral("gimp.desktop"));
}

TEST_F(ShellIntegrationTest, ARememberedDefaultNamingTheProgramIsForgottenAtStartUp)
{
    WriteFile(MimeAppsList(), "[Default Applications]\nimage/jpeg=eog.desktop;\n");
    // A saved default that names the program itself would make restoring hand the type back to the
    // program. For JPG the list still names eog.desktop, which takes its place; for BMP the list
    // names nothing, so the saved value is cleared.
    CProfile::WriteString(QStringLiteral("IniFileAssocJPG"),
                          QStringLiteral("image/jpeg=orvanta.desktop"));
    CProfile::WriteString(QStringLiteral("IniFileAssocBMP"),
                          QStringLiteral("image/bmp=orvanta.desktop"));
    SaveOriginalAssociations();
    EXPECT_EQ(CProfile::GetString(QStringLiteral("IniFileAssocJPG")),
              QStringLiteral("image/jpeg=eog.desktop"));
    EXPECT_EQ(CProfile::GetString(QStringLiteral("IniFileAssocBMP")), QString());
}

TEST_F(ShellIntegrationTest, TheDesktopEntryOpensFilesWithTheProgramAndFollowsItWhenItMoves)
{
    // Has to exist before the refresh, which is expected to run a program of this name.
    testing_support::StandInProgram database(QStringLiteral("update-desktop-database"));
    RefreshShellIntegration();
    platform::CKeyFile entry;
    ASSERT_TRUE(entry.Load(ApplicationEntryPath()));
    const QString group = QStringLiteral("Desktop Entry");
    EXPECT_EQ(entry.Value(group, QStringLiteral("Exec")), m_program + QStringLiteral(" %f"));
    EXPECT_EQ(entry.Value(group, QStringLiteral("Name")), QStringLiteral("Orvanta"));
    EXPECT_EQ(entry.Value(group, QStringLiteral("Name[zh_CN]")),
              QStringLiteral("Orvanta 电子相片"));
    EXPECT_EQ(entry.Value(group, QStringLiteral("Icon")), QStringLiteral("orvanta"));
    const QStringList types = entry.Value(group, QStringLiteral("MimeType")).split(u';');
    for (const char* mime :
         {"image/jpeg", "image/bmp", "image/png", "image/tiff", "font/ttf", "font/collection"})
        EXPECT_TRUE(types.contains(QString::fromLatin1(mime))) << mime;
    EXPECT_TRUE(QFileInfo::exists(platform::UserDataHome() +
                                  QStringLiteral("/icons/hicolor/32x32/apps/orvanta.png")));
    EXPECT_TRUE(QFileInfo::exists(platform::UserDataHome() +
                                  QStringLiteral("/icons/hicolor/scalable/apps/orvanta.svg")));
    ASSERT_TRUE(database.WaitForRun());
    EXPECT_EQ(database.Arguments(),
              (QStringList{QStringLiteral("--quiet"),
                           platform::UserDataHome() + QStringLiteral("/applications")}));
    // No autostart entry was there, so none is made.
    EXPECT_FALSE(QFileInfo::exists(AutostartEntryPath()));

    // The program moved to a folder with a blank in its name.
    CProfile::WriteInt(QStringLiteral("RandDeskEnable"), 1);
    UpdateAutostart();
    platform::CKeyFile autostart;
    ASSERT_TRUE(autostart.Load(AutostartEntryPath()));
    // A key the program does not write itself; it must survive when the entry is rewritten with
    // the new path.
    autostart.SetValue(group, QStringLiteral("X-Users-Own"), QStringLiteral("kept"));
    ASSERT_TRUE(autostart.Save(AutostartEntryPath()));
    const QString moved = m_bin.File(QStringLiteral("new place/orvanta"));
    QDir().mkpath(QFileInfo(moved).absolutePath());
    QFile::rename(m_program, moved);
    SetProgramPathForTests(moved);
    RefreshShellIntegration();
    ASSERT_TRUE(entry.Load(ApplicationEntryPath()));
    // A path with a blank has to be quoted in Exec, so the value is split into its arguments
    // before comparing, which leaves the form of quoting open.
    EXPECT_EQ(platform::SplitExecValue(entry.Value(group, QStringLiteral("Exec"))),
              (QStringList{moved, QStringLiteral("%f")}));
    ASSERT_TRUE(autostart.Load(AutostartEntryPath()));
    EXPECT_EQ(platform::SplitExecValue(autostart.Value(group, QStringLiteral("Exec"))),
              (QStringList{moved, QStringLiteral("RandDesktop")}));
    EXPECT_EQ(autostart.Value(group, QStringLiteral("X-Users-Own")), QStringLiteral("kept"));
}

TEST_F(ShellIntegrationTest, TheAutostartEntryFollowsTheTwoSwitches)
{
    struct Row
    {
        int random, download, desktop;
        bool entry;
    };
    // An entry is wanted if random is on, or if download and desktop are both on: {0, 1, 1} gives
    // one, {0, 1, 0} and {0, 0, 1} do not. The order makes the file appear, vanish, appear and
    // vanish again, then stay away. The last row must keep it, since the entry is loaded after the
    // loop.
    const Row rows[] = {{1, 0, 0, true},  {0, 0, 0, false}, {0, 1, 1, true},
                        {0, 1, 0, false}, {0, 0, 1, false}, {1, 1, 1, true}};
    for (const Row& row : rows) {
        CProfile::WriteInt(QStringLiteral("RandDeskEnable"), row.random);
        CProfile::WriteInt(QStringLiteral("DownloadEnable"), row.download);
        CProfile::WriteInt(QStringLiteral("DownloadDesktop"), row.desktop);
        // Takes no arguments and works from the profile, so the three values have to be written
        // first.
        UpdateAutostart();
        EXPECT_EQ(QFileInfo::exists(AutostartEntryPath()), row.entry)
            << row.random << row.download << row.desktop;
    }
    platform::CKeyFile entry;
    ASSERT_TRUE(entry.Load(AutostartEntryPath()));
    EXPECT_EQ(entry.Value(QStringLiteral("Desktop Entry"), QStringLiteral("Exec")),
              m_program + QStringLiteral(" RandDesktop"));
}
