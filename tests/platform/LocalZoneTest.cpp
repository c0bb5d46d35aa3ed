#include "platform/LocalZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// 2020-01-01 00:00:00 as a local time.
std::time_t NewYear2020()
{
    std::tm t{};
    t.tm_year = 120;
    t.tm_mday = 1;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// The process's TZ as it was, put back at the end of a test.
class LocalZone : public testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* tz = std::getenv("TZ"))
            m_saved = tz;
    }
    void TearDown() override
    {
        if (m_saved)
            ::setenv("TZ", m_saved->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> m_saved;
};

} // namespace

TEST_F(LocalZone, WithoutTzTheTimesAreTheSystemZonesStill)
{
    ::unsetenv("TZ");
    ::tzset();
    const std::time_t system = NewYear2020();
    platform::ReadLocalZoneOnce();
    EXPECT_EQ(NewYear2020(), system);
}

TEST_F(LocalZone, AZoneTheUserSetIsKept)
{
    ::setenv("TZ", "CST-8", 1);
    platform::ReadLocalZoneOnce();
    EXPECT_STREQ(std::getenv("TZ"), "CST-8");
    // Eight hours ahead of UTC: 2019-12-31 16:00 UTC.
    EXPECT_EQ(NewYear2020(), std::time_t(1577808000));
}
