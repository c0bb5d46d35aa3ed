#pragma once

#include <QString>
#include <QStringList>

#include <set>

// The picture types the options let the browser show: the profile value
// "FileTypeSupport" (default 253), one bit per type.
int GetFileTypeSupportSetting();
// Adds the lower-case extensions, without dot, of every type the setting admits.
void GetSupportedExtensions(std::set<QString>& extensions);

// The bits of the setting that admit pictures, in the order of the options'
// type boxes (JPG, BMP, TIF, GIF, PNG, RAW); 2 and 64 admit nothing.
inline constexpr int kFileTypeBits[] = {1, 4, 8, 16, 32, 128};
// The extensions one bit admits (128: the camera RAW list); empty for others.
QStringList ExtensionsOfTypeBit(int bit);
// A type box of the options was set or cleared: its extensions join or leave
// the set and its bit is set or cleared in the mask.
void ApplyFileTypeBit(int bit, bool on, int& mask, std::set<QString>& extensions);
