/*
 * Checks the reading and writing of desktop entries: the quoting of one Exec argument and its way
 * back, edits in a key file, and the search for an entry by its id. The quoting test sends each
 * argument through QuoteExecArgument and then SplitExecValue, so that the two must agree as well
 * as match the table. The search test works on real folders, the user's data folder and a
 * temporary one named in XDG_DATA_DIRS, and clears both settings away at its end.
 */
#include "platform/DesktopFiles.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using platform::CKeyFile;

TEST(DesktopFiles, ExecArgumentsAreQuotedOnlyWhereTheSpecificationWantsAndReadBack)
{
    struct Row
    {
        // The plain argument, as the program is to receive it.
        const char* argument;
        // The same argument as it stands in the Exec line. One backslash, as in a\b, becomes two
        // by the quoting and four by the string escape; a tab becomes \t with a single backslash,
        // since only the string escape touches it.
        const char* written;
    };
    const Row rows[] = {
        {"/opt/orvanta/orvanta", "/opt/orvanta/orvanta"},
        {"RandDesktop", "RandDesktop"},
        {"/home/a b/orvanta", "\"/home/a b/orvanta\""},
        // Inside quotes: backslash before " ` $ and \, then the string escape
        // doubles every backslash.
        {"/x/\"q\"/o", "\"/x/\\\\\"q\\\\\"/o\""},
        {"/x/$HOME/o", "\"/x/\\\\$HOME/o\""},
        {"/x/a\\b", "\"/x/a\\\\\\\\b\""},
        {"/x/it's", "\"/x/it's\""},
        {"/x/50%/o", "/x/50%%/o"},
        {"/x/50 %f", "\"/x/50 %%f\""},
        {"/x/tab\there", "\"/x/tab\\there\""},
        {"", "\"\""},
    };
    for (const Row& row : rows) {
        const QString argument = QString::fromUtf8(row.argument);
        const QString written = platform::QuoteExecArgument(argument);
        EXPECT_EQ(written, QString::fromUtf8(row.written)) << row.argument;
        // The field code behind the argument shows where the split ends it, and that a lone %f
        // comes back as it is while %% is read as one percent sign: /x/50%%/o gives /x/50%/o
        // again.
        const QStringList back = platform::SplitExecValue(written + QStringLiteral(" %f"));
        // Stops the test here on a wrong count, since the two indexes below need both parts.
        ASSERT_EQ(back.size(), 2) << row.argument;
        EXPECT_EQ(back[0], argument);
        EXPECT_EQ(back[1], QStringLiteral("%f"));
    }
}

TEST(DesktopFiles, KeyFileEditsKeepTheRestOfTheFile)
{
    CKeyFile file;
    file.Parse("# the user's own comment\n"
               "[Default Applications]\n"
               "image/png=viewer.desktop;\n"
               "image/jpeg = eog.desktop;gimp.desktop;\n"
               "\n"
               "[Added Associations]\n"
               "image/jpeg=gimp.desktop;\n");
    EXPECT_EQ(file.Value(QStringLiteral("Default Applications"), QStringLiteral("image/jpeg")),
              QStringLiteral("eog.desktop;gimp.desktop;"));
    // An existing key keeps its place in the group, but its line is written anew: the spaces
    // around the equals sign are gone in the result below.
    file.SetValue(QStringLiteral("Default Applications"), QStringLiteral("image/jpeg"),
                  QStringLiteral("orvanta.desktop;"));
    // A new key goes behind the last entry of its group, before the blank line that parts it from
    // the next group.
    file.SetValue(QStringLiteral("Default Applications"), QStringLiteral("image/bmp"),
                  QStringLiteral("orvanta.desktop;"));
    EXPECT_TRUE(file.Remove(QStringLiteral("Default Applications"), QStringLiteral("image/png")));
    // The second call finds nothing left to remove, and its result says so.
    EXPECT_FALSE(file.Remove(QStringLiteral("Default Applications"), QStringLiteral("image/png")));
    // The group does not exist yet, so it is added at the end of the file, after a blank line.
    file.SetValue(QStringLiteral("Removed Associations"), QStringLiteral("image/gif"),
                  QStringLiteral("x.desktop;"));
    EXPECT_EQ(file.ToBytes(), QByteArray("# the user's own comment\n"
                                         "[Default Applications]\n"
                                         "image/jpeg=orvanta.desktop;\n"
                                         "image/bmp=orvanta.desktop;\n"
                                         "\n"
                                         "[Added Associations]\n"
                                         "image/jpeg=gimp.desktop;\n"
                                         "\n"
                                         "[Removed Associations]\n"
                                         "image/gif=x.desktop;\n"));
    // The same key in another group is another value.
    EXPECT_EQ(file.Value(QStringLiteral("Added Associations"), QStringLiteral("image/jpeg")),
              QStringLiteral("gimp.desktop;"));
}

TEST(DesktopFiles, ADesktopIdIsFoundWhereTheStandardLooksAndAHiddenOneCountsAsGone)
{
    testing_support::TempDir system;
    // The variable holds for the whole process, so it is set before the first search and unset at
    // the end; later tests would otherwise look in a folder that is gone.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(system.Path()));
    const QString user = platform::UserDataHome() + QStringLiteral("/applications/");
    const QString shared = system.Path() + QStringLiteral("/applications/");
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=X\nExec=/bin/true\n";
    for (const QString& path : QStringList{
             user + QStringLiteral("viewer.desktop"), shared + QStringLiteral("kde/okular.desktop"),
             shared + QStringLiteral("gimp.desktop"), shared + QStringLiteral("eog.desktop")}) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        testing_support::WriteFile(path, entry);
    }
    // The user's own entry of a name hides the system's: deleted for this user.
    testing_support::WriteFile(user + QStringLiteral("eog.desktop"),
                               "[Desktop Entry]\nType=Application\nName=X\nHidden=true\n");
    // An empty path means that no entry is to be found. A dash in an id can stand for a subfolder,
    // so kde-okular.desktop finds kde/okular.desktop, while the bare file name, the path with its
    // slash and a name without the suffix find nothing.
    const struct
    {
        const char* id;
        QString found;
    } rows[] = {
        {"viewer.desktop", user + QStringLiteral("viewer.desktop")},
        {"kde-okular.desktop", shared + QStringLiteral("kde/okular.desktop")},
        {"gimp.desktop", shared + QStringLiteral("gimp.desktop")},
        {"eog.desktop", {}},
        {"gone.desktop", {}},
        {"okular.desktop", {}},
        {"kde/okular.desktop", {}},
        {"viewer", {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(platform::FindDesktopEntry(QString::fromLatin1(row.id)), row.found) << row.id;
    qunsetenv("XDG_DATA_DIRS");
    // The user's folder lies outside the temporary one, so its entries are removed by hand.
    QDir(user).removeRecursively();
}
