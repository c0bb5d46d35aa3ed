#include "viewer/NotBuiltCommands.h"

#include "viewer/ViewerCommands.h"

#include <algorithm>

using namespace viewer_cmd;

namespace {

// One line per command, grouped by the work it waits for; README.md lists
// the same under "What it does not do".
constexpr int kNotBuilt[] = {
    // Picture edits and their undo.
    ID_RESIZE,
    ID_CROP,
    ID_COMBINED,
    ID_MINIMIZE,
    ID_UNDO,
    ID_REDO,
    ID_EDIT_RAW,
    ID_EDITOR1,
    ID_EDITOR2,
    ID_EDITOR3,
    ID_EDITOR4,
    ID_ROTATE90,
    ID_ROTATE180,
    ID_ROTATE270,
    // The filters.
    32900,
    32896,
    32898,
    32897,
    32837,
    32836,
    32892,
    32890,
    32885,
    32887,
    32906,
    32904,
    32907,
    32908,
    32910,
    32909,
    32911,
    32866,
    32905,
    // File commands.
    ID_RENAME,
    ID_ARCHIVE,
    ID_MAIL,
    ID_WALLPAPER_CENTER,
    ID_WALLPAPER_TILE,
    ID_WALLPAPER_STRETCH,
    // Views and dialogs.
    ID_SHOW_BACKUP,
    ID_HISTOGRAM,
    ID_HISTOGRAM_RGB,
    ID_JUMP_DIALOG,
    ID_COMPLEX_SELECT,
    ID_OPTIONS,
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
