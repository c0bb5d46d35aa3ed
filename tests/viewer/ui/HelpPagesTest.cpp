#include "viewer/ui/HelpPages.h"
#include "viewer/ViewerCommands.h"
#include "viewer/VirtualKeys.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

// A key with its modifiers, in the accelerator table's terms.
using Chord = std::pair<unsigned, unsigned>;

QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The keys a key name of the help pages and the menu hints stands for;
// empty for a name it does not know.
std::vector<unsigned> KeysOfName(const QString& name)
{
    static const std::map<QString, unsigned> kNames = {
        {QStringLiteral("enter"), vk::kReturn},  {QStringLiteral("esc"), vk::kEscape},
        {QStringLiteral("home"), vk::kHome},     {QStringLiteral("end"), vk::kEnd},
        {QStringLiteral("pageup"), vk::kPrior},  {QStringLiteral("pgup"), vk::kPrior},
        {QStringLiteral("pagedown"), vk::kNext}, {QStringLiteral("pgdn"), vk::kNext},
        {QStringLiteral("up"), vk::kUp},         {QStringLiteral("down"), vk::kDown},
        {QStringLiteral("left"), vk::kLeft},     {QStringLiteral("right"), vk::kRight},
        {QStringLiteral("tab"), vk::kTab},       {QStringLiteral("backspace"), vk::kBack},
        {QStringLiteral("back"), vk::kBack},     {QStringLiteral("space"), vk::kSpace},
        {QStringLiteral("del"), vk::kDelete},    {QStringLiteral("ins"), vk::kInsert},
        {QStringLiteral("-"), vk::kOemMinus},    {QStringLiteral("+"), vk::kOemPlus},
        {QStringLiteral(","), vk::kOemComma},
    };
    const QString lower = name.toLower();
    if (auto it = kNames.find(lower); it != kNames.end())
        return {it->second};
    if (name == QStringLiteral("数字键")) {
        std::vector<unsigned> digits;
        for (unsigned d = '0'; d <= '9'; ++d)
            digits.push_back(d);
        return digits;
    }
    if (name.size() == 1 && (name[0].isDigit() || (name[0] >= u'A' && name[0] <= u'Z')))
        return {name[0].unicode()};
    bool number = false;
    const int fn = lower.startsWith(u'f') ? lower.mid(1).toInt(&number) : 0;
    if (number && fn >= 1 && fn <= 24)
        return {vk::Fn(fn)};
    return {};
}

// The chords a key text names: "PageUp,UP,LEFT", "Ctrl+S 或 ESC",
// "Alt+1/2/3/4", "Ctrl++", "Ctrl+Shift+,". Empty when a name is unknown.
std::vector<Chord> ParseKeys(std::string_view keys)
{
    QStringList alternatives;
    for (const QString& part : Text(keys).trimmed().split(QStringLiteral(" 或 "))) {
        // A comma separates keys, except where it is the key itself.
        QString current;
        for (QChar c : part) {
            if (c == u',' && !current.isEmpty() && !current.endsWith(u'+')) {
                alternatives << current;
                current.clear();
            } else {
                current += c;
            }
        }
        alternatives << current;
    }
    static const std::pair<QString, unsigned> kModifiers[] = {
        {QStringLiteral("ctrl+"), accel::kCtrl},
        {QStringLiteral("shift+"), accel::kShift},
        {QStringLiteral("alt+"), accel::kAlt},
    };
    std::vector<Chord> chords;
    for (QString rest : alternatives) {
        rest = rest.trimmed();
        unsigned modifiers = 0;
        for (bool found = true; found;) {
            found = false;
            for (const auto& [prefix, bit] : kModifiers) {
                if (rest.size() > prefix.size() && rest.toLower().startsWith(prefix)) {
                    modifiers |= bit;
                    rest = rest.mid(prefix.size());
                    found = true;
                }
            }
        }
        for (const QString& name : rest.split(u'/')) {
            const std::vector<unsigned> keysOfName = KeysOfName(name);
            if (keysOfName.empty())
                return {};
            for (unsigned key : keysOfName)
                chords.emplace_back(key, modifiers);
        }
    }
    return chords;
}

ViewerKeyDecision Decide(const Chord& chord, const HelpKeyBinding& binding)
{
    ViewerKeyInput in;
    in.key = chord.first;
    in.ctrl = chord.second & accel::kCtrl;
    in.shift = chord.second & accel::kShift;
    in.alt = chord.second & accel::kAlt;
    ViewerKeyState state;
    state.slideshow = binding.slideshow;
    return DecideViewerKey(in, state);
}

std::span<const HelpKeyRow> ViewerRows()
{
    return FindHelpKeyPage(kHelpViewer)->rows;
}

} // namespace

TEST(HelpPages, KeyTextsParseAsTheViewerNamesThem)
{
    using C = std::vector<Chord>;
    EXPECT_EQ(ParseKeys("PageUp,UP,LEFT"), (C{{vk::kPrior, 0}, {vk::kUp, 0}, {vk::kLeft, 0}}));
    EXPECT_EQ(ParseKeys("Ctrl+S 或 ESC"), (C{{'S', accel::kCtrl}, {vk::kEscape, 0}}));
    EXPECT_EQ(ParseKeys("Ctrl++"), (C{{vk::kOemPlus, accel::kCtrl}}));
    EXPECT_EQ(ParseKeys("Ctrl+Shift+,"), (C{{vk::kOemComma, accel::kCtrl | accel::kShift}}));
    EXPECT_EQ(ParseKeys("Alt+1/2"), (C{{'1', accel::kAlt}, {'2', accel::kAlt}}));
    EXPECT_EQ(ParseKeys("Shift+数字键").size(), 10u);
    EXPECT_EQ(ParseKeys("F1 "), (C{{vk::Fn(1), 0}}));
    EXPECT_TRUE(ParseKeys("鼠标左键").empty());
}

// Every key the viewer's page lists does in the viewer what the row says.
TEST(HelpPages, ViewerPageListsOnlyKeysTheViewerBinds)
{
    for (const HelpKeyRow& row : ViewerRows()) {
        const std::string what = std::string(row.description) + " [" + std::string(row.keys) + "]";
        const HelpKeyBinding& b = row.binding;
        ASSERT_NE(b.action, ViewerKeyAction::PassOn) << what << ": the row names no binding";
        const std::vector<Chord> chords = ParseKeys(row.keys);
        ASSERT_FALSE(chords.empty()) << what << ": unknown key name";
        for (const Chord& chord : chords) {
            const ViewerKeyDecision d = Decide(chord, b);
            const std::string key = what + " key " + std::to_string(chord.first) + " modifiers " +
                                    std::to_string(chord.second);
            // Fields the action does not use compare equal on both sides.
            EXPECT_EQ(d.action, b.action) << key;
            EXPECT_EQ(d.command, b.command) << key;
            const bool direction = b.action == ViewerKeyAction::StepPictures ||
                                   b.action == ViewerKeyAction::PagePictures;
            EXPECT_EQ(direction && d.backward, b.backward) << key;
            EXPECT_EQ(b.action == ViewerKeyAction::Rotate ? d.value : 0, b.value) << key;
            EXPECT_EQ(d.backupFirst, b.backupFirst) << key;
        }
    }
}

// The other way round: a command the page lists is one of the viewer's, and
// every accelerator of it is told, by the page or by the command's menu hint.
TEST(HelpPages, EveryKeyOfAListedCommandIsTold)
{
    std::map<int, std::set<Chord>> told;
    for (const HelpKeyRow& row : ViewerRows()) {
        if (row.binding.action != ViewerKeyAction::Command)
            continue;
        const ViewerCommand* command = FindViewerCommand(row.binding.command);
        ASSERT_NE(command, nullptr) << row.description;
        for (const Chord& chord : ParseKeys(row.keys))
            told[command->id].insert(chord);
        for (const Chord& chord : ParseKeys(command->hint ? command->hint : ""))
            told[command->id].insert(chord);
    }
    int checked = 0;
    for (const ViewerAccelerator& a : ViewerAccelerators()) {
        const auto it = told.find(a.id);
        if (it == told.end())
            continue;
        ++checked;
        EXPECT_TRUE(it->second.count({a.key, a.modifiers}))
            << "command " << a.id << " key " << a.key << " modifiers " << a.modifiers
            << " is on neither the help page nor the menu";
    }
    EXPECT_GT(checked, 0);
}

// The key a menu item shows beside its label runs that command; the
// rotations by their direction: clockwise by 90 degrees is Shift+Right.
TEST(HelpPages, MenuHintsAndRotationRowsSayWhatTheKeysDo)
{
    using namespace viewer_cmd;
    auto commandOf = [](const Chord& chord, bool slideshow) {
        HelpKeyBinding binding;
        binding.slideshow = slideshow;
        const ViewerKeyDecision d = Decide(chord, binding);
        if (d.action == ViewerKeyAction::Rotate)
            return d.value == 90    ? int(ID_ROTATE90)
                   : d.value == 180 ? int(ID_ROTATE180)
                                    : int(ID_ROTATE270);
        if (d.action == ViewerKeyAction::ExternalEditor && d.value >= 1 && d.value <= 4) {
            const int editors[] = {ID_EDITOR1, ID_EDITOR2, ID_EDITOR3, ID_EDITOR4};
            return editors[d.value - 1];
        }
        return d.action == ViewerKeyAction::Command ? d.command : 0;
    };
    for (const ViewerCommand& command : ViewerCommands()) {
        if (!command.hint || !*command.hint)
            continue;
        const std::vector<Chord> chords = ParseKeys(command.hint);
        ASSERT_FALSE(chords.empty()) << command.label << ": unknown key name " << command.hint;
        for (const Chord& chord : chords)
            EXPECT_EQ(commandOf(chord, command.id == ID_SLIDE_STOP), command.id)
                << command.label << " [" << command.hint << "]";
    }
    const std::pair<const char*, int> turns[] = {
        {"顺时针90°", ID_ROTATE90}, {"逆时针90°", ID_ROTATE270}, {"垂直180°", ID_ROTATE180}};
    for (const auto& [description, command] : turns) {
        const auto row =
            std::find_if(ViewerRows().begin(), ViewerRows().end(),
                         [&](const HelpKeyRow& r) { return r.description == description; });
        ASSERT_NE(row, ViewerRows().end()) << description;
        for (const Chord& chord : ParseKeys(row->keys))
            EXPECT_EQ(commandOf(chord, false), command) << description << " [" << row->keys << "]";
    }
}
