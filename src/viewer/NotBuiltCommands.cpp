#include "viewer/NotBuiltCommands.h"

#include "viewer/ViewerCommands.h"

#include <algorithm>
#include <array>

namespace {

// One line per command, grouped by the work it waits for; README.md lists
// the same under "What it does not do". Every command is built now.
constexpr std::array<int, 0> kNotBuilt{};

} // namespace

std::span<const int> NotBuiltCommands()
{
    return kNotBuilt;
}

bool IsNotBuiltCommand(int id)
{
    return std::find(kNotBuilt.begin(), kNotBuilt.end(), id) != kNotBuilt.end();
}

QString NotBuiltNotice()
{
    return QStringLiteral("此功能尚未完成");
}
