#pragma once

#include <QString>

#include <set>

// The picture types the options let the browser show: the profile value
// "FileTypeSupport" (default 253), one bit per type.
int GetFileTypeSupportSetting();
// Adds the lower-case extensions, without dot, of every type the setting admits.
void GetSupportedExtensions(std::set<QString>& extensions);
