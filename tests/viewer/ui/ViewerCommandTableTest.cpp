#include "viewer/ui/ViewerCommandTable.h"

#include "platform/Profile.h"
#include "support/FakeViewerHost.h"
#include "support/KeyNames.h"
#include "viewer/ViewerKeyMap.h"
#include "viewer/VirtualKeys.h"
#include "viewer/ui/PhotoView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDirIterator>
#include <QMenu>

#include <map>
#include <set>
#include <utility>

using namespace viewer_cmd;
using testing_support::ModifiersOf;
using testing_support::ParseKeys;
using testing_support::QtKeyOf;
using testing_support::ViewerFixture;
using testing_support::ViewerFolder;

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
        for (const ViewerKeyChord& key : row.keys) {
            if (key.key == 0)
                continue;
            EXPECT_TRUE(keys.insert({key.key, key.modifiers}).second)
                << row.label << " " << key.key << " " << key.modifiers;
        }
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

// Every command of the sub-menus that "禁止编辑图片" disables changes files,
// but for the two that only read: so each of the others runs the
// modification guard, from its keys as from the menu.
TEST(ViewerCommandTable, CommandsOfTheEditingMenusHaveTheModificationGuard)
{
    const std::set<std::string> editing = {"重命名", "文件", "编辑", "旋转", "设为桌面", "滤镜"};
    const std::set<int> readOnly = {ID_COPY, ID_NEXT_UNFORMATTED};
    int checked = 0;
    for (const ViewerCommandRow& row : ViewerCommandTable()) {
        if (!row.menu || !editing.count(row.menu) || readOnly.count(row.id))
            continue;
        ++checked;
        EXPECT_TRUE(row.guards & viewer_guard::kModify) << row.label;
    }
    EXPECT_GT(checked, 40);
}

namespace {

// The bytes of every file under the folder, by relative path.
std::map<QString, QByteArray> FolderBytes(const QString& folder)
{
    std::map<QString, QByteArray> bytes;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        bytes[QDir(folder).relativeFilePath(path)] = testing_support::FileHash(path);
    }
    return bytes;
}

} // namespace

// With "禁止编辑图片" set, every command that changes a file is refused with
// its message and nothing on disk changes: through the keys (the accelerator
// table's and the key map's: Shift+arrows, Alt+digits) and through the menu.
TEST(ViewerCommandTable, ForbiddenEditsLeaveEveryFileAsItWas)
{
    // A picture to turn upright, with a companion file; another picture
    // marked with it, so that batch commands would take both.
    ViewerFixture f(ViewerFolder()
                        .Pictures({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")},
                                  {QStringLiteral("orientation6.jpg")})
                        .Others({QStringLiteral("a.xmp")}));
    ASSERT_NE(f.view, nullptr);
    ASSERT_EQ(AsContext(f.view).GetFullPath(), f.Path("a.jpg"));
    for (int n = 1; n <= 4; ++n)
        CProfile::WriteString(QStringLiteral("file%1").arg(n), QStringLiteral("/bin/true"));
    f.Mark({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    CProfile::WriteInt(QStringLiteral("CanDel"), 0);
    const std::map<QString, QByteArray> before = FolderBytes(f.folder);
    const QString refusal = QStringLiteral("对不起，您不能修改图片");
    auto refused = [&](const std::string& what, const std::function<void()>& ask) {
        AsContext(f.view).ShowTransientMessage(QStringLiteral("-"), 5000, Qt::red);
        ask();
        EXPECT_EQ(f.Message().toStdString(), refusal.toStdString()) << what;
        EXPECT_EQ(FolderBytes(f.folder), before) << what;
        EXPECT_EQ(AsContext(f.view).GetFullPath().toStdString(), f.Path("a.jpg").toStdString())
            << what;
    };

    std::unique_ptr<QMenu> menu(f.view->BuildContextMenu());
    int commands = 0;
    for (const ViewerCommandRow& row : ViewerCommandTable()) {
        if (!(row.guards & viewer_guard::kModify))
            continue;
        ++commands;
        for (QAction* action : menu->findChildren<QAction*>()) {
            if (action->data().toInt() != row.id)
                continue;
            EXPECT_FALSE(action->isEnabled()) << row.label << " in the menu";
        }
        refused(std::string(row.label) + " by the menu",
                [&] { AsContext(f.view).OnCommand(row.id); });
        for (const ViewerKeyChord& key : row.keys) {
            if (key.key != 0)
                refused(std::string(row.label) + " by its key",
                        [&] { f.Key(QtKeyOf(key.key), ModifiersOf(key.modifiers)); });
        }
    }
    EXPECT_GT(commands, 40);
    const std::pair<int, Qt::KeyboardModifiers> keyMap[] = {
        {Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_Left, Qt::ShiftModifier},
        {Qt::Key_Up, Qt::ShiftModifier},   {Qt::Key_Right, Qt::ShiftModifier},
        {Qt::Key_1, Qt::AltModifier},      {Qt::Key_2, Qt::ControlModifier | Qt::AltModifier},
        {Qt::Key_7, Qt::AltModifier},
    };
    for (const auto& [key, modifiers] : keyMap)
        refused("key " + std::to_string(key), [&] { f.Key(key, modifiers); });
}
