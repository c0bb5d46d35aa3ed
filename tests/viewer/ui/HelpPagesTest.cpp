/*
 * Holds the viewer's help page and its key bindings against each other, in both directions. The
 * key text of a row is parsed into chords, each chord is put through the viewer's own key
 * decision, and the outcome is compared with the binding the row carries. The reverse check
 * gathers the chords told for each listed command and looks for the command table's accelerators
 * among them. As everything rests on the key text being read correctly, the parser is checked
 * first; the last tests pin the turn rows and the place of the Insert row.
 */
#include "viewer/ui/HelpPages.h"

#include "support/KeyNames.h"
#include "viewer/ViewerCommands.h"
#include "viewer/VirtualKeys.h"
#include "viewer/ui/ViewerCommandTable.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

using testing_support::ParseKeys;

namespace {

// Asks DecideViewerKey itself, with the real command lookup, so a row is compared with what the
// viewer does and not with a second table. The slideshow state comes from the row, since a key can
// be decided differently while a show runs.
ViewerKeyDecision Decide(const ViewerKeyChord& chord, const HelpKeyBinding& binding)
{
    ViewerKeyInput in;
    in.key = chord.key;
    in.ctrl = chord.modifiers & accel::kCtrl;
    in.shift = chord.modifiers & accel::kShift;
    in.alt = chord.modifiers & accel::kAlt;
    ViewerKeyState state;
    state.slideshow = binding.slideshow;
    return DecideViewerKey(in, state, &FindViewerCommandByKey);
}

// Begins with a blank so that it can be appended to a row's text or a command id. The key is
// printed as a number: 'S' reads as 83.
std::string Describe(const ViewerKeyChord& chord)
{
    return " key " + std::to_string(chord.key) + " modifiers " + std::to_string(chord.modifiers);
}

// Looks the page up anew on each call. The tests compare iterators from separate calls, which
// holds only while every call views the same rows.
std::span<const HelpKeyRow> ViewerRows()
{
    return FindHelpKeyPage(kHelpViewer)->rows;
}

} // namespace

TEST(HelpPages, KeyTextsParseAsTheViewerNamesThem)
{
    using C = std::vector<ViewerKeyChord>;
    constexpr unsigned N = accel::kNone;
    EXPECT_EQ(ParseKeys("PageUp,UP,LEFT"), (C{{vk::kPrior, N}, {vk::kUp, N}, {vk::kLeft, N}}));
    // 或 separates keys as a comma does, and a modifier stays with its own key: Escape comes out
    // without Ctrl.
    EXPECT_EQ(ParseKeys("Ctrl+S 或 ESC"), (C{{'S', accel::kCtrl}, {vk::kEscape, N}}));
    // After a joining plus, a plus or a comma is the key itself and no longer a separator.
    EXPECT_EQ(ParseKeys("Ctrl++"), (C{{vk::kOemPlus, accel::kCtrl}}));
    EXPECT_EQ(ParseKeys("Ctrl+Shift+,"), (C{{vk::kOemComma, accel::kCtrl | accel::kShift}}));
    // A slash carries the modifier on, so both digits get Alt.
    EXPECT_EQ(ParseKeys("Alt+1/2"), (C{{'1', accel::kAlt}, {'2', accel::kAlt}}));
    EXPECT_EQ(ParseKeys("Shift+数字键").size(), 10u);
    EXPECT_EQ(ParseKeys("F1 "), (C{{vk::Fn(1), N}}));
    // Mouse texts give no chord at all, which the next test would report as an unknown key name.
    EXPECT_TRUE(ParseKeys("鼠标左键").empty());
}

// Every key the viewer's page lists does in the viewer what the row says.
TEST(HelpPages, ViewerPageListsOnlyKeysTheViewerBinds)
{
    for (const HelpKeyRow& row : ViewerRows()) {
        const QString keys = HelpRowKeys(row);
        const std::string what = std::string(row.description) + " [" + keys.toStdString() + "]";
        const HelpKeyBinding& b = row.binding;
        // A PassOn binding would compare equal to a decision of PassOn, so a key without effect
        // could pass the checks below.
        ASSERT_NE(b.action, ViewerKeyAction::PassOn) << what << ": the row names no binding";
        const std::vector<ViewerKeyChord> chords = ParseKeys(keys);
        // An empty list would skip the loop and let the row pass unchecked.
        ASSERT_FALSE(chords.empty()) << what << ": unknown key name";
        for (const ViewerKeyChord& chord : chords) {
            const ViewerKeyDecision d = Decide(chord, b);
            const std::string key = what + Describe(chord);
            // Fields the action does not use compare equal on both sides.
            EXPECT_EQ(d.action, b.action) << key;
            EXPECT_EQ(d.command, b.command) << key;
            // Only stepping and paging have a direction. For any other action the left side is
            // false whatever the decision holds, so the row's flag must be false too.
            const bool direction = b.action == ViewerKeyAction::StepPictures ||
                                   b.action == ViewerKeyAction::PagePictures;
            EXPECT_EQ(direction && d.backward, b.backward) << key;
            EXPECT_EQ(d.backupFirst, b.backupFirst) << key;
        }
    }
}

// The other way round: a command the page lists is one of the viewer's, and
// every accelerator of it is told, by the page or by the command's menu hint.
TEST(HelpPages, EveryKeyOfAListedCommandIsTold)
{
    // Keyed by command id, so several rows of one command and its menu hint add up to one list.
    std::map<int, std::vector<ViewerKeyChord>> told;
    for (const HelpKeyRow& row : ViewerRows()) {
        if (row.binding.action != ViewerKeyAction::Command)
            continue;
        const ViewerCommandRow* command = FindViewerCommand(row.binding.command);
        ASSERT_NE(command, nullptr) << row.description;
        for (const ViewerKeyChord& chord : ParseKeys(HelpRowKeys(row)))
            told[command->id].push_back(chord);
        for (const ViewerKeyChord& chord : ParseKeys(QString::fromUtf8(command->hint)))
            told[command->id].push_back(chord);
    }
    // Counts the accelerators really compared; at zero the loops would have passed without testing
    // anything.
    int checked = 0;
    for (const ViewerCommandRow& command : ViewerCommandTable()) {
        const auto it = told.find(command.id);
        // The page may leave a command out; only those it lists must have their keys told.
        if (it == told.end())
            continue;
        for (const ViewerKeyChord& key : command.keys) {
            // Key 0 marks an unused slot in the row's keys.
            if (key.key == 0)
                continue;
            ++checked;
            EXPECT_NE(std::find(it->second.begin(), it->second.end(), key), it->second.end())
                << "command " << command.id << Describe(key)
                << " is on neither the help page nor the menu";
        }
    }
    EXPECT_GT(checked, 0);
}

// The turn rows say which way the keys turn: clockwise by 90 degrees is
// Shift+Right (the menu's hints are the command table's test).
TEST(HelpPages, RotationRowsSayWhatTheKeysDo)
{
    using namespace viewer_cmd;
    // A counterclockwise quarter turn is the command for 270 degrees, as 360 - 90 = 270.
    const std::pair<const char*, int> turns[] = {
        {"顺时针90°", ID_ROTATE90}, {"逆时针90°", ID_ROTATE270}, {"垂直180°", ID_ROTATE180}};
    for (const auto& [description, command] : turns) {
        const auto row =
            std::find_if(ViewerRows().begin(), ViewerRows().end(),
                         [&](const HelpKeyRow& r) { return r.description == description; });
        ASSERT_NE(row, ViewerRows().end()) << description;
        EXPECT_EQ(row->binding.command, command) << description;
        for (const ViewerKeyChord& chord : ParseKeys(HelpRowKeys(*row)))
            EXPECT_EQ(Decide(chord, row->binding).command, command) << description;
    }
}

// The file commands' section tells Insert beside Ctrl+W, its key text taken
// from the command table as for the other commands.
TEST(HelpPages, TheFileSectionTellsInsertBesideReplace)
{
    using namespace viewer_cmd;
    // The action is compared as well, because the command field means something only in a Command
    // row.
    const auto find = [](int command) {
        return std::find_if(ViewerRows().begin(), ViewerRows().end(), [&](const HelpKeyRow& r) {
            return r.binding.action == ViewerKeyAction::Command && r.binding.command == command;
        });
    };
    const auto replace = find(ID_REPLACE);
    const auto insert = find(ID_INSERT);
    // Both rows must exist before their places are compared: replace + 1 needs a real row to start
    // from.
    ASSERT_NE(replace, ViewerRows().end());
    ASSERT_NE(insert, ViewerRows().end()) << "no row for Insert";
    EXPECT_EQ(insert, replace + 1);
    EXPECT_EQ(std::string(insert->description), "选择图片插入");
    EXPECT_EQ(HelpRowKeys(*insert), QStringLiteral("Ins"));
}
