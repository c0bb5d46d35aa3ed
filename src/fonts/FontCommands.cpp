/*
 * Maps one key press to a decision and runs nothing itself. The first matching test wins, so a key
 * settled early never reaches the accelerator table.
 */
#include "fonts/FontCommands.h"

#include "base/TextUtils.h"
#include "viewer/VirtualKeys.h"

using namespace font_cmd;

namespace {

FontKeyDecision Make(FontKeyAction action, int command = 0)
{
    return {action, command};
}

} // namespace

FontKeyDecision DecideFontKey(const ViewerKeyInput& in, ViewerAcceleratorLookup accelerators)
{
    if (in.alt && in.key == vk::Fn(4))
        return Make(FontKeyAction::CloseProgram);
    // Ctrl and Shift are not looked at here: Ctrl+5 is swallowed like 5, while Alt+5 goes on to
    // the accelerators.
    if (!in.alt) {
        if (in.key >= '0' && in.key <= '9')
            return Make(FontKeyAction::Consume);
        switch (in.key) {
        case vk::kF1:
            return Make(FontKeyAction::Help);
        case vk::kApps:
            return Make(FontKeyAction::ContextMenu);
        case vk::kAdd:
        case vk::kOemPlus:
            return Make(FontKeyAction::Command, ID_ZOOM_IN);
        case vk::kSubtract:
        case vk::kOemMinus:
            return Make(FontKeyAction::Command, ID_ZOOM_OUT);
        default:
            break;
        }
    }
    // An id of 0 means that no accelerator matches.
    if (const int id = accelerators(ViewerKeyChordOf(in)))
        return Make(FontKeyAction::Command, id);
    if (IsModifierKey(in.key))
        return Make(FontKeyAction::Consume);
    return Make(FontKeyAction::Undefined);
}
