/*
 * Checks that drag data made for one path holds a single file URL that decodes back unchanged,
 * space and non-ASCII characters included.
 */
#include "viewer/ui/DragFileList.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>

TEST(DragFileList, CarriesTheFileAddress)
{
    const auto data = MakeFileDragData(QStringLiteral("/photos/西湖 1.jpg"));
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls().front().toLocalFile(), QStringLiteral("/photos/西湖 1.jpg"));
    EXPECT_TRUE(data->hasFormat(QStringLiteral("text/uri-list")));
}
