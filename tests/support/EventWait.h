#pragma once

#include <gtest/gtest.h>

#include <QDebug>
#include <QString>

#include <functional>
#include <string>

// Waits that a GoogleTest test can fail: Qt's events are processed until a
// condition holds or the deadline passes, then the condition is checked with
// EXPECT or ASSERT, whose message gives both values and the deadline.
//
//   EXPECT_EQ_WITHIN(5000, dialog.GetShownIndex(), 12);
//   ASSERT_TRUE_WITHIN(10000, dialog.IsFilled());

namespace testing_support {

// Processes events (timers, posted and deferred deletions, sockets) until
// done() holds or ms pass; whether it held.
bool ProcessEventsUntil(const std::function<bool()>& done, int ms);

// A value as a failure message shows it: as Qt debug output where Qt has one
// (strings, lists, widgets), else as GoogleTest prints it.
template <typename T> std::string ShownValue(const T& value)
{
    if constexpr (requires(QDebug debug, const T& v) { debug << v; }) {
        QString text;
        QDebug(&text).nospace() << value;
        return text.toStdString();
    } else {
        return ::testing::PrintToString(value);
    }
}

template <typename A, typename B>
::testing::AssertionResult SameWithin(const char* msText, const char* actualText,
                                      const char* expectedText, int /*ms*/, const A& actual,
                                      const B& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actualText << " is " << ShownValue(actual) << ", not " << expectedText << " ("
           << ShownValue(expected) << "), after waiting " << msText << " ms";
}

} // namespace testing_support

// The wait before a check; the check that follows it may take a message with <<.
#define ORVANTA_AFTER_EVENTS_(ms, condition)                                                       \
    switch (0)                                                                                     \
    case 0:                                                                                        \
    default:                                                                                       \
        if (::testing_support::ProcessEventsUntil([&] { return bool(condition); }, ms); false) {   \
        } else

#define EXPECT_EQ_WITHIN(ms, actual, expected)                                                     \
    ORVANTA_AFTER_EVENTS_(ms, (actual) == (expected))                                              \
    EXPECT_PRED_FORMAT3(::testing_support::SameWithin, ms, actual, expected)
#define ASSERT_EQ_WITHIN(ms, actual, expected)                                                     \
    ORVANTA_AFTER_EVENTS_(ms, (actual) == (expected))                                              \
    ASSERT_PRED_FORMAT3(::testing_support::SameWithin, ms, actual, expected)
#define EXPECT_TRUE_WITHIN(ms, condition)                                                          \
    ORVANTA_AFTER_EVENTS_(ms, condition)                                                           \
    EXPECT_TRUE(condition) << "after waiting " #ms " ms "
#define ASSERT_TRUE_WITHIN(ms, condition)                                                          \
    ORVANTA_AFTER_EVENTS_(ms, condition)                                                           \
    ASSERT_TRUE(condition) << "after waiting " #ms " ms "
