#include "platform/DesktopFiles.h"

#include <gtest/gtest.h>

using platform::CKeyFile;

TEST(DesktopFiles, ExecArgumentsAreQuotedOnlyWhereTheSpecificationWantsAndReadBack)
{
    struct Row
    {
        const char* argument;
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
        const QStringList back = platform::SplitExecValue(written + QStringLiteral(" %f"));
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
    file.SetValue(QStringLiteral("Default Applications"), QStringLiteral("image/jpeg"),
                  QStringLiteral("orvanta.desktop;"));
    file.SetValue(QStringLiteral("Default Applications"), QStringLiteral("image/bmp"),
                  QStringLiteral("orvanta.desktop;"));
    EXPECT_TRUE(file.Remove(QStringLiteral("Default Applications"), QStringLiteral("image/png")));
    EXPECT_FALSE(file.Remove(QStringLiteral("Default Applications"), QStringLiteral("image/png")));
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
