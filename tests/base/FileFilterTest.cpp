#include "base/FileFilter.h"

#include <gtest/gtest.h>

TEST(FileFilter, PairsBecomeNameFilters)
{
    EXPECT_EQ(NameFiltersFromPairs(QStringLiteral(
                  "JPEG 图片 (*.jpg;*.jpeg)|*.jpg;*.jpeg|程序|*.exe|所有文件(*.*)|*.*||")),
              (QStringList{QStringLiteral("JPEG 图片 (*.jpg *.jpeg)"),
                           QStringLiteral("程序 (*.exe)"), QStringLiteral("所有文件 (*)")}));
    EXPECT_TRUE(NameFiltersFromPairs(QString()).isEmpty());
    // A description without its patterns is dropped, not read as one.
    EXPECT_TRUE(NameFiltersFromPairs(QStringLiteral("只有描述")).isEmpty());
}
