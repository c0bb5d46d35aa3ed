#pragma once

#include "platform/FileStamp.h"

#include <QString>

// The rules by which one picture's formatted name is made and checked in the
// rename dialog, the step of a whole-folder rename, and the repeat of the
// last caption. The name grammar itself is in browser/FormattedNames.h.

// The number proposed when the dialog's date changes: 50 when no file of the
// key and extension exists yet; else the current number, raised by 10 while
// a file "key+NNNN*.ext" exists. previous (when given) receives the number
// before a raise.
unsigned ProposeSequenceNumber(const QString& folder, const QString& dateKey, const QString& ext,
                               unsigned current, unsigned* previous = nullptr);

// The numbering step of a whole-folder rename of groups pictures: 8500 / n,
// at most 50 and at least 1 (so a folder of more than 8,500 pictures still
// advances).
unsigned RenameStep(int groups);

// Whether a file name holds one of \ / : * ? " < > |, and the text that
// says so.
bool HasForbiddenNameChars(const QString& name);
QString ForbiddenNameCharsText();

// The dated clash of the dialog: the first file "key+NNNN*.ext" of the folder
// other than ownPath; empty when there is none.
QString FindDatedClash(const QString& folder, const QString& dateKey, unsigned sequence,
                       const QString& ext, const QString& ownPath);
// The undated form's free number from start: raised by one (9999 wraps to 1)
// until "（summary：detail+NNNN）.ext" is free (the picture at ownPath does not
// count as taken). 0 when every number is taken.
unsigned FindFreeUndatedNumber(const QString& folder, const QString& summary, const QString& detail,
                               unsigned start, const QString& ext,
                               const QString& ownPath = QString());

// Gives the picture at path the caption last used in the rename dialog (the
// profile values RenameLastSummary and RenameLastDetail), keeping its date
// key and number. False when its title is not a dated formatted name or the
// rename failed; true without renaming when the name would not change.
// seen, when given: the picture as the user saw it, which must still be at
// path right before it moves.
bool RepeatRename(const QString& path, QString& newPath,
                  const platform::CFileStamp* seen = nullptr);
