#pragma once

#include <QStringView>

// Locale-aware text comparison with the program's fixed Chinese (PRC) locale:
// Chinese by pinyin and ahead of Latin letters; Latin letters alphabetically,
// case only breaking ties ("a" before "B"). Thread-safe.
namespace platform {

// <0, 0 or >0 as a orders before, with or after b.
int CompareStrings(QStringView a, QStringView b);

} // namespace platform
