#pragma once

#include "viewer/ViewerCommands.h"

#include <QString>

#include <span>

class CPhotoView;

// One command of the viewer: everything about it in one row. Its number;
// its item in the context menu (the sub-menu, "" at the top level, null
// when it has no item; the label; the key hint shown beside it); its
// entries in the accelerator table (the keys the key map leaves over); the
// guards it runs, from a key as from the menu; and the handler that does
// the work, null while the work is not built (the item is then disabled and
// the key says so). The help page writes the keys as the hint does, or as
// helpKeys says where its text differs.
struct ViewerCommandRow
{
    using Handler = void (*)(CPhotoView& view);

    int id;
    const char* menu;
    const char* label;
    const char* hint;
    ViewerKeyChord keys[2];
    unsigned guards;
    Handler run;
    const char* helpKeys = nullptr;
};

// Every command, in menu order (viewer/ui/ViewerCommandTable.cpp).
std::span<const ViewerCommandRow> ViewerCommandTable();
// The command with that number; null when there is none.
const ViewerCommandRow* FindViewerCommand(int id);
// The command of a key in the accelerator table; 0 when none.
int FindViewerCommandByKey(ViewerKeyChord chord);
// The sub-menus of the context menu, in their order.
std::span<const char* const> ViewerMenuNames();
// The item text of a command: the label, and the hint after a tab.
QString ViewerMenuText(const ViewerCommandRow& row);
// The keys of a command as the help page writes them.
QString ViewerHelpKeys(const ViewerCommandRow& row);
// What a command whose work is not built yet says.
QString NotBuiltNotice();
