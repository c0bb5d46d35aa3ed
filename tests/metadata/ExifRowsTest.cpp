/*
 * Checks how rows of an EXIF listing, held as parallel name and value lists, are sorted into kinds
 * and joined into CRLF-ended text for a chosen set of row indexes.
 */
#include "metadata/ExifRows.h"

#include <gtest/gtest.h>

namespace {

TEST(ExifRowsTest, RowsCopyAsTextByTheirKind)
{
    ExifRows rows;
    rows.names = {"", "", "光圈", "", "XMP            -->"};
    rows.values = {"*** 标准EXIF标记 ***", "", "F/2.8", "", "http://ns.adobe.com/xap/1.0/"};
    const ExifRowKind kinds[] = {ExifRowKind::Section, ExifRowKind::Blank, ExifRowKind::Named,
                                 ExifRowKind::Blank, ExifRowKind::Namespace};
    for (int i = 0; i < rows.Count(); ++i)
        EXPECT_EQ(ClassifyExifRow(rows.names[i], rows.values[i]), kinds[i]) << i;

    EXPECT_EQ(ExifRowsText(rows, {0, 1, 2, 4}),
              QStringLiteral("*** 标准EXIF标记 ***\r\n\r\n光圈\t:\tF/2.8\r\n"
                             "XMP            -->\t:\thttp://ns.adobe.com/xap/1.0/\r\n"));
    // Output follows the order of the indexes passed, not that of the rows.
    EXPECT_EQ(ExifRowsText(rows, {2, 0}),
              QStringLiteral("光圈\t:\tF/2.8\r\n*** 标准EXIF标记 ***\r\n"));
    EXPECT_EQ(ExifRowsText(rows, {}), QString());
    // Indexes below zero or past the last row add nothing, not even an empty line.
    EXPECT_EQ(ExifRowsText(rows, {-1, 99}), QString());
}

} // namespace
