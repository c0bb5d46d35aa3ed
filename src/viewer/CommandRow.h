#pragma once

#include "viewer/ViewerCommands.h"

#include <QString>

#include <span>

// One command of a full-screen window (the picture viewer, the font
// browser): everything about it in one row. Its number; its item in the
// window's context menu (the sub-menu, "" at the top level, null when it has
// no item; the label, null for a separator; the key hint shown beside it);
// its entries in the accelerator table (the keys the key map leaves over);
// the guards it runs, from a key as from the menu; and the handler that does
// the work on the window, null while the work is not built (the item is then
// disabled and the key says so). The help page writes the keys as the hint
// does, or as helpKeys says where its text differs.
template <class Window> struct CommandRow
{
    using Handler = void (*)(Window& window);
    static constexpr int kMaxKeys = 3;

    int id;
    const char* menu;
    const char* label;
    const char* hint;
    ViewerKeyChord keys[kMaxKeys];
    unsigned guards;
    Handler run;
    const char* helpKeys = nullptr;
};

// The command with that number; null when there is none.
template <class Window>
const CommandRow<Window>* FindCommandRow(std::span<const CommandRow<Window>> rows, int id)
{
    if (id == 0)
        return nullptr;
    for (const CommandRow<Window>& row : rows)
        if (row.id == id)
            return &row;
    return nullptr;
}

// The command of a key in the accelerator table; 0 when none.
template <class Window>
int FindCommandRowByKey(std::span<const CommandRow<Window>> rows, ViewerKeyChord chord)
{
    if (chord.key == 0)
        return 0;
    for (const CommandRow<Window>& row : rows)
        for (const ViewerKeyChord& key : row.keys)
            if (key == chord)
                return row.id;
    return 0;
}

// The item text of a command: the label, and the hint after a tab.
template <class Window> QString CommandMenuText(const CommandRow<Window>& row)
{
    QString text = QString::fromUtf8(row.label);
    if (row.hint && *row.hint)
        text += u'\t' + QString::fromUtf8(row.hint);
    return text;
}
