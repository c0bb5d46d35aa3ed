#include "fonts/FontCommands.h"

#include "base/TextUtils.h"
#include "viewer/VirtualKeys.h"

#include <algorithm>

using namespace font_cmd;

namespace {

constexpr FontCommand kCommands[] = {
    {ID_EXIT, "", "退出字体浏览", "Esc"},
    {ID_SHOW_MAIN, "", "显示主界面", "Enter"},
    {ID_REFRESH, "", "刷新", "F5"},
    {0, "", nullptr, nullptr},
    {ID_FIRST, "", "首页", "Home"},
    {ID_LAST, "", "末页", "End"},
    {ID_PREV, "", "上一张", "PgUp"},
    {ID_NEXT, "", "下一张", "PgDn"},
    {0, "", nullptr, nullptr},
    {ID_ZOOM_IN, "", "放大", "+"},
    {ID_ZOOM_OUT, "", "缩小", "-"},
    {ID_RESTORE, "", "恢复", "Back"},
    {ID_BOLD, kFontFormatMenu, "加粗", "Ctrl+B"},
    {ID_ITALIC, kFontFormatMenu, "倾斜", "Ctrl+I"},
    {ID_UNDERLINE, kFontFormatMenu, "下划线", "Ctrl+U"},
    {ID_STRIKEOUT, kFontFormatMenu, "删除线", "Ctrl+S"},
    {0, kFontFormatMenu, nullptr, nullptr},
    {ID_STANDARD_TEXT, kFontFormatMenu, "标准字符集", "Ctrl+F"},
    {ID_SET_TEXT, kFontFormatMenu, "设置显示字符...", "F2"},
    {0, "", nullptr, nullptr},
    {ID_SWITCH_PICTURES, "", "切换到图片", "Ctrl+Tab"},
    {ID_INSTALL, "", "安装字体", "Alt+I"},
};

constexpr unsigned N = accel::kNone;
constexpr unsigned C = accel::kCtrl;
constexpr unsigned A = accel::kAlt;

constexpr FontAccelerator kAccelerators[] = {
    {{vk::kEscape, N}, ID_EXIT},
    {{vk::kReturn, N}, ID_SHOW_MAIN},
    {{vk::Fn(5), N}, ID_REFRESH},
    {{vk::kBack, N}, ID_RESTORE},
    {{vk::kTab, N}, ID_RESTORE},
    {{vk::kHome, N}, ID_FIRST},
    {{vk::kEnd, N}, ID_LAST},
    {{vk::kPrior, N}, ID_PREV},
    {{vk::kLeft, N}, ID_PREV},
    {{vk::kUp, N}, ID_PREV},
    {{vk::kNext, N}, ID_NEXT},
    {{vk::kRight, N}, ID_NEXT},
    {{vk::kDown, N}, ID_NEXT},
    {{vk::kPrior, C}, ID_BACK_TENTH},
    {{vk::kLeft, C}, ID_BACK_TENTH},
    {{vk::kUp, C}, ID_BACK_TENTH},
    {{vk::kNext, C}, ID_FORWARD_TENTH},
    {{vk::kRight, C}, ID_FORWARD_TENTH},
    {{vk::kDown, C}, ID_FORWARD_TENTH},
    {{'F', C}, ID_STANDARD_TEXT},
    {{'B', C}, ID_BOLD},
    {{'I', C}, ID_ITALIC},
    {{'U', C}, ID_UNDERLINE},
    {{'S', C}, ID_STRIKEOUT},
    {{vk::Fn(2), N}, ID_SET_TEXT},
    {{vk::kTab, C}, ID_SWITCH_PICTURES},
    {{'I', A}, ID_INSTALL},
};

FontKeyDecision Make(FontKeyAction action, int command = 0)
{
    return {action, command};
}

} // namespace

std::span<const FontCommand> FontCommands()
{
    return kCommands;
}

const FontCommand* FindFontCommand(int id)
{
    const auto it = std::find_if(std::begin(kCommands), std::end(kCommands),
                                 [id](const FontCommand& c) { return c.label && c.id == id; });
    return it == std::end(kCommands) ? nullptr : &*it;
}

std::span<const FontAccelerator> FontAccelerators()
{
    return kAccelerators;
}

int FindFontAccelerator(ViewerKeyChord chord)
{
    for (const FontAccelerator& row : kAccelerators) {
        if (row.chord == chord)
            return row.id;
    }
    return 0;
}

QString FontMenuText(const FontCommand& command, bool customText)
{
    if (command.id == ID_STANDARD_TEXT && !customText)
        return QStringLiteral("自定义字符    Ctrl+F");
    return QString::fromUtf8(command.label) + u'\t' + QString::fromUtf8(command.hint);
}

FontKeyDecision DecideFontKey(const ViewerKeyInput& in)
{
    if (in.alt && in.key == vk::Fn(4))
        return Make(FontKeyAction::CloseProgram);
    if (!in.alt) {
        if (in.key >= '0' && in.key <= '9')
            return Make(FontKeyAction::Consume);
        switch (in.key) {
        case vk::kF1:
            return Make(FontKeyAction::Help);
        case vk::kApps:
            return Make(FontKeyAction::ContextMenu);
        case vk::kAdd:
        case vk::kOemPlus:
            return Make(FontKeyAction::Command, ID_ZOOM_IN);
        case vk::kSubtract:
        case vk::kOemMinus:
            return Make(FontKeyAction::Command, ID_ZOOM_OUT);
        default:
            break;
        }
    }
    if (const int id = FindFontAccelerator(ViewerKeyChordOf(in)))
        return Make(FontKeyAction::Command, id);
    if (IsModifierKey(in.key))
        return Make(FontKeyAction::Consume);
    return Make(FontKeyAction::Undefined);
}
