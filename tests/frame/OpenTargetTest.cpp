/*
 * Checks how ResolveOpenTarget turns the path of a camera thumbnail into a folder, a name and an
 * extension. Rows of a table go through one loop, each with its own temporary directory, and say
 * which title and extension must come back or that the call must fail.
 */
#include "frame/OpenTarget.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// A camera thumbnail opens the RAW picture of its exact title; only the
// extensions may differ in case.
TEST(OpenTarget, ThumbnailOpensTheRawPictureOfItsExactTitle)
{
    struct Row
    {
        std::vector<const char*> files;
        const char* opened;
        const char* name; // "" when nothing opens
        const char* ext;
    };
    const Row rows[] = {
        {{"IMG_1.CR2", "IMG_1.THM"}, "IMG_1.THM", "IMG_1", "CR2"},
        {{"IMG_1.Cr2", "IMG_1.thm"}, "IMG_1.thm", "IMG_1", "Cr2"},
        {{"img_1.CR2", "IMG_1.THM"}, "IMG_1.THM", "", ""},
        {{"img_1.crw", "IMG_1.cr2", "IMG_1.thm"}, "IMG_1.thm", "IMG_1", "cr2"},
        {{"IMG_1.crw", "IMG_1.cr2", "IMG_1.thm"}, "IMG_1.thm", "IMG_1", "crw"},
    };
    for (const Row& row : rows) {
        TempDir dir;
        for (const char* name : row.files)
            ASSERT_TRUE(WriteFile(dir.File(QString::fromLatin1(name)), "x"));
        OpenTarget target;
        const bool opened =
            ResolveOpenTarget(dir.File(QString::fromLatin1(row.opened)), {}, target);
        // An empty expected name stands for failure. With img_1.CR2 beside IMG_1.THM the titles
        // differ in case, so *row.name is 0 and opened must be false.
        EXPECT_EQ(opened, *row.name != 0) << row.files[0];
        if (!opened)
            continue;
        EXPECT_EQ(target.folder, dir.Path());
        EXPECT_EQ(target.name.toStdString(), row.name);
        EXPECT_EQ(target.ext.toStdString(), row.ext);
    }
}

} // namespace
