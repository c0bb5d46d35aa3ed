/*
 * Translates a style word into three button slots, a default button and an icon id, by masking out
 * one field at a time. Buttons fill the slots from the right: a single one takes the right slot,
 * two take middle and right. The default button is therefore a slot number, not the button's place
 * in its set.
 */
#include "base/MessageBoxLayout.h"

#include "base/MessageBoxCodes.h"

namespace {

MessageBoxButton Shown(const char* text, int result)
{
    return {true, QString::fromUtf8(text), result};
}

int IconFor(unsigned style)
{
    // The field is compared as a whole because the icon values share bits: 0x30 contains both 0x10
    // and 0x20.
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND:
        return kIconStop;
    case MB_ICONQUESTION:
        return kIconQuestion;
    case MB_ICONEXCLAMATION:
        return kIconExclamation;
    case MB_ICONASTERISK:
        return kIconInformation;
    default:
        return kIconProgram;
    }
}

} // namespace

MessageBoxLayout LayOutMessageBox(unsigned style)
{
    MessageBoxLayout layout;
    layout.iconId = IconFor(style);
    const unsigned def = style & MB_DEFMASK;
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
        layout.middle = Shown("确定", IDOK);
        layout.right = Shown("取消", IDCANCEL);
        // The first button sits in slot 2 and the second in slot 3; any default flag other than
        // MB_DEFBUTTON2 selects the first.
        layout.defaultButton = def == MB_DEFBUTTON2 ? 3 : 2;
        break;
    case MB_YESNO:
        layout.middle = Shown("是", IDYES);
        layout.right = Shown("否", IDNO);
        layout.defaultButton = def == MB_DEFBUTTON2 ? 3 : 2;
        break;
    case MB_YESNOCANCEL:
        layout.left = Shown("是", IDYES);
        layout.middle = Shown("否", IDNO);
        layout.right = Shown("取消", IDCANCEL);
        layout.defaultButton = def == MB_DEFBUTTON2 ? 2 : def == MB_DEFBUTTON3 ? 3 : 1;
        break;
    default:
        layout.right = Shown("确定", IDOK);
        layout.defaultButton = 3;
        break;
    }
    return layout;
}
