#pragma once

#include "platform/FileOps.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// Small text and system helpers shared by the whole program: GBK conversion,
// pinyin initials for jumping to a picture by a typed letter, the natural
// order of file names, and a few system odds and ends.

// Code pages understood by MultiByteToUnicode.
constexpr unsigned kCodePageAnsi = 0; // the program's "ANSI" code page: GBK
constexpr unsigned kCodePageGbk = 936;
constexpr unsigned kCodePageUtf8 = 65001;

// Text in GBK; characters GBK cannot hold become '?'.
QByteArray UnicodeToGbk(QStringView text);
// 8-bit text of a code page to text; no value when the bytes are not valid
// in that code page (or the code page is not known).
std::optional<QString> MultiByteToUnicode(unsigned codePage, QByteArrayView bytes);
std::optional<QString> GbkToUnicode(QByteArrayView bytes);

// The upper-case pinyin initial of the GBK character b1 b2; an ASCII byte
// returns itself, a character without a reading '[', and a code outside the
// tables (symbols, user-defined codes) 0, which matches no letter.
char GetPinyinInitial(unsigned char b1, unsigned char b2);
// The initial of a character whose table letter is wrong for its common
// reading (重 -> 'C'); 0 for every other character.
char GetExceptionInitial(QChar c);
// Whether the text's first character has the upper-case letter as its
// initial: the letter itself in either case, its pinyin initial, or its
// exception initial.
bool MatchesInitial(QStringView text, char letter);

// The natural order of names: -1, 0 or 1. Runs of digits at the same place
// compare as numbers (x2 before x10); everything else by the Chinese
// locale's comparison.
int CompareNatural(QStringView a, QStringView b);

// The system's text for the calling thread's last error (errno); out is left
// as it was when there is no error.
void GetLastErrorText(QString* out);

// Windows virtual-key codes, which the program's key tables speak.
bool IsModifierKey(unsigned virtualKey);

// Whether a file or folder of that path exists; false for an empty path.
bool FileExists(const QString& path);
// Whether two file times differ.
bool FileTimeDiffers(platform::FileTime a, platform::FileTime b);
