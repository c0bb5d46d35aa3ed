/*
 * Turns the state of a photo list into the captions, first choice and item count of a three-way
 * job scope. The state is pulled through one process-wide callback guarded by a mutex; the other
 * functions work on their arguments alone.
 */
#include "base/PhotoScope.h"

#include "platform/NativePath.h"

#include <mutex>

namespace {

std::mutex g_sourceMutex;
std::function<ScopeState()> g_source;

} // namespace

void SetScopeStateSource(std::function<ScopeState()> source)
{
    std::lock_guard lock(g_sourceMutex);
    g_source = std::move(source);
}

ScopeState QueryScopeState()
{
    std::function<ScopeState()> source;
    {
        // Copied under the lock but called after it is released: a source that itself came back to
        // these functions would otherwise deadlock on the non-recursive mutex.
        std::lock_guard lock(g_sourceMutex);
        source = g_source;
    }
    return source ? source() : ScopeState{};
}

QString ScopeCurrentText(const QString& fileName)
{
    return QStringLiteral("当前图片：%1 (&C)").arg(platform::DisplayName(fileName));
}

QString ScopeSelectedText(int selectedCount)
{
    return QStringLiteral("所有选中图片：共%1张 (&S)").arg(selectedCount);
}

QString ScopeAllText(int pictureCount)
{
    return QStringLiteral("所有图片：共%1张 (&A)").arg(pictureCount);
}

int ChooseScopeRadio(const ScopeState& state, int checkId)
{
    if (checkId != 0)
        return checkId;
    // A marked current picture with selectedCount 1 still gives the current radio; from 2 on, the
    // selection.
    return state.currentMarked && state.selectedCount >= 2 ? kIdScopeSelected : kIdScopeCurrent;
}

PhotoScope ScopeFromChecks(bool allChecked, bool selectedChecked)
{
    if (allChecked)
        return SCOPE_ALL;
    return selectedChecked ? SCOPE_SELECTED : SCOPE_CURRENT;
}

int ScopeItemCount(PhotoScope scope, const ScopeState& state)
{
    switch (scope) {
    case SCOPE_ALL:
        return state.pictureCount;
    case SCOPE_SELECTED:
        return state.selectedCount;
    case SCOPE_CURRENT:
        break;
    }
    // Also the answer when the list is empty.
    return 1;
}
