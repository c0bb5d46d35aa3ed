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
    // File commands.
    ID_RENAME,
    ID_REPEAT_RENAME,
    ID_COPY_MOVE,
    ID_DELETE,
    ID_DELETE_COMPANIONS,
    ID_UNDO_DELETE,
    ID_DUPLICATE,
    ID_REPLACE,
    ID_INSERT,
    ID_ARCHIVE,
    ID_MAIL,
    ID_WALLPAPER_CENTER,
    ID_WALLPAPER_TILE,
    ID_WALLPAPER_STRETCH,
    // Views and dialogs.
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
