#pragma once

#include <QString>

// The contract between the file operations that meet an existing target and
// whoever answers the clash (the file-conflict dialog, or a test): the answer
// to one clash, and the run-wide choices a caller keeps for one run.

// The answers to a name clash.
enum ConflictAnswer
{
    kConflictSkip = 0,
    kConflictOverwrite = 1,
    kConflictRename = 2,
    kConflictCancel = 3
};

// The choices a caller keeps for one run of clashes. "Always" holds for
// overwrite and rename only: a skip is asked again at the next clash.
struct ConflictPolicy
{
    bool cancelAll = false;
    bool alwaysOverwrite = false;
    bool alwaysRename = false;
};

// The answer a policy gives without asking, if any: overwrite when it says
// always overwrite, else rename when it says always rename. False when the
// user must be asked.
bool ConflictAnswerFromPolicy(const ConflictPolicy* policy, ConflictAnswer* answer);

// Records a button pressed for one clash in the run's policy (may be null):
// "always" is kept for overwrite and rename unless already set, cancel sets
// cancel-all, skip records nothing.
void RecordConflictAnswer(ConflictPolicy* policy, ConflictAnswer answer, bool always);

// The free name a renamed copy takes in folder for a clash with
// title.ext (ext without its dot). A title ending in "-" and a number counts
// that number up (Photo-7 -> Photo-8; a- -> a-1); when that name is taken too,
// or the title has no such ending, "-1", "-2", ... follow the whole title
// (IMG_1234 -> IMG_1234-1, 123 -> 123-1, Photo-7 -> Photo-7-1). Reads the
// folder; the result is a full path.
QString ConflictRenamePath(const QString& folder, const QString& title, const QString& ext);
