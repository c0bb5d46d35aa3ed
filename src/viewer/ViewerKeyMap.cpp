/*
 * Turns one key press and a snapshot of the viewer's state into a ViewerKeyDecision; nothing is
 * run here, the record only says what to do. DecideViewerKey tries its stages in a fixed order:
 * closing, Alt keys, slideshow filter, digits and initials, KeyTable, and last the accelerator
 * lookup. The first match wins, so moving a stage changes which keys the later ones ever see.
 */
#include "viewer/ViewerKeyMap.h"

#include "base/TextUtils.h"
#include "viewer/VirtualKeys.h"

namespace {

using Action = ViewerKeyAction;

ViewerKeyDecision Make(Action action, int command = 0)
{
    ViewerKeyDecision d;
    d.action = action;
    d.command = command;
    return d;
}

// The direction goes into two fields that must agree: backward for the paging itself, stepsBack
// for the pre-load that follows.
ViewerKeyDecision Page(bool backward)
{
    ViewerKeyDecision d = Make(Action::PagePictures);
    d.backward = backward;
    d.stepsBack = backward;
    return d;
}

ViewerKeyDecision Previous()
{
    ViewerKeyDecision d = Make(Action::Command, viewer_cmd::ID_PREV);
    d.stepsBack = true;
    return d;
}

ViewerKeyDecision MoveCrop(int dx, int dy)
{
    ViewerKeyDecision d = Make(Action::MoveCrop);
    d.dx = dx;
    d.dy = dy;
    return d;
}

ViewerKeyDecision Scroll(Qt::Orientation orientation, ScrollCode code)
{
    ViewerKeyDecision d = Make(Action::Scroll);
    d.orientation = orientation;
    d.scroll = code;
    return d;
}

// The digit a key stands for: '0'..'9' and the keypad digits; -1 otherwise.
int DigitOf(unsigned key, bool keypadToo)
{
    if (key >= '0' && key <= '9')
        return static_cast<int>(key - '0');
    if (keypadToo && key >= vk::kNumpad0 && key <= vk::kNumpad9)
        return static_cast<int>(key - vk::kNumpad0);
    return -1;
}

// The accelerator table, and the report of an undefined key.
ViewerKeyDecision Accelerator(const ViewerKeyInput& in, ViewerAcceleratorLookup accelerators)
{
    // A null lookup counts as a table without a match. Since 0 means no match, no accelerator can
    // carry command 0.
    if (const int id = accelerators ? accelerators(ViewerKeyChordOf(in)) : 0)
        return Make(Action::Command, id);
    // Ctrl pressed for a chord arrives as a key press of its own first; it must not be reported as
    // undefined.
    if (IsModifierKey(in.key))
        return Make(Action::PassOn);
    return Make(Action::Undefined);
}

// The arrows: the crop rectangle, the rotations and page steps while the
// whole picture is visible, scrolling while it is not.
ViewerKeyDecision Arrow(const ViewerKeyInput& in, const ViewerKeyState& state)
{
    const int step = in.ctrl ? 10 : 1;
    const bool back = in.key == vk::kLeft || in.key == vk::kUp;
    const bool horizontal = in.key == vk::kLeft || in.key == vk::kRight;
    // The crop rectangle takes the arrows even when the picture does not fit, and Shift is
    // ignored. Ctrl+Left gives MoveCrop(-10, 0), plain Down gives MoveCrop(0, 1).
    if (state.cropRect) {
        const int sign = back ? -1 : 1;
        return horizontal ? MoveCrop(sign * step, 0) : MoveCrop(0, sign * step);
    }
    // Shift is not looked at here either: while part of the picture is hidden, Shift+Left scrolls
    // a line and does not rotate.
    if (!state.fits) {
        const ScrollCode code = back ? (in.ctrl ? ScrollCode::PageUp : ScrollCode::LineUp)
                                     : (in.ctrl ? ScrollCode::PageDown : ScrollCode::LineDown);
        return Scroll(horizontal ? Qt::Horizontal : Qt::Vertical, code);
    }
    // Tested before Ctrl, so Ctrl+Shift+Left rotates and does not page.
    if (in.shift) {
        // Turns clockwise by 270, 180 and 90 degrees, and upright.
        switch (in.key) {
        case vk::kLeft:
            return Make(Action::Command, viewer_cmd::ID_ROTATE270);
        case vk::kUp:
            return Make(Action::Command, viewer_cmd::ID_ROTATE180);
        case vk::kRight:
            return Make(Action::Command, viewer_cmd::ID_ROTATE90);
        default:
            return Make(Action::Command, viewer_cmd::ID_SAVE_UPRIGHT);
        }
    }
    if (in.ctrl)
        return Page(back);
    return back ? Previous() : Make(Action::Command, viewer_cmd::ID_NEXT);
}

// The key table of plain key presses; false for the keys it does not hold.
bool KeyTable(const ViewerKeyInput& in, const ViewerKeyState& state, ViewerKeyDecision& out)
{
    switch (in.key) {
    case vk::kSpace:
        out = Make(Action::Command, viewer_cmd::ID_MARK);
        return true;
    case vk::kPrior:
        // Ctrl wins when both modifiers are held.
        out = in.ctrl    ? Page(true)
              : in.shift ? Make(Action::Command, viewer_cmd::ID_PREV_FOLDER)
                         : Previous();
        return true;
    case vk::kNext:
        out = in.ctrl    ? Page(false)
              : in.shift ? Make(Action::Command, viewer_cmd::ID_NEXT_FOLDER)
                         : Make(Action::Command, viewer_cmd::ID_NEXT);
        return true;
    case vk::kLeft:
    case vk::kUp:
    case vk::kRight:
    case vk::kDown:
        out = Arrow(in, state);
        return true;
    case 'I':
        if (!in.shift)
            return false;
        out = Make(Action::Command, viewer_cmd::ID_PIXEL_COLOUR);
        return true;
    case 'R':
        if (!in.shift)
            return false;
        out = Make(Action::Command, viewer_cmd::ID_AUTO_ROTATE);
        return true;
    case vk::kApps:
        out = Make(Action::ContextMenu);
        return true;
    case vk::kAdd:
    case vk::kOemPlus:
        out = Make(Action::Command, viewer_cmd::ID_ZOOM_IN);
        return true;
    case vk::kSubtract:
    case vk::kOemMinus:
        out = Make(Action::Command, viewer_cmd::ID_ZOOM_OUT);
        return true;
    case vk::kF1:
        // The help page of the viewer (of the crop mode while cropping).
        out = Make(Action::Command, viewer_cmd::ID_HELP);
        return true;
    default:
        return false;
    }
}

} // namespace

ViewerKeyDecision DecideViewerKey(const ViewerKeyInput& in, const ViewerKeyState& state,
                                  ViewerAcceleratorLookup accelerators)
{
    if (state.closing)
        return Make(Action::PassOn);

    // Keys with Alt: external editors, the parent folder, closing the program.
    if (in.alt) {
        const int digit = DigitOf(in.key, false);
        // The digit row reaches editors 0 to 9, the keypad only 1 to 4: keypad 3 is 99 - 96 = 3,
        // while keypad 5 goes on to the accelerator table.
        const bool keypad = in.key >= vk::kNumpad0 + 1 && in.key <= vk::kNumpad0 + 4;
        if (digit >= 0 || keypad) {
            ViewerKeyDecision d = Make(Action::ExternalEditor);
            d.value = digit >= 0 ? digit : static_cast<int>(in.key - vk::kNumpad0);
            d.backupFirst = in.ctrl;
            return d;
        }
        if (in.key == vk::kUp)
            return Make(Action::ParentFolder);
        if (in.key == vk::Fn(4))
            return Make(Action::CloseProgram);
        // Every Alt key is settled inside this block, so it skips the slideshow filter and never
        // reaches KeyTable, which does not test Alt.
        return Accelerator(in, accelerators);
    }

    // During a slideshow only a few keys work.
    if (state.slideshow) {
        switch (in.key) {
        // These two go on to the stages below: Apps opens the context menu through KeyTable,
        // Return is looked up as an accelerator.
        case vk::kReturn:
        case vk::kApps:
            break;
        case vk::kPause:
        case vk::kEscape:
        case 'S':
            return Make(Action::Command, viewer_cmd::ID_SLIDE_STOP);
        default:
            return Make(IsModifierKey(in.key) ? Action::Consume : Action::RefuseSlideshow);
        }
    }

    const int digit = DigitOf(in.key, true);
    if ((in.ctrl || in.shift) && digit >= 0) {
        ViewerKeyDecision d = Make(Action::StepPictures);
        // Digit 0 means ten steps. Shift alone sets the direction: Ctrl+3 goes three forward,
        // Shift+3 and Ctrl+Shift+3 go three back.
        d.value = digit == 0 ? 10 : digit;
        d.backward = in.shift;
        d.stepsBack = in.shift;
        return d;
    }
    // Plain letters and top-row digits end here, so an accelerator on one of them without a
    // modifier would never run. Plain keypad digits have codes 96 to 105, outside both ranges, and
    // go on.
    if (!in.ctrl && !in.shift &&
        ((in.key >= '0' && in.key <= '9') || (in.key >= 'A' && in.key <= 'Z'))) {
        ViewerKeyDecision d = Make(Action::JumpInitial);
        d.value = static_cast<int>(in.key);
        return d;
    }
    ViewerKeyDecision d;
    // The bounds are the lowest and highest keys of KeyTable, kSpace (32) and kOemMinus (189). A
    // row added for a key outside them would not be reached.
    if (in.key >= 32 && in.key <= 189 && KeyTable(in, state, d))
        return d;
    return Accelerator(in, accelerators);
}

ViewerKeyInput ViewerKeyInputFromQt(int qtKey, Qt::KeyboardModifiers modifiers)
{
    ViewerKeyInput input;
    input.key = VirtualKeyFromQt(qtKey, modifiers);
    input.ctrl = modifiers & Qt::ControlModifier;
    input.shift = modifiers & Qt::ShiftModifier;
    input.alt = modifiers & Qt::AltModifier;
    return input;
}

// Packs the three flags into one mask: Ctrl+Alt gives 1 | 4 = 5.
ViewerKeyChord ViewerKeyChordOf(const ViewerKeyInput& in)
{
    return {in.key, (in.ctrl ? accel::kCtrl : 0) | (in.shift ? accel::kShift : 0) |
                        (in.alt ? accel::kAlt : 0)};
}
