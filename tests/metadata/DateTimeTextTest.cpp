/*
 * Checks that date texts in the Exif and XMP forms are split into six numbers, and that parsing
 * them to a date leaves the target alone when it fails. A table drives ScanDateTimeFields;
 * ParseDateTime is then tried on one good text and two bad ones.
 */
#include "metadata/DateTimeText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(DateTimeTexts, ExifAndXmpForms)
{
    struct Case
    {
        std::string text;
        bool ok;
        int fields[6];
    };
    // In the T form the seconds count only when a zone follows: 10:20:30Z gives 30, a bare
    // 10:20:30 gives 0, and 10:20 without a zone is refused.
    const std::vector<Case> cases = {
        {"2008:05:01 10:20:30", true, {2008, 5, 1, 10, 20, 30}},
        {"2008/05/01 10:20:30", true, {2008, 5, 1, 10, 20, 30}},
        {"2008:05:01  10:20:30", true, {2008, 5, 1, 10, 20, 30}},
        {"2008-05-01T10:20:30+08:00", true, {2008, 5, 1, 10, 20, 30}},
        {"2008-05-01T10:20:30Z", true, {2008, 5, 1, 10, 20, 30}},
        {"2008-05-01T10:20:30", true, {2008, 5, 1, 10, 20, 0}},
        {"2008-05-01T10:20+08:00", true, {2008, 5, 1, 10, 20, 0}},
        {"2008-05-01T10:20", false, {}},
        {"2008:05:01", false, {}},
        {"2008:05:01 10:20:30 extra", false, {}},
        {"", false, {}},
        // A long time-zone remainder is only looked at, never copied.
        {"2008-05-01T10:20:30" + std::string(5000, 'Z'), true, {2008, 5, 1, 10, 20, 30}},
    };
    for (const Case& c : cases) {
        int f[6] = {};
        const bool ok = ScanDateTimeFields(QString::fromStdString(c.text), &f[0], &f[1], &f[2],
                                           &f[3], &f[4], &f[5]);
        EXPECT_EQ(ok, c.ok) << c.text.substr(0, 40);
        if (ok && c.ok) {
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(f[i], c.fields[i]) << c.text.substr(0, 40) << " field " << i;
        }
    }

    COleDateTime date;
    ASSERT_TRUE(ParseDateTime(U("2008:05:01 10:20:30"), date));
    EXPECT_EQ(date, COleDateTime(2008, 5, 1, 10, 20, 30));
    // Kept to prove that the two failing calls do not touch a date already set.
    const COleDateTime kept = date;
    EXPECT_FALSE(ParseDateTime(U("0000:00:00 00:00:00"), date));
    EXPECT_FALSE(ParseDateTime(U("junk"), date));
    EXPECT_EQ(date, kept);
}

} // namespace
