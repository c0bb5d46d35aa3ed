#include "platform/KnownFile.h"

#include "platform/FileOps.h"
#include "platform/NativePath.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

namespace {

// The gate: true when the path holds the file remembered; else state and
// errno tell why not.
bool PassesGate(const CKnownFile& file, KnownFileState* state)
{
    const KnownFileState now = CheckKnownFile(file);
    if (state)
        *state = now;
    if (now == KnownFileState::Same)
        return true;
    errno = now == KnownFileState::Missing ? ENOENT : ESTALE;
    return false;
}

QString FileNameOf(const QString& path)
{
    return DisplayName(path.mid(path.lastIndexOf(u'/') + 1));
}

} // namespace

CKnownFile CKnownFile::Of(const QString& path)
{
    return {path, CFileStamp::Of(path)};
}

KnownFileState CheckKnownFile(const CKnownFile& file)
{
    const CFileStamp now = CFileStamp::Of(file.path);
    if (!now.exists)
        return KnownFileState::Missing;
    return file.stamp.exists && now == file.stamp ? KnownFileState::Same : KnownFileState::Changed;
}

QString KnownFileRefusal(const CKnownFile& file, KnownFileState state)
{
    const QString name = FileNameOf(file.path);
    if (state == KnownFileState::Missing)
        return QStringLiteral("%1 已被其他程序删除或改名，未执行任何操作").arg(name);
    return QStringLiteral("%1 已被其他程序更改，未执行任何操作").arg(name);
}

bool GatedRename(const CKnownFile& from, const QString& to, KnownFileState* state)
{
    return PassesGate(from, state) && MoveFile(from.path, to, false);
}

bool GatedReplace(const CKnownFile& from, const CKnownFile& over, KnownFileState* state)
{
    if (!PassesGate(from, state) || !PassesGate(over, state))
        return false;
    // Across file systems the copy takes a while: over is checked once more
    // right before the copy takes its place.
    if (MoveFileOver(from.path, over.path, over.stamp))
        return true;
    if (errno == ESTALE && state) {
        *state = CheckKnownFile(over);
        errno = ESTALE;
    }
    return false;
}

bool GatedUnlink(const CKnownFile& file, KnownFileState* state)
{
    return PassesGate(file, state) && ::unlink(EncodePath(file.path).constData()) == 0;
}

} // namespace platform
