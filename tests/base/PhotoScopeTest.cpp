/*
 * Checks the choice between the current picture, the selected ones and all: the radio texts, the
 * radio that is checked first, the number of pictures each scope covers and where the state comes
 * from. Most tests pass plain values or fill a ScopeState by hand; the last one installs a source
 * function instead.
 */
#include "base/PhotoScope.h"

#include <gtest/gtest.h>

TEST(PhotoScope, RadioTextsCarryNameAndCounts)
{
    EXPECT_EQ(ScopeCurrentText(QStringLiteral("IMG_0001.JPG")),
              QStringLiteral("当前图片：IMG_0001.JPG (&C)"));
    EXPECT_EQ(ScopeSelectedText(12), QStringLiteral("所有选中图片：共12张 (&S)"));
    EXPECT_EQ(ScopeAllText(345), QStringLiteral("所有图片：共345张 (&A)"));
}

TEST(PhotoScope, FirstRadioFollowsTheCurrentMarkAndSelection)
{
    struct Case
    {
        bool marked;
        int selected;
        // 0 means that the caller makes no choice; then the mark and a selection of two or more
        // lead to the selected scope, and anything else to the current one.
        int checkId;
        int expected;
    };
    const Case cases[] = {
        {true, 2, 0, kIdScopeSelected},
        {true, 1, 0, kIdScopeCurrent}, // marked, but fewer than two selected
        {false, 5, 0, kIdScopeCurrent},
        {true, 5, kIdScopeAll, kIdScopeAll}, // the caller's choice wins
    };
    for (const Case& c : cases) {
        ScopeState state;
        state.pictureCount = 10;
        state.selectedCount = c.selected;
        state.currentMarked = c.marked;
        EXPECT_EQ(ChooseScopeRadio(state, c.checkId), c.expected)
            << c.marked << " " << c.selected << " " << c.checkId;
    }
}

TEST(PhotoScope, ItemCountsAndScopeCodes)
{
    ScopeState state;
    state.pictureCount = 40;
    state.selectedCount = 7;
    EXPECT_EQ(ScopeItemCount(SCOPE_ALL, state), 40);
    EXPECT_EQ(ScopeItemCount(SCOPE_SELECTED, state), 7);
    EXPECT_EQ(ScopeItemCount(SCOPE_CURRENT, state), 1);
    EXPECT_EQ(ScopeFromChecks(true, true), SCOPE_ALL);
    // The second flag counts only when the first is off.
    EXPECT_EQ(ScopeFromChecks(false, true), SCOPE_SELECTED);
    EXPECT_EQ(ScopeFromChecks(false, false), SCOPE_CURRENT);
}

TEST(PhotoScope, StateComesFromTheInstalledSource)
{
    EXPECT_EQ(QueryScopeState().pictureCount, 0);
    SetScopeStateSource([] {
        ScopeState s;
        s.pictureCount = 3;
        s.currentFileName = QStringLiteral("a.jpg");
        return s;
    });
    EXPECT_EQ(QueryScopeState().pictureCount, 3);
    EXPECT_EQ(QueryScopeState().currentFileName, QStringLiteral("a.jpg"));
    // The installed source outlasts the test, so it is removed here; otherwise later queries would
    // still report 3 pictures.
    SetScopeStateSource(nullptr);
    EXPECT_EQ(QueryScopeState().pictureCount, 0);
}
