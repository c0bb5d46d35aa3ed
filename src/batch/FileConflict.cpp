/*
 * Settles name clashes between a file operation and an existing target. ConflictAnswerFromPolicy
 * is asked first and may answer from the run's policy; when it cannot, the user's answer goes
 * through RecordConflictAnswer into that same policy for later clashes. ConflictRenamePath finds
 * the free path for a rename by probing the disk, and creates nothing.
 */
#include "batch/FileConflict.h"

#include "platform/NativePath.h"

#include <QFile>

#include <unistd.h>

namespace {

bool Exists(const QString& path)
{
    return ::access(platform::EncodePath(path).constData(), F_OK) == 0;
}

QString Candidate(const QString& folder, const QString& title, qulonglong n, const QString& ext)
{
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += title + QLatin1Char('-') + QString::number(n);
    if (!ext.isEmpty())
        path += QLatin1Char('.') + ext;
    return path;
}

} // namespace

bool ConflictAnswerFromPolicy(const ConflictPolicy* policy, ConflictAnswer* answer)
{
    // When this returns false, answer is left untouched. cancelAll is not looked at here, so a
    // caller has to test it itself.
    if (!policy)
        return false;
    if (policy->alwaysOverwrite) {
        *answer = kConflictOverwrite;
        return true;
    }
    if (policy->alwaysRename) {
        *answer = kConflictRename;
        return true;
    }
    return false;
}

void RecordConflictAnswer(ConflictPolicy* policy, ConflictAnswer answer, bool always)
{
    if (!policy)
        return;
    switch (answer) {
    case kConflictOverwrite:
        // Once set, the choice stays: a later overwrite without "always" does not clear it.
        if (!policy->alwaysOverwrite)
            policy->alwaysOverwrite = always;
        break;
    case kConflictRename:
        if (!policy->alwaysRename)
            policy->alwaysRename = always;
        break;
    case kConflictCancel:
        policy->cancelAll = true;
        break;
    case kConflictSkip:
        break;
    }
}

QString ConflictRenamePath(const QString& folder, const QString& title, const QString& ext)
{
    // Digits at the end of the title, never counting its first character.
    qsizetype k = title.size() - 1;
    // isDigit also accepts digits of other scripts, so the code limit keeps the scan to 0-9.
    while (k > 0 && title.at(k).isDigit() && title.at(k).unicode() < 128)
        --k;
    if (k > 0 && title.at(k) == QLatin1Char('-')) {
        bool ok = false;
        const QString digits = title.mid(k + 1);
        const qulonglong value = digits.isEmpty() ? 0 : digits.toULongLong(&ok);
        // A number too large for 64 bits leaves ok false and goes to the loop below. Leading zeros
        // are lost: Photo-007 tries Photo-8.
        if (digits.isEmpty() || ok) {
            const QString counted = Candidate(folder, title.left(k), value + 1, ext);
            if (!Exists(counted))
                return counted;
        }
    }
    for (qulonglong n = 1;; ++n) {
        const QString candidate = Candidate(folder, title, n, ext);
        if (!Exists(candidate))
            return candidate;
    }
}
