/*
 * Checks how a file name conflict is settled in a batch: which free path a rename picks, and which
 * answers a policy repeats without asking again. The first test fills a new folder for each row
 * and compares the whole path returned. The second records answers in a ConflictPolicy and then
 * asks the policy for one, with a separate policy for each kind of answer.
 */
#include "batch/FileConflict.h"
#include "support/TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace testing_support;

// GoogleTest calls this to print a QString when a comparison fails. It is defined in
// FileUndoStoreTest.cpp, so the two files must be linked together.
void PrintTo(const QString& text, std::ostream* out);

TEST(FileConflict, RenameTakesTheNextFreeName)
{
    struct Case
    {
        const char* title;
        std::vector<const char*> taken; // files already in the folder
        const char* expected;
    };
    // A counter after a hyphen is raised only once: with Photo-8 taken too, numbering restarts
    // behind the whole title at Photo-7-1. Digits without a hyphen, as in IMG_1234, are no
    // counter.
    const Case cases[] = {
        {"IMG_1234", {"IMG_1234.jpg"}, "IMG_1234-1.jpg"},
        {"IMG_1234", {"IMG_1234.jpg", "IMG_1234-1.jpg", "IMG_1234-2.jpg"}, "IMG_1234-3.jpg"},
        {"a-", {"a-.jpg"}, "a-1.jpg"},
        {"123", {"123.jpg"}, "123-1.jpg"},
        {"Photo-7", {"Photo-7.jpg"}, "Photo-8.jpg"},
        {"Photo-7", {"Photo-7.jpg", "Photo-8.jpg"}, "Photo-7-1.jpg"},
        {"Photo-7", {"Photo-7.jpg", "Photo-8.jpg", "Photo-7-1.jpg"}, "Photo-7-2.jpg"},
        // A leading hyphen belongs to the name, not to a counter.
        {"-5", {"-5.jpg"}, "-5-1.jpg"},
        // A number too long for a counter is part of the name.
        {"x-99999999999999999999999", {}, "x-99999999999999999999999-1.jpg"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // The last row puts no file here and still expects "-1", as the unchanged title is not
        // offered.
        for (const char* name : c.taken)
            WriteFile(dir.File(QString::fromUtf8(name)), "x");
        EXPECT_EQ(ConflictRenamePath(dir.Path(), QString::fromUtf8(c.title), QStringLiteral("jpg")),
                  dir.File(QString::fromUtf8(c.expected)))
            << c.title;
    }
}

TEST(FileConflict, AlwaysHoldsForOverwriteAndRenameButNotForSkip)
{
    ConflictAnswer answer = kConflictSkip;
    EXPECT_FALSE(ConflictAnswerFromPolicy(nullptr, &answer));

    ConflictPolicy skip;
    RecordConflictAnswer(&skip, kConflictSkip, true);
    EXPECT_FALSE(ConflictAnswerFromPolicy(&skip, &answer));

    ConflictPolicy overwrite;
    RecordConflictAnswer(&overwrite, kConflictOverwrite, false);
    EXPECT_FALSE(ConflictAnswerFromPolicy(&overwrite, &answer));
    RecordConflictAnswer(&overwrite, kConflictOverwrite, true);
    // The variable still holds skip here, so the next check shows that the call wrote it.
    ASSERT_TRUE(ConflictAnswerFromPolicy(&overwrite, &answer));
    EXPECT_EQ(answer, kConflictOverwrite);
    // A later unchecked answer does not take "always" back.
    RecordConflictAnswer(&overwrite, kConflictOverwrite, false);
    EXPECT_TRUE(overwrite.alwaysOverwrite);

    ConflictPolicy rename;
    RecordConflictAnswer(&rename, kConflictRename, true);
    ASSERT_TRUE(ConflictAnswerFromPolicy(&rename, &answer));
    EXPECT_EQ(answer, kConflictRename);

    ConflictPolicy cancel;
    RecordConflictAnswer(&cancel, kConflictCancel, false);
    // Cancel sets its flag even without "always", but the policy does not return it as an answer.
    EXPECT_TRUE(cancel.cancelAll);
    EXPECT_FALSE(ConflictAnswerFromPolicy(&cancel, &answer));
}
