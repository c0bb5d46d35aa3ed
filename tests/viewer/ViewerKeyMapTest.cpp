/*
 * Feeds Qt key codes and modifiers through the viewer's key map and checks the decision that comes
 * back, without a window or an event loop. Decide turns a Qt key into the key map's input and
 * hands over Table as the command lookup. Table answers one chord and notes in g_asked what it was
 * asked, so a test can tell a key decided by the map from one passed on to the table. Viewer
 * conditions such as a crop rectangle or a slideshow come in through ViewerKeyState, whose
 * defaults stand for a picture that fits.
 */
#include "viewer/ViewerKeyMap.h"
#include "viewer/ViewerCommands.h"
#include "viewer/VirtualKeys.h"

#include <gtest/gtest.h>

using namespace viewer_cmd;
using Action = ViewerKeyAction;

namespace {

// Bits that can be joined, as in C | S for 3. The tests also put them straight into a
// ViewerKeyChord, so they must equal the modifier bits the key map gives the table.
enum Mods : unsigned
{
    N = 0,
    C = 1,
    S = 2,
    A = 4
};

// A stand-in for the command table's accelerators: one key, and what the
// key map asked it last.
constexpr int kTableCommand = 4242;
// Keeps its old value when a key is decided without the table, so a check of it says something
// only about the latest lookup.
ViewerKeyChord g_asked;

// Returns 0 for a chord without a command. Ctrl+O is the one chord it knows.
int Table(ViewerKeyChord chord)
{
    g_asked = chord;
    return chord == ViewerKeyChord{'O', accel::kCtrl} ? kTableCommand : 0;
}

// Use extra for Qt modifiers that have no bit in Mods, such as the keypad's.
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
    // extra acts only here: the rest of the input is the three plain flags, so a keypad digit has
    // to be told apart by its virtual key.
    in.key = VirtualKeyFromQt(qtKey, qt);
    in.ctrl = mods & C;
    in.shift = mods & S;
    in.alt = mods & A;
    return DecideViewerKey(in, state, &Table);
}

struct CommandCase
{
    int qtKey;
    unsigned mods;
    int command;
};

} // namespace

// Keys of the key map; the command table's own keys are its test's.
TEST(ViewerKeyMap, KeysThatRunCommands)
{
    // Key_Equal plain and Key_Plus with Shift must both zoom in. The Ctrl+O row is answered by
    // Table, which shows that a table hit comes back as an ordinary Command.
    const CommandCase cases[] = {
        {Qt::Key_PageDown, N, ID_NEXT},      {Qt::Key_PageUp, N, ID_PREV},
        {Qt::Key_PageUp, S, ID_PREV_FOLDER}, {Qt::Key_PageDown, S, ID_NEXT_FOLDER},
        {Qt::Key_Space, N, ID_MARK},         {Qt::Key_Equal, N, ID_ZOOM_IN},
        {Qt::Key_Plus, S, ID_ZOOM_IN},       {Qt::Key_Minus, N, ID_ZOOM_OUT},
        {Qt::Key_Minus, C, ID_ZOOM_OUT},     {Qt::Key_I, S, ID_PIXEL_COLOUR},
        {Qt::Key_R, S, ID_AUTO_ROTATE},      {Qt::Key_F1, N, ID_HELP},
        {Qt::Key_O, C, kTableCommand},
    };
    for (const CommandCase& c : cases) {
        const ViewerKeyDecision d = Decide(c.qtKey, c.mods);
        EXPECT_EQ(d.action, Action::Command) << std::hex << c.qtKey << " " << c.mods;
        EXPECT_EQ(d.command, c.command) << std::hex << c.qtKey << " " << c.mods;
    }
}

// The table is asked for a key as the keyboard names it: Ctrl+Shift+, comes
// as '<', Shift+Delete with its modifiers.
TEST(ViewerKeyMap, OtherKeysGoToTheTableByTheirKey)
{
    // The character is turned back into its key, the comma, and the chord still holds Shift.
    Decide(Qt::Key_Less, C | S);
    EXPECT_EQ(g_asked, (ViewerKeyChord{vk::kOemComma, C | S}));
    Decide(Qt::Key_Delete, S);
    EXPECT_EQ(g_asked, (ViewerKeyChord{vk::kDelete, S}));
    // Space alone marks the picture and never needs the table; with Alt it is looked up.
    Decide(Qt::Key_Space, A);
    EXPECT_EQ(g_asked, (ViewerKeyChord{vk::kSpace, A}));
}

TEST(ViewerKeyMap, ArrowsStepRotateOrScroll)
{
    // The default state counts as fitting, so plain arrows step through the pictures.
    ViewerKeyState fits;
    EXPECT_EQ(Decide(Qt::Key_Right, N, fits).command, ID_NEXT);
    const ViewerKeyDecision left = Decide(Qt::Key_Left, N, fits);
    EXPECT_EQ(left.command, ID_PREV);
    EXPECT_TRUE(left.stepsBack);
    // Clockwise: Shift+Right by 90, Shift+Up by 180, Shift+Left by 270.
    EXPECT_EQ(Decide(Qt::Key_Left, S, fits).command, ID_ROTATE270);
    EXPECT_EQ(Decide(Qt::Key_Up, S, fits).command, ID_ROTATE180);
    EXPECT_EQ(Decide(Qt::Key_Right, S, fits).command, ID_ROTATE90);
    EXPECT_EQ(Decide(Qt::Key_Down, S, fits).command, ID_SAVE_UPRIGHT);
    const ViewerKeyDecision page = Decide(Qt::Key_Up, C, fits);
    EXPECT_EQ(page.action, Action::PagePictures);
    EXPECT_TRUE(page.backward);

    ViewerKeyState scrolled;
    scrolled.fits = false;
    // Horizontal scrolling shares the vertical codes: LineUp with Qt::Horizontal is a step to the
    // left.
    const ViewerKeyDecision line = Decide(Qt::Key_Left, N, scrolled);
    EXPECT_EQ(line.action, Action::Scroll);
    EXPECT_EQ(line.orientation, Qt::Horizontal);
    EXPECT_EQ(line.scroll, ScrollCode::LineUp);
    // Ctrl makes the scroll a page instead of a line; with a fitting picture the same modifier
    // pages through pictures.
    const ViewerKeyDecision down = Decide(Qt::Key_Down, C, scrolled);
    EXPECT_EQ(down.orientation, Qt::Vertical);
    EXPECT_EQ(down.scroll, ScrollCode::PageDown);

    // fits keeps its default here, so this also shows that a crop rectangle takes the arrows
    // before stepping does. Ctrl moves it by 10, a plain arrow by 1, and up is negative.
    ViewerKeyState crop;
    crop.cropRect = true;
    const ViewerKeyDecision move = Decide(Qt::Key_Right, C, crop);
    EXPECT_EQ(move.action, Action::MoveCrop);
    EXPECT_EQ(move.dx, 10);
    EXPECT_EQ(Decide(Qt::Key_Up, N, crop).dy, -1);
}

TEST(ViewerKeyMap, DigitsAndLetters)
{
    // Digit 0 counts as ten pictures.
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
    // The value is the character code here, '7' being 55, while Alt+7 below gives the number 7.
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
    // PageDown would be ID_NEXT in an open viewer.
    EXPECT_EQ(Decide(Qt::Key_PageDown, N, closing).action, Action::PassOn);
}

TEST(ViewerKeyMap, SlideshowLetsFewKeysThrough)
{
    ViewerKeyState show;
    show.slideshow = true;
    // Enter goes on to the table (the main dialog).
    g_asked = {};
    // g_asked was emptied just before, so the match below proves that this call reached the table.
    Decide(Qt::Key_Return, N, show);
    EXPECT_EQ(g_asked, (ViewerKeyChord{vk::kReturn, N}));
    EXPECT_EQ(Decide(Qt::Key_Menu, N, show).action, Action::ContextMenu);
    for (int key : {Qt::Key_S, Qt::Key_Escape, Qt::Key_Pause}) {
        EXPECT_EQ(Decide(key, N, show).command, ID_SLIDE_STOP);
        EXPECT_EQ(Decide(key, C, show).command, ID_SLIDE_STOP);
    }
    // Outside a slideshow a lone modifier key is passed on; here it is consumed.
    EXPECT_EQ(Decide(Qt::Key_Control, C, show).action, Action::Consume);
    for (int key : {Qt::Key_A, Qt::Key_PageDown, Qt::Key_F5})
        EXPECT_EQ(Decide(key, N, show).action, Action::RefuseSlideshow);
    // Alt keys are not filtered: Alt+F4 still ends the program.
    EXPECT_EQ(Decide(Qt::Key_F4, A, show).action, Action::CloseProgram);
}
