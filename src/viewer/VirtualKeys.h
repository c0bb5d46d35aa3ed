#pragma once

#include <Qt>

// The program's key tables speak the classic virtual-key codes; Qt's key
// events are translated into them here, in one table.
namespace vk {
constexpr unsigned kBack = 8;
constexpr unsigned kTab = 9;
constexpr unsigned kReturn = 13;
constexpr unsigned kShift = 16;
constexpr unsigned kControl = 17;
constexpr unsigned kMenu = 18; // Alt
constexpr unsigned kPause = 19;
constexpr unsigned kCapital = 20;
constexpr unsigned kEscape = 27;
constexpr unsigned kSpace = 32;
constexpr unsigned kPrior = 33; // Page Up
constexpr unsigned kNext = 34;  // Page Down
constexpr unsigned kEnd = 35;
constexpr unsigned kHome = 36;
constexpr unsigned kLeft = 37;
constexpr unsigned kUp = 38;
constexpr unsigned kRight = 39;
constexpr unsigned kDown = 40;
constexpr unsigned kInsert = 45;
constexpr unsigned kDelete = 46;
constexpr unsigned kLWin = 91;
constexpr unsigned kRWin = 92;
constexpr unsigned kApps = 93;
constexpr unsigned kNumpad0 = 96;
constexpr unsigned kNumpad9 = 105;
constexpr unsigned kMultiply = 106;
constexpr unsigned kAdd = 107;
constexpr unsigned kSubtract = 109;
constexpr unsigned kDecimal = 110;
constexpr unsigned kDivide = 111;
constexpr unsigned kF1 = 112;
constexpr unsigned kF24 = 135;
constexpr unsigned kNumLock = 144;
constexpr unsigned kScroll = 145;
constexpr unsigned kOemSemicolon = 186;
constexpr unsigned kOemPlus = 187;
constexpr unsigned kOemComma = 188;
constexpr unsigned kOemMinus = 189;
constexpr unsigned kOemPeriod = 190;
constexpr unsigned kOemSlash = 191;
constexpr unsigned kOemTilde = 192;
constexpr unsigned kOemOpenBracket = 219;
constexpr unsigned kOemBackslash = 220;
constexpr unsigned kOemCloseBracket = 221;
constexpr unsigned kOemQuote = 222;

constexpr unsigned Fn(int n)
{
    return kF1 + static_cast<unsigned>(n) - 1;
}
} // namespace vk

// The virtual-key code of a Qt key; 0 for keys the tables never name. Keys
// of the numeric keypad (keypad modifier) get the keypad codes; the shifted
// characters of a US keyboard give the code of their key ('!' is '1', '<'
// is the comma key), since Qt reports the character and the tables the key.
unsigned VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers);
