#pragma once

#include "browser/PhotoList.h"

#include <QString>

#include <set>

// Folder paths in natural order; paths that compare equal are kept once.
using CFolderSet = std::set<QString, NaturalNameLess>;

// The sub-folders of the path (of its parent folder with ofParent), hidden
// ones included.
CFolderSet ListSubfolders(const QString& path, bool ofParent);
// Adds every folder of the tree below the folder, at any depth.
void CollectSubfolders(const QString& folder, CFolderSet& folders);
// The next / previous sibling folder that holds JPEG pictures, or empty.
QString GetNextPictureFolder(const QString& folder);
QString GetPrevPictureFolder(const QString& folder);
