/*
 * Checks how start arguments become one line and how that line is read: as the wallpaper command,
 * as an address or as a path made absolute. The last two tests write settings to the profile and
 * watch which steps a wallpaper run takes, with counting lambdas standing for the download and the
 * random wallpaper. Tests that change the current folder put it back at their end, because the
 * whole process shares it.
 */
#include "frame/CommandLine.h"
#include "frame/WallpaperMode.h"
#include "options/DailyPhotoDownloader.h"
#include "platform/NativePath.h"
#include "platform/Profile.h"
#include "support/RawNames.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <sys/stat.h>

namespace {

TEST(CommandLineTest, RandDesktopIsTheWholeLineInAnyCase)
{
    struct Row
    {
        const char* line;
        bool wallpaper;
    };
    // Case is ignored, but nothing else is: one blank at either end or a pair of quotes already
    // makes it a different line.
    const Row rows[] = {
        {"RandDesktop", true},      {"randdesktop", true},
        {"RANDDESKTOP", true},      {"RandDesktop ", false},
        {" RandDesktop", false},    {"RandDesktop x", false},
        {"\"RandDesktop\"", false}, {"", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsRandDesktopCommandLine(QString::fromLatin1(row.line)), row.wallpaper)
            << row.line;
}

TEST(CommandLineTest, ArgumentsJoinWithOneBlank)
{
    EXPECT_EQ(CommandLineFromArguments({}), QString());
    // A lone argument keeps its trailing blank, so by the table above this line does not start
    // wallpaper mode.
    EXPECT_EQ(CommandLineFromArguments({QStringLiteral("RandDesktop ")}),
              QStringLiteral("RandDesktop "));
    // Joining adds no quotes, so the blank inside the first argument looks the same as the one
    // between the two.
    EXPECT_EQ(CommandLineFromArguments({QStringLiteral("/a b/c.jpg"), QStringLiteral("x")}),
              QStringLiteral("/a b/c.jpg x"));
}

TEST(CommandLineTest, ThePathIsTheLineAsItIsMadeAbsolute)
{
    testing_support::RawTempDir temp;
    // The current folder's name is Latin-1 bytes: it stays those bytes.
    const QByteArray folderName("dossier-\xe9t\xe9");
    // The path is built and used as bytes because \xe9 followed by t is not valid UTF-8, and a
    // trip through QString could change the name.
    const QByteArray folder = QFile::encodeName(temp.Path()) + '/' + folderName;
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QString previous = QDir::currentPath();
    ASSERT_EQ(::chdir(folder.constData()), 0);
    const QString here = platform::DecodePath(folder);
    struct Row
    {
        QString line;
        QString path;
    };
    // Quotes belong to the file name and are kept. Only a relative name gets the current folder in
    // front, and an empty line stays empty instead of turning into the folder.
    const Row rows[] = {
        {QStringLiteral("it's \"q\".jpg"), here + QStringLiteral("/it's \"q\".jpg")},
        {QStringLiteral("\"a b.jpg\""), here + QStringLiteral("/\"a b.jpg\"")},
        {QStringLiteral("/abs/\"x\"/y.jpg"), QStringLiteral("/abs/\"x\"/y.jpg")},
        {QString(), QString()},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CommandLinePath(row.line), row.path) << row.line.toStdString();
        EXPECT_EQ(platform::EncodePath(CommandLinePath(row.line)), platform::EncodePath(row.path));
    }
    QDir::setCurrent(previous);
}

TEST(CommandLineTest, AddressesAreSchemesOfTwoOrMoreCharacters)
{
    struct Row
    {
        const char* line;
        bool address;
    };
    // A single letter before the colon, as in C:, is a drive and not a scheme. A plus sign may be
    // part of a scheme, but a leading digit or a blank inside it rules the address out.
    const Row rows[] = {
        {"http://example.test/a.jpg", true},
        {"https://example.test/a.jpg?x=1", true},
        {"file:///home/u/a%20b.jpg", true},
        {"svn+ssh://host/x", true},
        {"C:\\photos\\a.jpg", false},
        {"/home/u/a.jpg", false},
        {"a.jpg", false},
        {"RandDesktop", false},
        {"", false},
        {"1http://x", false},
        {"ht tp://x", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsAddressCommandLine(QString::fromLatin1(row.line)), row.address) << row.line;
}

TEST(CommandLineTest, AnExistingNameWithAColonIsNoAddress)
{
    testing_support::TempDir temp;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(temp.Path()));
    // Both names read like a scheme called shot, so the file on disk decides. The names are
    // relative, which is why the current folder has to be the one holding the file.
    ASSERT_TRUE(testing_support::WriteFile(temp.File(QStringLiteral("shot:1.jpg")), "x"));
    EXPECT_FALSE(IsAddressCommandLine(QStringLiteral("shot:1.jpg")));
    EXPECT_TRUE(IsAddressCommandLine(QStringLiteral("shot:2.jpg")));
    QDir::setCurrent(previous);
}

TEST(WallpaperModeTest, RunsWhatTheSettingsAllow)
{
    testing_support::TempDir folder;
    struct Row
    {
        int downloadEnable;
        int downloadDesktop;
        int randDeskEnable;
        int downloadResult;
        bool downloads;
        bool randomWallpaper;
    };
    // A download needs both DownloadEnable and DownloadDesktop. The random wallpaper needs
    // RandDeskEnable and is left out when a download ran and returned 0. So 1, 1, 1 with result 0
    // stops after the download, while the same settings with result 2 go on to the random
    // wallpaper.
    const Row rows[] = {
        {0, 1, 1, 0, false, true}, // never downloads with the download off
        {0, 1, 0, 0, false, false}, {1, 0, 1, 0, false, true},
        {1, 1, 1, 0, true, false}, // today's photo became the wallpaper
        {1, 1, 1, 2, true, true},   {1, 1, 0, 2, true, false},
    };
    for (const Row& row : rows) {
        CProfile::WriteInt(QStringLiteral("DownloadEnable"), row.downloadEnable);
        CProfile::WriteInt(QStringLiteral("DownloadDesktop"), row.downloadDesktop);
        CProfile::WriteInt(QStringLiteral("RandDeskEnable"), row.randDeskEnable);
        CProfile::WriteString(QStringLiteral("DownloadDir"), folder.Path());
        CDailyPhotoDownloader downloader;
        int downloads = 0;
        QList<bool> wallpapers;
        RunWallpaperMode(IsDownloadReady(downloader),
                         {[&] {
                              ++downloads;
                              return row.downloadResult;
                          },
                          [&](bool interactive) { wallpapers << interactive; }});
        // The loop variable is a reference into the array, so the subtraction gives the row's
        // index; with a copy it would be meaningless.
        const std::string label = "row " + std::to_string(&row - rows);
        EXPECT_EQ(downloads, row.downloads ? 1 : 0) << label;
        // The list holds the flag of each call, so a second call or an interactive one fails as
        // well as a missing one.
        EXPECT_EQ(wallpapers, row.randomWallpaper ? QList<bool>{false} : QList<bool>{}) << label;
    }
}

TEST(WallpaperModeTest, DownloadIsNotReadyWithoutItsFolder)
{
    CProfile::WriteInt(QStringLiteral("DownloadEnable"), 1);
    // An earlier test may have left a folder in the profile. With the download enabled, the
    // missing folder alone must make it not ready.
    CProfile::Remove(QStringLiteral("DownloadDir"));
    CDailyPhotoDownloader downloader;
    EXPECT_FALSE(IsDownloadReady(downloader));
}

} // namespace
