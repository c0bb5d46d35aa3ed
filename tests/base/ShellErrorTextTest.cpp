/*
 * Checks the messages for shell error codes, alone and behind the link heading.
 */
#include "base/ShellErrorText.h"

#include <gtest/gtest.h>

TEST(ShellErrorText, KnownCodesAndTheRest)
{
    EXPECT_EQ(CannotOpenLinkText(2),
              QStringLiteral("Can't open link:\n\nThe specified file was not found."));
    EXPECT_EQ(ShellErrorText(31),
              QStringLiteral("There is no application associated\nwith the given filename "
                             "extension."));
    EXPECT_EQ(ShellErrorText(26), QStringLiteral("A sharing violation occurred. "));
    // Codes without a text of their own, negative ones included, are quoted as a number in a
    // general message.
    EXPECT_EQ(ShellErrorText(1), QStringLiteral("Unknown Error (1) occurred."));
    EXPECT_EQ(ShellErrorText(-7), QStringLiteral("Unknown Error (-7) occurred."));
}
