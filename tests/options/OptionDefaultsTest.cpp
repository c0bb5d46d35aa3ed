/*
 * Checks the table of option defaults and the readers that prefer a stored profile value and
 * otherwise fall back to that table.
 */
#include "base/OptionDefaults.h"

#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(OptionDefaultsTest, EveryValueHasOneDefault)
{
    // insert() reports false in second for a name already present, so a duplicate row fails here
    // and is named.
    std::set<std::string_view> names;
    for (const OptionDefault& row : OptionDefaults())
        EXPECT_TRUE(names.insert(row.name).second) << std::string(row.name) << " twice";
    // The two values older code reads with other defaults: the running
    // program's 2 and 0 hold.
    EXPECT_EQ(DefaultOptionInt("ShowFileInfo"), 2);
    EXPECT_EQ(DefaultOptionInt("ZfViewDisplay"), 0);
    EXPECT_EQ(DefaultOptionInt("FileTypeSupport"), 253);
    EXPECT_EQ(DefaultOptionInt("color"), 255);
    EXPECT_EQ(DefaultOptionInt("color2"), 0xFFFFFF);
}

TEST(OptionDefaultsTest, ReadsTheProfileOrTheDefault)
{
    // Removed first so that the defaults, 3 and an empty text, are what gets read, and again at
    // the end so that no later test finds these values stored.
    CProfile::Remove(QStringLiteral("SlideWaitTime"));
    CProfile::Remove(QStringLiteral("DownloadDir"));
    EXPECT_EQ(ReadOptionInt("SlideWaitTime"), 3);
    EXPECT_EQ(ReadOptionString("DownloadDir"), QString());
    CProfile::WriteInt(QStringLiteral("SlideWaitTime"), 7);
    CProfile::WriteString(QStringLiteral("DownloadDir"), QStringLiteral("/srv/每日"));
    EXPECT_EQ(ReadOptionInt("SlideWaitTime"), 7);
    EXPECT_EQ(ReadOptionString("DownloadDir"), QStringLiteral("/srv/每日"));
    CProfile::Remove(QStringLiteral("SlideWaitTime"));
    CProfile::Remove(QStringLiteral("DownloadDir"));
}

} // namespace
