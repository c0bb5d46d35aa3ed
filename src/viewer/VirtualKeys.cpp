/*
 * Translates Qt keys into the virtual-key codes that the key tables are written in.
 * VirtualKeyFromQt consults the keypad table first when the keypad modifier is set, then computes
 * digits, letters and function keys by arithmetic, and searches kKeys last.
 */
#include "viewer/VirtualKeys.h"

namespace {

// One pair of a translation table. Several rows may give the same code, as Return and Enter do.
struct KeyRow
{
    int qtKey;
    unsigned code;
};

// Each Qt key occurs once, so the order of the rows does not matter. Unshifted digits, letters and
// function keys have no row because VirtualKeyFromQt computes them.
constexpr KeyRow kKeys[] = {
    {Qt::Key_Backspace, vk::kBack},
    {Qt::Key_Tab, vk::kTab},
    {Qt::Key_Backtab, vk::kTab},
    {Qt::Key_Return, vk::kReturn},
    {Qt::Key_Enter, vk::kReturn},
    {Qt::Key_Shift, vk::kShift},
    {Qt::Key_Control, vk::kControl},
    {Qt::Key_Alt, vk::kMenu},
    {Qt::Key_AltGr, vk::kMenu},
    {Qt::Key_Pause, vk::kPause},
    {Qt::Key_CapsLock, vk::kCapital},
    {Qt::Key_Escape, vk::kEscape},
    {Qt::Key_Space, vk::kSpace},
    {Qt::Key_PageUp, vk::kPrior},
    {Qt::Key_PageDown, vk::kNext},
    {Qt::Key_End, vk::kEnd},
    {Qt::Key_Home, vk::kHome},
    {Qt::Key_Left, vk::kLeft},
    {Qt::Key_Up, vk::kUp},
    {Qt::Key_Right, vk::kRight},
    {Qt::Key_Down, vk::kDown},
    {Qt::Key_Insert, vk::kInsert},
    {Qt::Key_Delete, vk::kDelete},
    {Qt::Key_Meta, vk::kLWin},
    {Qt::Key_Super_L, vk::kLWin},
    {Qt::Key_Super_R, vk::kRWin},
    {Qt::Key_Menu, vk::kApps},
    {Qt::Key_NumLock, vk::kNumLock},
    {Qt::Key_ScrollLock, vk::kScroll},
    // Punctuation keys, unshifted and shifted (US layout).
    {Qt::Key_Semicolon, vk::kOemSemicolon},
    {Qt::Key_Colon, vk::kOemSemicolon},
    {Qt::Key_Equal, vk::kOemPlus},
    {Qt::Key_Plus, vk::kOemPlus},
    {Qt::Key_Comma, vk::kOemComma},
    {Qt::Key_Less, vk::kOemComma},
    {Qt::Key_Minus, vk::kOemMinus},
    {Qt::Key_Underscore, vk::kOemMinus},
    {Qt::Key_Period, vk::kOemPeriod},
    {Qt::Key_Greater, vk::kOemPeriod},
    {Qt::Key_Slash, vk::kOemSlash},
    {Qt::Key_Question, vk::kOemSlash},
    {Qt::Key_QuoteLeft, vk::kOemTilde},
    {Qt::Key_AsciiTilde, vk::kOemTilde},
    {Qt::Key_BracketLeft, vk::kOemOpenBracket},
    {Qt::Key_BraceLeft, vk::kOemOpenBracket},
    {Qt::Key_Backslash, vk::kOemBackslash},
    {Qt::Key_Bar, vk::kOemBackslash},
    {Qt::Key_BracketRight, vk::kOemCloseBracket},
    {Qt::Key_BraceRight, vk::kOemCloseBracket},
    {Qt::Key_Apostrophe, vk::kOemQuote},
    {Qt::Key_QuoteDbl, vk::kOemQuote},
    // The shifted digits.
    {Qt::Key_ParenRight, '0'},
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
};

// Keys of the numeric keypad that have codes of their own.
constexpr KeyRow kKeypad[] = {
    {Qt::Key_Plus, vk::kAdd},     {Qt::Key_Minus, vk::kSubtract}, {Qt::Key_Asterisk, vk::kMultiply},
    {Qt::Key_Slash, vk::kDivide}, {Qt::Key_Period, vk::kDecimal},
};

} // namespace

unsigned VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // This has to come before the general lookup: Key_Plus is in both tables and gives 107 on the
    // keypad but 187 elsewhere. Keypad keys without a row in kKeypad, such as Enter, fall through
    // to kKeys.
    if (modifiers & Qt::KeypadModifier) {
        // Keypad 5 gives 96 + 5 = 101.
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return vk::kNumpad0 + static_cast<unsigned>(qtKey - Qt::Key_0);
        for (const KeyRow& row : kKeypad)
            if (row.qtKey == qtKey)
                return row.code;
    }
    // Qt numbers these keys by the ASCII codes of the digits and capital letters, which are their
    // virtual-key codes too.
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return static_cast<unsigned>(qtKey);
    // Key_F4 gives 112 + 3 = 115, the same as vk::Fn(4).
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return vk::kF1 + static_cast<unsigned>(qtKey - Qt::Key_F1);
    for (const KeyRow& row : kKeys)
        if (row.qtKey == qtKey)
            return row.code;
    // In DecideViewerKey 0 lies below the range of KeyTable, so such a key goes to the accelerator
    // lookup unless an earlier stage settles it.
    return 0;
}
