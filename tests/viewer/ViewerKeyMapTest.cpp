#include "viewer/ViewerKeyMap.h"
#include "viewer/ViewerCommands.h"
#include "viewer/VirtualKeys.h"

#include <gtest/gtest.h>

#include <set>

using namespace viewer_cmd;
using Action = ViewerKeyAction;

namespace {

enum Mods : unsigned
{
    N = 0,
    C = 1,
    S = 2,
    A = 4
};

ViewerKeyDecision Decide(int qtKey, unsigned mods, ViewerKeyState state = {},
                         Qt::KeyboardModifiers extra = Qt::NoModifier)
{
    Qt::KeyboardModifiers qt = extra;
    if (mods & C)
        qt |= Qt::ControlModifier;
    if (mods & S)
        qt |= Qt::ShiftModifier;
    if (mods & A)
        qt |= Qt::AltModifier;
    ViewerKeyInput in;
    in.key = VirtualKeyFromQt(qtKey, qt);
    in.ctrl = mods & C;
    in.shift = mods & S;
    in.alt = mods & A;
    return DecideViewerKey(in, state);
}

struct CommandCase
{
    int qtKey;
    unsigned mods;
    int command;
};

} // namespace

TEST(ViewerKeyMap, KeysThatRunCommands)
{
    const CommandCase cases[] = {
        {Qt::Key_PageDown, N, ID_NEXT},
        {Qt::Key_PageUp, N, ID_PREV},
        {Qt::Key_PageUp, S, ID_PREV_FOLDER},
        {Qt::Key_Home, N, ID_FIRST},
        {Qt::Key_End, N, ID_LAST},
        {Qt::Key_Space, N, ID_MARK},
        {Qt::Key_Escape, N, ID_EXIT_VIEW},
        {Qt::Key_Return, N, ID_SHOW_MAIN},
        {Qt::Key_Return, C, ID_SHOW_BACKUP},
        {Qt::Key_Tab, N, ID_ZOOM_ACTUAL},
        {Qt::Key_Tab, C, ID_SWITCH_FONTS},
        {Qt::Key_Backspace, N, ID_ZOOM_BEST_FIT},
        {Qt::Key_Equal, N, ID_ZOOM_IN},
        {Qt::Key_Plus, S, ID_ZOOM_IN},
        {Qt::Key_Minus, N, ID_ZOOM_OUT},
        {Qt::Key_A, C, ID_MARK_ALL},
        {Qt::Key_A, C | S, ID_UNMARK_ALL},
        {Qt::Key_A, C | S | A, ID_INVERT_MARKS},
        {Qt::Key_I, C, ID_TOGGLE_INFO},
        {Qt::Key_I, S, ID_PIXEL_COLOUR},
        {Qt::Key_I, A, ID_HISTOGRAM},
        {Qt::Key_I, C | A, ID_HISTOGRAM_RGB},
        {Qt::Key_R, S, ID_AUTO_ROTATE},
        {Qt::Key_Comma, C, ID_RANGE_START},
        {Qt::Key_Less, C | S, ID_RANGE_END},
        {Qt::Key_F5, N, ID_REFRESH},
        {Qt::Key_F12, N, ID_EXIF_INFO},
        {Qt::Key_F1, N, ID_HELP},
        {Qt::Key_Delete, C, ID_DELETE_COMPANIONS},
        {Qt::Key_Left, A, ID_HISTORY_PREV},
        {Qt::Key_PageDown, A, ID_NEXT_MARKED},
        {Qt::Key_Delete, S, ID_DELETE},
        // Keys the desktop may take for itself, still commands here.
        {Qt::Key_Space, A, ID_MINIMIZE},
        {Qt::Key_L, C | A, 32897},
    };
    for (const CommandCase& c : cases) {
        const ViewerKeyDecision d = Decide(c.qtKey, c.mods);
        EXPECT_EQ(d.action, Action::Command) << std::hex << c.qtKey << " " << c.mods;
        EXPECT_EQ(d.command, c.command) << std::hex << c.qtKey << " " << c.mods;
    }
}

TEST(ViewerKeyMap, ArrowsStepRotateOrScroll)
{
    ViewerKeyState fits;
    EXPECT_EQ(Decide(Qt::Key_Right, N, fits).command, ID_NEXT);
    const ViewerKeyDecision left = Decide(Qt::Key_Left, N, fits);
    EXPECT_EQ(left.command, ID_PREV);
    EXPECT_TRUE(left.stepsBack);
    EXPECT_EQ(Decide(Qt::Key_Left, S, fits).value, 270);
    EXPECT_EQ(Decide(Qt::Key_Up, S, fits).value, 180);
    EXPECT_EQ(Decide(Qt::Key_Right, S, fits).value, 90);
    EXPECT_EQ(Decide(Qt::Key_Down, S, fits).command, ID_SAVE_UPRIGHT);
    const ViewerKeyDecision page = Decide(Qt::Key_Up, C, fits);
    EXPECT_EQ(page.action, Action::PagePictures);
    EXPECT_TRUE(page.backward);

    ViewerKeyState scrolled;
    scrolled.fits = false;
    const ViewerKeyDecision line = Decide(Qt::Key_Left, N, scrolled);
    EXPECT_EQ(line.action, Action::Scroll);
    EXPECT_EQ(line.orientation, Qt::Horizontal);
    EXPECT_EQ(line.scroll, ScrollCode::LineUp);
    const ViewerKeyDecision down = Decide(Qt::Key_Down, C, scrolled);
    EXPECT_EQ(down.orientation, Qt::Vertical);
    EXPECT_EQ(down.scroll, ScrollCode::PageDown);

    ViewerKeyState crop;
    crop.cropRect = true;
    const ViewerKeyDecision move = Decide(Qt::Key_Right, C, crop);
    EXPECT_EQ(move.action, Action::MoveCrop);
    EXPECT_EQ(move.dx, 10);
    EXPECT_EQ(Decide(Qt::Key_Up, N, crop).dy, -1);
}

TEST(ViewerKeyMap, DigitsAndLetters)
{
    const ViewerKeyDecision ten = Decide(Qt::Key_0, C);
    EXPECT_EQ(ten.action, Action::StepPictures);
    EXPECT_EQ(ten.value, 10);
    EXPECT_FALSE(ten.backward);
    // Shift+3 as a real keyboard reports it: the character '#'.
    const ViewerKeyDecision back = Decide(Qt::Key_NumberSign, S);
    EXPECT_EQ(back.action, Action::StepPictures);
    EXPECT_EQ(back.value, 3);
    EXPECT_TRUE(back.backward);
    EXPECT_EQ(Decide(Qt::Key_4, C, {}, Qt::KeypadModifier).value, 4);

    const ViewerKeyDecision letter = Decide(Qt::Key_B, N);
    EXPECT_EQ(letter.action, Action::JumpInitial);
    EXPECT_EQ(letter.value, 'B');
    EXPECT_EQ(Decide(Qt::Key_7, N).value, '7');
    // A keypad digit alone is no character: an undefined key.
    EXPECT_EQ(Decide(Qt::Key_7, N, {}, Qt::KeypadModifier).action, Action::Undefined);

    // Alt with a digit runs an external editor, Ctrl backing the picture up first.
    const ViewerKeyDecision editor = Decide(Qt::Key_2, C | A);
    EXPECT_EQ(editor.action, Action::ExternalEditor);
    EXPECT_EQ(editor.value, 2);
    EXPECT_TRUE(editor.backupFirst);
    EXPECT_EQ(Decide(Qt::Key_7, A).value, 7);
    EXPECT_EQ(Decide(Qt::Key_Up, A).action, Action::ParentFolder);
    EXPECT_EQ(Decide(Qt::Key_F4, A).action, Action::CloseProgram);
}

TEST(ViewerKeyMap, UndefinedModifierAndSwallowedKeys)
{
    EXPECT_EQ(Decide(Qt::Key_F6, N).action, Action::Undefined);
    EXPECT_EQ(Decide(Qt::Key_B, S).action, Action::Undefined);
    EXPECT_EQ(Decide(Qt::Key_Control, C).action, Action::PassOn);
    EXPECT_EQ(Decide(Qt::Key_Shift, S).action, Action::PassOn);
    EXPECT_EQ(Decide(Qt::Key_Menu, N).action, Action::ContextMenu);
    ViewerKeyState closing;
    closing.closing = true;
    EXPECT_EQ(Decide(Qt::Key_PageDown, N, closing).action, Action::PassOn);
}

TEST(ViewerKeyMap, SlideshowLetsFewKeysThrough)
{
    ViewerKeyState show;
    show.slideshow = true;
    EXPECT_EQ(Decide(Qt::Key_Return, N, show).command, ID_SHOW_MAIN);
    EXPECT_EQ(Decide(Qt::Key_Menu, N, show).action, Action::ContextMenu);
    for (int key : {Qt::Key_S, Qt::Key_Escape, Qt::Key_Pause}) {
        EXPECT_EQ(Decide(key, N, show).command, ID_SLIDE_STOP);
        EXPECT_EQ(Decide(key, C, show).command, ID_SLIDE_STOP);
    }
    EXPECT_EQ(Decide(Qt::Key_Control, C, show).action, Action::Consume);
    for (int key : {Qt::Key_A, Qt::Key_PageDown, Qt::Key_F5})
        EXPECT_EQ(Decide(key, N, show).action, Action::RefuseSlideshow);
    // Alt keys are not filtered: Alt+F4 still ends the program.
    EXPECT_EQ(Decide(Qt::Key_F4, A, show).action, Action::CloseProgram);
}

TEST(ViewerKeyMap, EveryAcceleratorRunsAKnownCommandOnce)
{
    std::set<std::pair<unsigned, unsigned>> keys;
    for (const ViewerAccelerator& row : ViewerAccelerators()) {
        EXPECT_NE(FindViewerCommand(row.id), nullptr) << row.id;
        EXPECT_TRUE(keys.insert({row.key, row.modifiers}).second)
            << row.key << " " << row.modifiers;
    }
    int filters = 0;
    for (const ViewerCommand& command : ViewerCommands())
        filters += FilterOfCommand(command.id) != 0;
    EXPECT_EQ(filters, 19);
}
