/*
 * Checks the order that CompareStrings gives, by its sign for pairs of Latin and Chinese strings
 * and by the full order of a mixed list sorted with it. The second test sorts in four threads at
 * once, so that state shared between calls could show as a wrong order in one of the lists.
 */
#include "platform/Collator.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <thread>
#include <vector>

using platform::CompareStrings;

TEST(Collator, OrdersLatinWithoutCaseAndChineseByPinyin)
{
    EXPECT_LT(CompareStrings(u"a", u"B"), 0);
    EXPECT_GT(CompareStrings(u"b", u"A"), 0);
    EXPECT_EQ(CompareStrings(u"abc", u"abc"), 0);
    // By code point 中 (U+4E2D) comes before 安 (U+5B89); by pinyin an < zhong.
    EXPECT_LT(CompareStrings(u"安", u"中"), 0);
    EXPECT_LT(CompareStrings(u"北京", u"重庆"), 0);
}

TEST(Collator, GivesTheSameAnswerOnManyThreads)
{
    const QStringList words = {QStringLiteral("中"), QStringLiteral("安"), QStringLiteral("b"),
                               QStringLiteral("A"), QStringLiteral("北")};
    std::vector<std::thread> threads;
    // Each thread sorts a copy of its own. The vector has its full size before the first thread
    // starts, so the references the threads capture stay valid.
    std::vector<QStringList> results(4, words);
    for (auto& list : results) {
        threads.emplace_back([&list] {
            for (int round = 0; round < 200; ++round)
                std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
                    return CompareStrings(a, b) < 0;
                });
        });
    }
    for (auto& t : threads)
        t.join();
    // The Chinese locale puts Chinese before Latin letters.
    const QStringList expected = {QStringLiteral("安"), QStringLiteral("北"), QStringLiteral("中"),
                                  QStringLiteral("A"), QStringLiteral("b")};
    for (const auto& list : results)
        EXPECT_EQ(list, expected);
}
