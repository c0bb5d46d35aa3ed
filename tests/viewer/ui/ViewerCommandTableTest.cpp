#include "viewer/ui/ViewerCommandTable.h"

#include "support/KeyNames.h"
#include "viewer/ViewerKeyMap.h"
#include "viewer/VirtualKeys.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using namespace viewer_cmd;
using testing_support::ParseKeys;

namespace {

constexpr unsigned N = accel::kNone;
constexpr unsigned C = accel::kCtrl;
constexpr unsigned S = accel::kShift;
constexpr unsigned A = accel::kAlt;

// The command a key runs in the viewer, through the key map and the
// table; 0 when it runs none.
int CommandOfKey(ViewerKeyChord chord, bool slideshow = false)
{
    ViewerKeyInput in;
    in.key = chord.key;
    in.ctrl = chord.modifiers & C;
    in.shift = chord.modifiers & S;
    in.alt = chord.modifiers & A;
    ViewerKeyState state;
    state.slideshow = slideshow;
    const ViewerKeyDecision d = DecideViewerKey(in, state, &FindViewerCommandByKey);
    if (d.action == ViewerKeyAction::Command)
        return d.command;
    // Alt and a digit: the external editor of that number.
    if (d.action == ViewerKeyAction::ExternalEditor && !d.backupFirst) {
        const int editors[] = {ID_EDITOR1, ID_EDITOR2, ID_EDITOR3, ID_EDITOR4};
        return d.value >= 1 && d.value <= 4 ? editors[d.value - 1] : 0;
    }
    return 0;
}

std::string Describe(const ViewerCommandRow& row, const QString& keys)
{
    return std::string(row.label) + " [" + keys.toStdString() + "]";
}

} // namespace

TEST(ViewerCommandTable, EveryCommandAndKeyOnce)
{
    std::set<int> ids;
    std::set<std::pair<unsigned, unsigned>> keys;
    for (const ViewerCommandRow& row : ViewerCommandTable()) {
        EXPECT_TRUE(ids.insert(row.id).second) << row.id;
        for (const ViewerKeyChord& key : row.keys)
            if (key.key != 0)
                EXPECT_TRUE(keys.insert({key.key, key.modifiers}).second)
                    << row.label << " " << key.key << " " << key.modifiers;
        if (row.menu && *row.menu) {
            const auto names = ViewerMenuNames();
            EXPECT_NE(std::find_if(names.begin(), names.end(),
                                   [&](const char* name) { return qstrcmp(name, row.menu) == 0; }),
                      names.end())
                << row.label;
        }
    }
    EXPECT_EQ(FindViewerCommand(4242), nullptr);
    EXPECT_EQ(FindViewerCommandByKey({}), 0);
}

TEST(ViewerCommandTable, KeysThatRunCommands)
{
    const std::pair<ViewerKeyChord, int> cases[] = {
        {{vk::kHome, N}, ID_FIRST},
        {{vk::kEnd, N}, ID_LAST},
        {{vk::kEscape, N}, ID_EXIT_VIEW},
        {{vk::kReturn, N}, ID_SHOW_MAIN},
        {{vk::kReturn, C}, ID_SHOW_BACKUP},
        {{vk::kTab, N}, ID_ZOOM_ACTUAL},
        {{vk::kTab, C}, ID_SWITCH_FONTS},
        {{vk::kBack, N}, ID_ZOOM_BEST_FIT},
        {{'A', C}, ID_MARK_ALL},
        {{'A', C | S}, ID_UNMARK_ALL},
        {{'A', C | S | A}, ID_INVERT_MARKS},
        {{'I', C}, ID_TOGGLE_INFO},
        {{'I', A}, ID_HISTOGRAM},
        {{'I', C | A}, ID_HISTOGRAM_RGB},
        {{vk::kOemComma, C}, ID_RANGE_START},
        {{vk::kOemComma, C | S}, ID_RANGE_END},
        {{vk::Fn(5), N}, ID_REFRESH},
        {{vk::Fn(12), N}, ID_EXIF_INFO},
        {{vk::kDelete, N}, ID_DELETE},
        {{vk::kDelete, S}, ID_DELETE},
        {{vk::kDelete, C}, ID_DELETE_COMPANIONS},
        {{vk::kDelete, A}, ID_DELETE_COMPANIONS},
        {{vk::kLeft, A}, ID_HISTORY_PREV},
        {{vk::kNext, A}, ID_NEXT_MARKED},
        // Keys the desktop may take for itself, still commands here.
        {{vk::kSpace, A}, ID_MINIMIZE},
        {{'L', C | A}, ID_LESS_BRIGHTNESS},
    };
    for (const auto& [chord, command] : cases)
        EXPECT_EQ(CommandOfKey(chord), command) << chord.key << " " << chord.modifiers;
}

// The key a menu item shows beside its label, and the keys the help page
// writes for it, run that command: Shift+Right turns by 90 degrees.
TEST(ViewerCommandTable, MenuHintsAndHelpKeysRunTheirCommand)
{
    for (const ViewerCommandRow& row : ViewerCommandTable()) {
        for (const QString& keys : {QString::fromUtf8(row.hint), ViewerHelpKeys(row)}) {
            if (keys.isEmpty())
                continue;
            const std::vector<ViewerKeyChord> chords = ParseKeys(keys);
            ASSERT_FALSE(chords.empty()) << Describe(row, keys) << ": unknown key name";
            // Ctrl+S stops a slideshow only while one runs.
            const bool slideshow = row.id == ID_SLIDE_STOP;
            for (const ViewerKeyChord& chord : chords)
                EXPECT_EQ(CommandOfKey(chord, slideshow), row.id) << Describe(row, keys);
        }
    }
}
