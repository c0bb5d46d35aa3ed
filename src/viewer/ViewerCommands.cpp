/*
 * Holds the viewer's commands as constant tables and answers lookups on them. A key press goes
 * through FindViewerAccelerator to a command id, and FilterOfCommand turns a filter's id into its
 * effect number; a menu is built from the names, the command rows and ViewerMenuText. The tables
 * are joined by command id alone, so a new command with a key needs a row in both kCommands and
 * kAccelerators, and a new filter one in kFilters too. Lookups scan from the top and return the
 * first match.
 */
#include "viewer/ViewerCommands.h"

#include "viewer/VirtualKeys.h"

using namespace viewer_cmd;

namespace {

// Every submenu name used in kCommands occurs here, spelt the same and in the order its group
// first appears there. A group added there under a new name needs its name here as well.
constexpr const char* kMenuNames[] = {"浏览", "跳转", "显示", "选择",     "重命名", "编辑",
                                      "旋转", "滤镜", "邮件", "设为桌面", "文件"};

// Each row gives the id, the submenu name, the label and the key hint. An empty submenu name
// belongs to none of kMenuNames; four rows have a null one, so code that reads the name must allow
// for null, and each of those four is reachable through kAccelerators. The hint is display text
// only and binds no key: changing a shortcut means changing the hint here and the row in
// kAccelerators. Some hints, such as PgUp, + and Shift+Left, have no row there, so
// FindViewerAccelerator returns 0 for those keys.
constexpr ViewerCommand kCommands[] = {
    {ID_EXIF_INFO, "", "EXIF/XMP属性", "F12"},
    {ID_FILE_PROPERTIES, "", "文件属性", "F11"},
    // Browse.
    {ID_PREV, "浏览", "上一张", "PgUp"},
    {ID_NEXT, "浏览", "下一张", "PgDn"},
    {ID_FIRST, "浏览", "首页", "Home"},
    {ID_LAST, "浏览", "末页", "End"},
    {ID_SLIDE_START, "浏览", "启动幻灯片播放", "Ctrl+P"},
    {ID_SLIDE_STOP, "浏览", "停止幻灯片播放", "Ctrl+S"},
    {ID_SHOW_BACKUP, "浏览", "显示备份图片", "Ctrl+Enter"},
    {ID_SWITCH_FONTS, "浏览", "切换到字体", "Ctrl+Tab"},
    // Jump.
    {ID_JUMP_DIALOG, "跳转", "跳转对话框...", "Ctrl+G"},
    {ID_PREV_DAY, "跳转", "前一天的照片", "Shift+Ctrl+D"},
    {ID_NEXT_DAY, "跳转", "后一天的照片", "Ctrl+D"},
    {ID_PREV_SUMMARY, "跳转", "概要信息不同处（向上）", "Shift+F3"},
    {ID_NEXT_SUMMARY, "跳转", "概要信息不同处（向下）", "Ctrl+F3"},
    {ID_PREV_DETAIL, "跳转", "详细信息不同处（向上）", "Shift+F4"},
    {ID_NEXT_DETAIL, "跳转", "详细信息不同处（向下）", "Ctrl+F4"},
    {ID_HISTORY_PREV, "跳转", "历史目录 向前", "Alt+Left"},
    {ID_HISTORY_NEXT, "跳转", "历史目录 向后", "Alt+Right"},
    {ID_PREV_FOLDER, "跳转", "前一个文件夹", "Shift+PgUp"},
    {ID_NEXT_FOLDER, "跳转", "后一个文件夹", "Shift+PgDn"},
    // Display.
    {ID_FORMAT_NAMES, "显示", "格式化图片名称", "Ctrl+F"},
    {ID_TOGGLE_INFO, "显示", "切换信息显示", "Ctrl+I"},
    {ID_HISTOGRAM, "显示", "直方图", "Alt+I"},
    {ID_HISTOGRAM_RGB, nullptr, "显示RGB直方曲线", "Ctrl+Alt+I"},
    {ID_PIXEL_COLOUR, "显示", "像素颜色", "Shift+I"},
    {ID_REFRESH, "显示", "刷新", "F5"},
    {ID_AUTO_ROTATE, "显示", "自动翻转", "Shift+R"},
    {ID_ZOOM_FIT_ENLARGE, "显示", "全屏显示", "Ctrl+H"},
    {ID_ZOOM_IN, "显示", "放大", "+"},
    {ID_ZOOM_OUT, "显示", "缩小", "-"},
    {ID_ZOOM_BEST_FIT, "显示", "最适合", "Back"},
    {ID_ZOOM_ACTUAL, "显示", "原始尺寸", "Tab"},
    // Select.
    {ID_MARK, "选择", "选择本张图片", "SPACE"},
    {ID_MARK_ALL, nullptr, "选择所有图片", "Ctrl+A"},
    {ID_UNMARK_ALL, "选择", "取消所有选择图片", "Ctrl+Shift+A"},
    {ID_INVERT_MARKS, nullptr, "反选所有图片", "Ctrl+Shift+Alt+A"},
    {ID_COMPLEX_SELECT, "选择", "复杂选择对话框...", "Ctrl+S"},
    {ID_RANGE_START, "选择", "设定批量选择(首张)", "Ctrl+,"},
    {ID_RANGE_END, "选择", "设定批量选择(末张)", "Ctrl+Shift+,"},
    {ID_ARCHIVE, "选择", "压缩为RAR文件", "Ctrl+Alt+R"},
    {ID_EXPORT_NAMES, "选择", "导出文件信息到剪贴板", ""},
    {ID_PREV_MARKED, "选择", "上一张选中图片", "Alt+PgUp"},
    {ID_NEXT_MARKED, "选择", "下一张选中图片", "Alt+PgDn"},
    {ID_FIRST_MARKED, "选择", "第一张选中图片", "Alt+Home"},
    {ID_LAST_MARKED, "选择", "最后一张选中图片", "Alt+End"},
    // Rename.
    {ID_RENAME, "重命名", "重命名...", "F2"},
    {ID_REPEAT_RENAME, "重命名", "重复命名", "Alt+R"},
    {ID_NEXT_UNFORMATTED, "重命名", "下一张未格式化图片", "F3"},
    // Edit.
    {ID_RESIZE, "编辑", "缩放...", "Ctrl+R"},
    {ID_CROP, "编辑", "截图", "Ctrl+T"},
    {ID_COPY, "编辑", "拷贝至剪贴板", "Ctrl+C"},
    {ID_COPY_NAME, nullptr, "拷贝文件名", "Ctrl+Shift+C"},
    {ID_COMBINED, "编辑", "图片综合处理...", "Ctrl+E"},
    {ID_MINIMIZE, "编辑", "图片尺寸最小化", "Alt+SPACE"},
    {ID_UNDO, "编辑", "撤销", "Ctrl+Z"},
    {ID_REDO, "编辑", "重做", "Ctrl+Y"},
    {ID_EDIT_RAW, "编辑", "编辑原始图片", "Alt+E"},
    {ID_EDITOR1, "编辑", "edit1", "Alt+1"},
    {ID_EDITOR2, "编辑", "edit2", "Alt+2"},
    {ID_EDITOR3, "编辑", "edit3", "Alt+3"},
    {ID_EDITOR4, "编辑", "edit4", "Alt+4"},
    // Rotate.
    {ID_ROTATE90, "旋转", "90°", "Shift+Left"},
    {ID_ROTATE180, "旋转", "180°", "Shift+UP"},
    {ID_ROTATE270, "旋转", "270°", "Shift+Right"},
    {ID_SAVE_UPRIGHT, "旋转", "自动翻转并保存", "Shift+Down"},
    // Filters.
    {32900, "滤镜", "增强对比", "Alt+C"},
    {32896, "滤镜", "减少对比", "Ctrl+Alt+C"},
    {32898, "滤镜", "增强亮度", "Alt+L"},
    {32897, "滤镜", "减少亮度", "Ctrl+Alt+L"},
    {32837, "滤镜", "增加饱和度", "Alt+S"},
    {32836, "滤镜", "减少饱和度", "Ctrl+Alt+S"},
    {32892, "滤镜", "亮度均衡(色阶均衡)", "Shift+Ctrl+E"},
    {32890, "滤镜", "自动对比(色阶拉伸)", "Shift+Ctrl+L"},
    {32885, "滤镜", "自动颜色(色阶拉伸)", "Shift+Ctrl+B"},
    {32887, "滤镜", "色彩增强(色阶标准化)", "Shift+Ctrl+N"},
    {32906, "滤镜", "柔化", "Shift+Alt+S"},
    {32904, "滤镜", "锐化", "Shift+Alt+H"},
    {32907, "滤镜", "模糊", "Shift+Alt+B"},
    {32908, "滤镜", "浮雕", "Shift+Alt+M"},
    {32910, "滤镜", "雕刻", "Shift+Alt+I"},
    {32909, "滤镜", "边缘", "Shift+Alt+E"},
    {32911, "滤镜", "点阵", "Shift+Alt+D"},
    {32866, "滤镜", "水纹", "Shift+Alt+A"},
    {32905, "滤镜", "灰度", "Shift+Alt+W"},
    // Mail.
    {ID_MAIL, "邮件", "通过邮件发送...", "F8"},
    // Wallpaper.
    {ID_WALLPAPER_CENTER, "设为桌面", "居中", ""},
    {ID_WALLPAPER_TILE, "设为桌面", "平铺", ""},
    {ID_WALLPAPER_STRETCH, "设为桌面", "拉伸", ""},
    // File.
    {ID_COPY_MOVE, "文件", "拷贝转移...", "Ctrl+M"},
    {ID_DELETE, "文件", "删除...", "Del"},
    {ID_DELETE_COMPANIONS, "文件", "删除原始图片", "Alt+Del"},
    {ID_UNDO_DELETE, "文件", "撤销最后一次删除", "Alt+Z"},
    {ID_DUPLICATE, "文件", "复制图片", "Alt+D"},
    {ID_REPLACE, "文件", "选择图片替换...", "Ctrl+W"},
    {ID_INSERT, "文件", "选择图片插入...", "Ins"},
    // Frame commands at the end of the menu.
    {ID_SHOW_MAIN, "", "显示主界面", "Enter"},
    {ID_OPTIONS, "", "选项...", "Ctrl+O"},
    {ID_HELP, "", "帮助", "F1"},
    {ID_EXIT_VIEW, "", "退出图片浏览", "Esc"},
};

// Short forms that keep the rows below readable; they combine with | into one modifier set.
constexpr unsigned C = accel::kCtrl;
constexpr unsigned S = accel::kShift;
constexpr unsigned A = accel::kAlt;

// Each pair of key and modifiers occurs once; a second row for the same pair would never be
// reached. Modifiers must match exactly, which is why Delete has separate rows with and without
// Shift for the same command. Letters are stored as capitals, so a key code has to arrive in that
// form: 'o' would not find the row of 'O'.
constexpr ViewerAccelerator kAccelerators[] = {
    {vk::Fn(12), 0, ID_EXIF_INFO},
    {vk::Fn(11), 0, ID_FILE_PROPERTIES},
    {vk::kReturn, 0, ID_SHOW_MAIN},
    {'O', C, ID_OPTIONS},
    {vk::kEscape, 0, ID_EXIT_VIEW},
    {vk::kHome, 0, ID_FIRST},
    {vk::kEnd, 0, ID_LAST},
    {'P', C, ID_SLIDE_START},
    {vk::kReturn, C, ID_SHOW_BACKUP},
    {vk::kTab, C, ID_SWITCH_FONTS},
    {'G', C, ID_JUMP_DIALOG},
    {'D', C | S, ID_PREV_DAY},
    {'D', C, ID_NEXT_DAY},
    {vk::Fn(3), S, ID_PREV_SUMMARY},
    {vk::Fn(3), C, ID_NEXT_SUMMARY},
    {vk::Fn(4), S, ID_PREV_DETAIL},
    {vk::Fn(4), C, ID_NEXT_DETAIL},
    {vk::kLeft, A, ID_HISTORY_PREV},
    {vk::kRight, A, ID_HISTORY_NEXT},
    {'F', C, ID_FORMAT_NAMES},
    {'I', C, ID_TOGGLE_INFO},
    {'I', A, ID_HISTOGRAM},
    {'I', C | A, ID_HISTOGRAM_RGB},
    {vk::Fn(5), 0, ID_REFRESH},
    {'H', C, ID_ZOOM_FIT_ENLARGE},
    {vk::kBack, 0, ID_ZOOM_BEST_FIT},
    {vk::kTab, 0, ID_ZOOM_ACTUAL},
    {'A', C, ID_MARK_ALL},
    {'A', C | S, ID_UNMARK_ALL},
    {'A', C | S | A, ID_INVERT_MARKS},
    {'S', C, ID_COMPLEX_SELECT},
    {vk::kOemComma, C, ID_RANGE_START},
    {vk::kOemComma, C | S, ID_RANGE_END},
    {'R', C | A, ID_ARCHIVE},
    {vk::kPrior, A, ID_PREV_MARKED},
    {vk::kNext, A, ID_NEXT_MARKED},
    {vk::kHome, A, ID_FIRST_MARKED},
    {vk::kEnd, A, ID_LAST_MARKED},
    {vk::Fn(2), 0, ID_RENAME},
    {'R', A, ID_REPEAT_RENAME},
    {vk::Fn(3), 0, ID_NEXT_UNFORMATTED},
    {'R', C, ID_RESIZE},
    {'T', C, ID_CROP},
    {'C', C, ID_COPY},
    {'C', C | S, ID_COPY_NAME},
    {vk::Fn(8), 0, ID_MAIL},
    {'E', C, ID_COMBINED},
    {vk::kSpace, A, ID_MINIMIZE},
    {'Z', C, ID_UNDO},
    {'Y', C, ID_REDO},
    {'Z', A, ID_UNDO_DELETE},
    {'E', A, ID_EDIT_RAW},
    {'C', A, 32900},
    {'C', C | A, 32896},
    {'L', A, 32898},
    {'L', C | A, 32897},
    {'S', A, 32837},
    {'S', C | A, 32836},
    {'E', C | S, 32892},
    {'L', C | S, 32890},
    {'B', C | S, 32885},
    {'N', C | S, 32887},
    {'S', S | A, 32906},
    {'H', S | A, 32904},
    {'B', S | A, 32907},
    {'M', S | A, 32908},
    {'I', S | A, 32910},
    {'E', S | A, 32909},
    {'D', S | A, 32911},
    {'A', S | A, 32866},
    {'W', S | A, 32905},
    {'M', C, ID_COPY_MOVE},
    {vk::kDelete, 0, ID_DELETE},
    {vk::kDelete, S, ID_DELETE},
    {vk::kDelete, A, ID_DELETE_COMPANIONS},
    // The help page and the options' hint name this key for it.
    {vk::kDelete, C, ID_DELETE_COMPANIONS},
    {'D', A, ID_DUPLICATE},
    {'W', C, ID_REPLACE},
    {vk::kInsert, 0, ID_INSERT},
};

// Pairs a filter's command id with the number of the effect it runs.
struct FilterRow
{
    int id;
    int filter;
};

// The ids follow no usable sequence, so the effect number cannot be computed from them: 32900 is
// effect 1, 32896 is 2 and 32898 is 3. The numbers run from 1 to 19, the range ApplyFilterToFile
// takes, and the rows keep the order of the filter group in kCommands. No row uses 0, which leaves
// it free to mean "not a filter".
constexpr FilterRow kFilters[] = {
    {32900, 1},  {32896, 2},  {32898, 3},  {32897, 4},  {32837, 5},  {32836, 6},  {32892, 7},
    {32890, 8},  {32885, 9},  {32887, 10}, {32906, 11}, {32904, 12}, {32907, 13}, {32908, 14},
    {32910, 15}, {32909, 16}, {32911, 17}, {32866, 18}, {32905, 19},
};

} // namespace

// The span refers to a constant table with static storage, so it stays valid for the whole run and
// may be kept.
std::span<const ViewerCommand> ViewerCommands()
{
    return kCommands;
}

// The pointer leads into kCommands itself, so it never dangles and must not be freed. An unknown
// id gives null, which the caller has to check before passing the row to ViewerMenuText.
const ViewerCommand* FindViewerCommand(int id)
{
    for (const ViewerCommand& command : kCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

std::span<const char* const> ViewerMenuNames()
{
    return kMenuNames;
}

std::span<const ViewerAccelerator> ViewerAccelerators()
{
    return kAccelerators;
}

// Ctrl+D gives ID_NEXT_DAY, while Ctrl+Shift+D is a different set and gives ID_PREV_DAY. An extra
// bit in modifiers, for instance a keypad flag, would make every row miss, so callers pass only
// the accel bits. 0 means the key is not bound here.
int FindViewerAccelerator(unsigned key, unsigned modifiers)
{
    for (const ViewerAccelerator& row : kAccelerators)
        if (row.key == key && row.modifiers == modifiers)
            return row.id;
    return 0;
}

// Lets one handler serve all filter commands: a nonzero result is the effect to run, 0 means the
// id belongs to some other command.
int FilterOfCommand(int id)
{
    for (const FilterRow& row : kFilters)
        if (row.id == id)
            return row.filter;
    return 0;
}

QString ViewerMenuText(const ViewerCommand& command)
{
    // The labels are narrow literals with Chinese text, so they have to be decoded as UTF-8; a
    // Latin-1 conversion would garble them.
    QString text = QString::fromUtf8(command.label);
    // Qt menus show what follows a tab in the shortcut column, so ID_REFRESH ends in a tab and F5.
    // A null or empty hint, as on the wallpaper rows, adds no tab.
    if (command.hint && *command.hint)
        text += u'\t' + QString::fromUtf8(command.hint);
    return text;
}
