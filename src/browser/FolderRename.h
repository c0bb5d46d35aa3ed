#pragma once

#include <QString>

// A new name typed for a folder becomes part of a path: only one non-empty
// name component is accepted (no "/", no NUL, not "." or "..").
bool IsValidFolderName(const QString& name);

// Renames the folder in place, keeping it in its parent folder. An existing
// target is never replaced. Returns the new path, or empty on failure.
QString RenameFolder(const QString& folder, const QString& newName);
