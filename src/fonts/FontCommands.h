#pragma once

#include "viewer/ViewerCommands.h"
#include "viewer/ViewerKeyMap.h"

// The font window's command numbers and its key map; the commands themselves
// are rows of the window's table (CFontView::CommandRows), the viewer's row
// type. The window shares the viewer's key layer: the same virtual-key
// codes, modifier test and accelerator modifiers.
namespace font_cmd {
enum : int
{
    ID_EXIT = 32884,
    ID_SHOW_MAIN = 32867,
    ID_REFRESH = 32879,
    ID_RESTORE = 32882,
    ID_FIRST = 32875,
    ID_LAST = 32876,
    ID_PREV = 32873,
    ID_NEXT = 32874,
    ID_BACK_TENTH = 32872,
    ID_FORWARD_TENTH = 32877,
    ID_STANDARD_TEXT = 32878,
    ID_BOLD = 32869,
    ID_ITALIC = 32870,
    ID_UNDERLINE = 32871,
    ID_STRIKEOUT = 32883,
    ID_SET_TEXT = 32886,
    ID_ZOOM_IN = 32880,
    ID_ZOOM_OUT = 32881,
    ID_SWITCH_PICTURES = 32889,
    ID_INSTALL = 32891,
};
} // namespace font_cmd

// The sub-menu of the style commands.
inline constexpr const char* kFontFormatMenu = "格式";

// What a key press does in the font window.
enum class FontKeyAction
{
    Consume,      // swallowed; nothing happens
    Command,      // run the command
    Help,         // the help on the font window's keys
    ContextMenu,  // the context menu at the mouse cursor
    CloseProgram, // Alt+F4: the whole program closes
    Undefined,    // "错误：未定义该快捷键！"
};

struct FontKeyDecision
{
    FontKeyAction action = FontKeyAction::Consume;
    int command = 0;
};

// The font window's key map: Alt+F4, the digits, F1, the menu key and the
// size keys, then the accelerator table (the keys of the window's command
// rows); a modifier alone is swallowed and any other key is undefined. The
// window never passes a key on.
FontKeyDecision DecideFontKey(const ViewerKeyInput& input, ViewerAcceleratorLookup accelerators);
