#include "viewer/NotBuiltCommands.h"

#include "viewer/ViewerCommands.h"

#include <algorithm>

using namespace viewer_cmd;

namespace {

// One line per command, grouped by the work it waits for; README.md lists
// the same under "What it does not do".
constexpr int kNotBuilt[] = {
    // Views and dialogs.
    ID_SWITCH_FONTS,
};

} // namespace

std::span<const int> NotBuiltCommands()
{
    return kNotBuilt;
}

bool IsNotBuiltCommand(int id)
{
    return std::find(std::begin(kNotBuilt), std::end(kNotBuilt), id) != std::end(kNotBuilt);
}

QString NotBuiltNotice()
{
    return QStringLiteral("此功能尚未完成");
}
