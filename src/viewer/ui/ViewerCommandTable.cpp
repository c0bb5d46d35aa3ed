// The viewer's command table: one row per command, in the order of the
// context menu. To add a command, give it a number (viewer/ViewerCommands.h),
// a row here and a handler. The viewer runs a command's guards before its
// handler whether a key, the menu or another window asks for it
// (CPhotoView::OnCommand). Keys whose meaning depends on the viewer's state
// (the arrows, Page Up and Down, Space, + and -, Shift+I, Shift+R, F1 and
// the Alt digits) are the key map's (viewer/ViewerKeyMap.cpp); the rest are
// the keys column here.
#include "viewer/ui/ViewerCommandTable.h"

#include "browser/PhotoList.h"
#include "viewer/VirtualKeys.h"
#include "viewer/ui/ArchiveCommand.h"
#include "viewer/ui/CombineCommand.h"
#include "viewer/ui/CopyMoveCommand.h"
#include "viewer/ui/FileCommands.h"
#include "viewer/ui/HistogramWnd.h"
#include "viewer/ui/MailCommand.h"
#include "viewer/ui/PhotoView.h"
#include "viewer/ui/PictureEditCommands.h"
#include "viewer/ui/ResizeCommand.h"
#include "viewer/ui/SelectionCommands.h"

using namespace viewer_cmd;
using namespace viewer_guard;

namespace {

using V = CPhotoView;

constexpr unsigned C = accel::kCtrl;
constexpr unsigned S = accel::kShift;
constexpr unsigned A = accel::kAlt;

constexpr ViewerKeyChord F(int n, unsigned modifiers = 0)
{
    return {vk::Fn(n), modifiers};
}

constexpr const char* kMenuNames[] = {"浏览", "跳转", "显示", "选择",     "重命名", "编辑",
                                      "旋转", "滤镜", "邮件", "设为桌面", "文件"};

// Handlers that differ only by a number.
template <int angle> void Rotate(V& view)
{
    RotatePicture(view, angle);
}

template <int effect> void Filter(V& view)
{
    ApplyFilter(view, effect);
}

template <int n> void Editor(V& view)
{
    EditWithExternalProgram(view, n, view.IsEditorBackupFirst());
}

template <int style> void Wallpaper(V& view)
{
    SetWallpaper(view, style);
}

} // namespace

std::span<const ViewerCommandRow> ViewerCommandTable()
{
    // clang-format off
    static constexpr ViewerCommandRow kRows[] = {
        {ID_EXIF_INFO, "", "EXIF/XMP属性", "F12", {F(12)}, kNone, [](V& v) { v.OnExifInfo(); }},
        {ID_FILE_PROPERTIES, "", "文件属性", "F11", {F(11)}, kNone, [](V& v) { v.OnFileProperties(); }},
        // Browse.
        {ID_PREV, "浏览", "上一张", "PgUp", {}, kNone, [](V& v) { v.Navigate(v.List().GoPrev(), 1, true); }, "PageUp,UP,LEFT"},
        {ID_NEXT, "浏览", "下一张", "PgDn", {}, kNone, [](V& v) { v.Navigate(v.List().GoNext(), 2, true); }, "PageDown,DOWN,RIGHT"},
        {ID_FIRST, "浏览", "首页", "Home", {{vk::kHome}}, kNone, [](V& v) { v.Navigate(v.List().GoFirst(), 0, true); }},
        {ID_LAST, "浏览", "末页", "End", {{vk::kEnd}}, kNone, [](V& v) { v.Navigate(v.List().GoLast(), 0, true); }},
        {ID_SLIDE_START, "浏览", "启动幻灯片播放", "Ctrl+P", {{'P', C}}, kNone, [](V& v) { v.OnSlideshowStart(); }},
        // Ctrl+S is the selection dialog; during a slideshow 'S', Esc and Pause stop it (the key map).
        {ID_SLIDE_STOP, "浏览", "停止幻灯片播放", "Ctrl+S", {}, kNone, [](V& v) { v.OnSlideshowStop(); }, "Ctrl+S 或 ESC"},
        {ID_SHOW_BACKUP, "浏览", "显示备份图片", "Ctrl+Enter", {{vk::kReturn, C}}, kNone, [](V& v) { ToggleBackupView(v); }},
        {ID_SWITCH_FONTS, "浏览", "切换到字体", "Ctrl+Tab", {{vk::kTab, C}}, kNone, [](V& v) { v.OnSwitchFonts(); }, "Ctrl+TAB"},
        // Jump.
        {ID_JUMP_DIALOG, "跳转", "跳转对话框...", "Ctrl+G", {{'G', C}}, kNone, [](V& v) { RunJumpDialog(v); }},
        {ID_PREV_DAY, "跳转", "前一天的照片", "Shift+Ctrl+D", {{'D', C | S}}, kNone, [](V& v) { v.Jump(v.List().GoPrevDay(v.GetMetadata())); }},
        {ID_NEXT_DAY, "跳转", "后一天的照片", "Ctrl+D", {{'D', C}}, kNone, [](V& v) { v.Jump(v.List().GoNextDay(v.GetMetadata())); }},
        {ID_PREV_SUMMARY, "跳转", "概要信息不同处（向上）", "Shift+F3", {F(3, S)}, kNone, [](V& v) { v.Jump(v.List().GoPrevDifferentSummary()); }},
        {ID_NEXT_SUMMARY, "跳转", "概要信息不同处（向下）", "Ctrl+F3", {F(3, C)}, kNone, [](V& v) { v.Jump(v.List().GoNextDifferentSummary()); }},
        {ID_PREV_DETAIL, "跳转", "详细信息不同处（向上）", "Shift+F4", {F(4, S)}, kNone, [](V& v) { v.Jump(v.List().GoPrevDifferentDetail()); }},
        {ID_NEXT_DETAIL, "跳转", "详细信息不同处（向下）", "Ctrl+F4", {F(4, C)}, kNone, [](V& v) { v.Jump(v.List().GoNextDifferentDetail()); }},
        {ID_HISTORY_PREV, "跳转", "历史目录 向前", "Alt+Left", {{vk::kLeft, A}}, kNone, [](V& v) { v.OnHistory(false); }},
        {ID_HISTORY_NEXT, "跳转", "历史目录 向后", "Alt+Right", {{vk::kRight, A}}, kNone, [](V& v) { v.OnHistory(true); }},
        {ID_PREV_FOLDER, "跳转", "前一个文件夹", "Shift+PgUp", {}, kNone, [](V& v) { v.OnSiblingFolder(false); }, "Shift+PageUp"},
        {ID_NEXT_FOLDER, "跳转", "后一个文件夹", "Shift+PgDn", {}, kNone, [](V& v) { v.OnSiblingFolder(true); }, "Shift+PageDown"},
        // Display.
        {ID_FORMAT_NAMES, "显示", "格式化图片名称", "Ctrl+F", {{'F', C}}, kNone, [](V& v) { v.OnFormatNames(); }, "Ctrl+F "},
        {ID_TOGGLE_INFO, "显示", "切换信息显示", "Ctrl+I", {{'I', C}}, kNone, [](V& v) { v.OnToggleInfo(); }},
        {ID_HISTOGRAM, "显示", "直方图", "Alt+I", {{'I', A}}, kNone, [](V& v) { v.OnHistogram(); }},
        {ID_HISTOGRAM_RGB, nullptr, "显示RGB直方曲线", "Ctrl+Alt+I", {{'I', C | A}}, kNone, [](V& v) { v.GetHistogramWnd()->ToggleRgb(); }},
        {ID_PIXEL_COLOUR, "显示", "像素颜色", "Shift+I", {}, kNone, [](V& v) { v.Readout().Toggle(); }},
        {ID_REFRESH, "显示", "刷新", "F5", {F(5)}, kNone, [](V& v) { v.OnRefresh(); }},
        {ID_AUTO_ROTATE, "显示", "自动翻转", "Shift+R", {}, kNone, [](V& v) { v.OnAutoRotate(); }},
        {ID_ZOOM_FIT_ENLARGE, "显示", "全屏显示", "Ctrl+H", {{'H', C}}, kNone, [](V& v) { v.SetZoomMode(zoom_mode::kFitEnlarge); }},
        {ID_ZOOM_IN, "显示", "放大", "+", {}, kNone, [](V& v) { v.OnZoomStep(true); }, "Ctrl++"},
        {ID_ZOOM_OUT, "显示", "缩小", "-", {}, kNone, [](V& v) { v.OnZoomStep(false); }, "Ctrl+-"},
        {ID_ZOOM_BEST_FIT, "显示", "最适合", "Back", {{vk::kBack}}, kNone, [](V& v) { v.SetZoomMode(zoom_mode::kBestFit); }, "BackSpace"},
        {ID_ZOOM_ACTUAL, "显示", "原始尺寸", "Tab", {{vk::kTab}}, kNone, [](V& v) { v.SetZoomMode(zoom_mode::kDisplaySize); }, "TAB"},
        // Select.
        {ID_MARK, "选择", "选择本张图片", "SPACE", {}, kNone, [](V& v) { v.OnMark(); }},
        {ID_MARK_ALL, nullptr, "选择所有图片", "Ctrl+A", {{'A', C}}, kNone, [](V& v) { v.SetAllMarks(1); }},
        {ID_UNMARK_ALL, "选择", "取消所有选择图片", "Ctrl+Shift+A", {{'A', C | S}}, kNone, [](V& v) { v.SetAllMarks(0); }},
        {ID_INVERT_MARKS, nullptr, "反选所有图片", "Ctrl+Shift+Alt+A", {{'A', C | S | A}}, kNone, [](V& v) { v.InvertMarks(); }},
        {ID_COMPLEX_SELECT, "选择", "复杂选择对话框...", "Ctrl+S", {{'S', C}}, kNone, [](V& v) { RunComplexSelect(v); }},
        {ID_RANGE_START, "选择", "设定批量选择(首张)", "Ctrl+,", {{vk::kOemComma, C}}, kNone, [](V& v) { v.OnRangeStart(); }},
        {ID_RANGE_END, "选择", "设定批量选择(末张)", "Ctrl+Shift+,", {{vk::kOemComma, C | S}}, kNone, [](V& v) { v.OnRangeEnd(); }},
        {ID_ARCHIVE, "选择", "压缩为RAR文件", "Ctrl+Alt+R", {{'R', C | A}}, kNone, [](V& v) { ArchiveMarkedPictures(v); }},
        {ID_EXPORT_NAMES, "选择", "导出文件信息到剪贴板", "", {}, kNone, [](V& v) { v.OnExportNames(); }},
        {ID_PREV_MARKED, "选择", "上一张选中图片", "Alt+PgUp", {{vk::kPrior, A}}, kNone, [](V& v) { v.Navigate(v.List().GoPrevSelected(), 1, false); }, "Alt+PageUp"},
        {ID_NEXT_MARKED, "选择", "下一张选中图片", "Alt+PgDn", {{vk::kNext, A}}, kNone, [](V& v) { v.Navigate(v.List().GoNextSelected(), 2, false); }, "Alt+PageDown"},
        {ID_FIRST_MARKED, "选择", "第一张选中图片", "Alt+Home", {{vk::kHome, A}}, kNone, [](V& v) { v.Navigate(v.List().GoFirstSelected(), 0, false); }},
        {ID_LAST_MARKED, "选择", "最后一张选中图片", "Alt+End", {{vk::kEnd, A}}, kNone, [](V& v) { v.Navigate(v.List().GoLastSelected(), 0, false); }},
        // Rename.
        {ID_RENAME, "重命名", "重命名...", "F2", {F(2)}, kChange, [](V& v) { OnRename(v); }},
        {ID_REPEAT_RENAME, "重命名", "重复命名", "Alt+R", {{'R', A}}, kChange, [](V& v) { OnRepeatRename(v); }},
        {ID_NEXT_UNFORMATTED, "重命名", "下一张未格式化图片", "F3", {F(3)}, kNone, [](V& v) { v.Jump(v.List().GoNextUnformatted(v.GetMetadata())); }},
        // Edit.
        {ID_RESIZE, "编辑", "缩放...", "Ctrl+R", {{'R', C}}, kEdit, [](V& v) { RunResizeCommand(v); }},
        {ID_CROP, "编辑", "截图", "Ctrl+T", {{'T', C}}, kEdit, [](V& v) { v.Crop().OnCommand(); }},
        {ID_COPY, "编辑", "拷贝至剪贴板", "Ctrl+C", {{'C', C}}, kNone, [](V& v) { v.OnCopy(); }},
        {ID_COPY_NAME, nullptr, "拷贝文件名", "Ctrl+Shift+C", {{'C', C | S}}, kNone, [](V& v) { v.OnCopyName(); }},
        {ID_COMBINED, "编辑", "图片综合处理...", "Ctrl+E", {{'E', C}}, kChange, [](V& v) { RunCombineDialog(v); }},
        {ID_MINIMIZE, "编辑", "图片尺寸最小化", "Alt+SPACE", {{vk::kSpace, A}}, kRaw | kModify, [](V& v) { MinimizeFileSize(v); }},
        {ID_UNDO, "编辑", "撤销", "Ctrl+Z", {{'Z', C}}, kModify, [](V& v) { UndoOrRedo(v, false); }},
        {ID_REDO, "编辑", "重做", "Ctrl+Y", {{'Y', C}}, kModify, [](V& v) { UndoOrRedo(v, true); }},
        {ID_EDIT_RAW, "编辑", "编辑原始图片", "Alt+E", {{'E', A}}, kChange, [](V& v) { EditRawFile(v); }},
        {ID_EDITOR1, "编辑", "edit1", "Alt+1", {}, kChange, &Editor<1>},
        {ID_EDITOR2, "编辑", "edit2", "Alt+2", {}, kChange, &Editor<2>},
        {ID_EDITOR3, "编辑", "edit3", "Alt+3", {}, kChange, &Editor<3>},
        {ID_EDITOR4, "编辑", "edit4", "Alt+4", {}, kChange, &Editor<4>},
        // Rotate: the angles are clockwise.
        {ID_ROTATE90, "旋转", "90°", "Shift+Right", {}, kEdit, &Rotate<90>},
        {ID_ROTATE180, "旋转", "180°", "Shift+UP", {}, kEdit, &Rotate<180>, "Shift+Up"},
        {ID_ROTATE270, "旋转", "270°", "Shift+Left", {}, kEdit, &Rotate<270>},
        {ID_SAVE_UPRIGHT, "旋转", "自动翻转并保存", "Shift+Down", {}, kRaw | kModify, [](V& v) { SaveUprightCommand(v); }},
        // Filters.
        {ID_MORE_CONTRAST, "滤镜", "增强对比", "Alt+C", {{'C', A}}, kEdit, &Filter<1>},
        {ID_LESS_CONTRAST, "滤镜", "减少对比", "Ctrl+Alt+C", {{'C', C | A}}, kEdit, &Filter<2>},
        {ID_MORE_BRIGHTNESS, "滤镜", "增强亮度", "Alt+L", {{'L', A}}, kEdit, &Filter<3>},
        {ID_LESS_BRIGHTNESS, "滤镜", "减少亮度", "Ctrl+Alt+L", {{'L', C | A}}, kEdit, &Filter<4>},
        {ID_MORE_SATURATION, "滤镜", "增加饱和度", "Alt+S", {{'S', A}}, kEdit, &Filter<5>},
        {ID_LESS_SATURATION, "滤镜", "减少饱和度", "Ctrl+Alt+S", {{'S', C | A}}, kEdit, &Filter<6>},
        {ID_EQUALIZE, "滤镜", "亮度均衡(色阶均衡)", "Shift+Ctrl+E", {{'E', C | S}}, kEdit, &Filter<7>, "Ctrl+Shift+E"},
        {ID_AUTO_CONTRAST, "滤镜", "自动对比(色阶拉伸)", "Shift+Ctrl+L", {{'L', C | S}}, kEdit, &Filter<8>, "Ctrl+Shift+L"},
        {ID_AUTO_COLOUR, "滤镜", "自动颜色(色阶拉伸)", "Shift+Ctrl+B", {{'B', C | S}}, kEdit, &Filter<9>, "Ctrl+Shift+B"},
        {ID_NORMALIZE, "滤镜", "色彩增强(色阶标准化)", "Shift+Ctrl+N", {{'N', C | S}}, kEdit, &Filter<10>, "Ctrl+Shift+N"},
        {ID_SOFTEN, "滤镜", "柔化", "Shift+Alt+S", {{'S', S | A}}, kEdit, &Filter<11>},
        {ID_SHARPEN, "滤镜", "锐化", "Shift+Alt+H", {{'H', S | A}}, kEdit, &Filter<12>},
        {ID_BLUR, "滤镜", "模糊", "Shift+Alt+B", {{'B', S | A}}, kEdit, &Filter<13>},
        {ID_EMBOSS, "滤镜", "浮雕", "Shift+Alt+M", {{'M', S | A}}, kEdit, &Filter<14>},
        {ID_ENGRAVE, "滤镜", "雕刻", "Shift+Alt+I", {{'I', S | A}}, kEdit, &Filter<15>},
        {ID_EDGES, "滤镜", "边缘", "Shift+Alt+E", {{'E', S | A}}, kEdit, &Filter<16>},
        {ID_DOTS, "滤镜", "点阵", "Shift+Alt+D", {{'D', S | A}}, kEdit, &Filter<17>},
        {ID_RIPPLE, "滤镜", "水纹", "Shift+Alt+A", {{'A', S | A}}, kEdit, &Filter<18>},
        {ID_GREY, "滤镜", "灰度", "Shift+Alt+W", {{'W', S | A}}, kEdit, &Filter<19>},
        // Mail.
        {ID_MAIL, "邮件", "通过邮件发送...", "F8", {F(8)}, kNone, [](V& v) { SendByMail(v); }},
        // Wallpaper.
        {ID_WALLPAPER_CENTER, "设为桌面", "居中", "", {}, kModify, &Wallpaper<0>},
        {ID_WALLPAPER_TILE, "设为桌面", "平铺", "", {}, kModify, &Wallpaper<1>},
        {ID_WALLPAPER_STRETCH, "设为桌面", "拉伸", "", {}, kModify, &Wallpaper<2>},
        // File.
        {ID_COPY_MOVE, "文件", "拷贝转移...", "Ctrl+M", {{'M', C}}, kModify, [](V& v) { CopyOrMove(v); }},
        {ID_DELETE, "文件", "删除...", "Del", {{vk::kDelete}, {vk::kDelete, S}}, kChange, [](V& v) { OnDelete(v); }, "DEL"},
        // The help page and the options' hint name Ctrl+Del for it.
        {ID_DELETE_COMPANIONS, "文件", "删除原始图片", "Alt+Del", {{vk::kDelete, A}, {vk::kDelete, C}}, kChange, [](V& v) { DeleteCompanionFiles(v); }, "Ctrl+DEL"},
        {ID_UNDO_DELETE, "文件", "撤销最后一次删除", "Alt+Z", {{'Z', A}}, kModify, [](V& v) { UndoDelete(v); }},
        {ID_DUPLICATE, "文件", "复制图片", "Alt+D", {{'D', A}}, kChange, [](V& v) { DuplicatePicture(v); }},
        {ID_REPLACE, "文件", "选择图片替换...", "Ctrl+W", {{'W', C}}, kModify, [](V& v) { ReplaceOrInsertPicture(v, true); }},
        {ID_INSERT, "文件", "选择图片插入...", "Ins", {{vk::kInsert}}, kModify, [](V& v) { ReplaceOrInsertPicture(v, false); }},
        // Frame commands at the end of the menu.
        {ID_SHOW_MAIN, "", "显示主界面", "Enter", {{vk::kReturn}}, kNone, [](V& v) { v.OnShowMain(); }, "Enter "},
        {ID_OPTIONS, "", "选项...", "Ctrl+O", {{'O', C}}, kNone, [](V& v) { v.OnOptions(); }, "Ctrl+O "},
        {ID_HELP, "", "帮助", "F1", {}, kNone, [](V& v) { v.OnHelp(); }, "F1 "},
        {ID_EXIT_VIEW, "", "退出图片浏览", "Esc", {{vk::kEscape}}, kNone, [](V& v) { v.OnEscape(); }, "ESC "},
    };
    // clang-format on
    return kRows;
}

const ViewerCommandRow* FindViewerCommand(int id)
{
    for (const ViewerCommandRow& row : ViewerCommandTable())
        if (row.id == id)
            return &row;
    return nullptr;
}

int FindViewerCommandByKey(ViewerKeyChord chord)
{
    if (chord.key == 0)
        return 0;
    for (const ViewerCommandRow& row : ViewerCommandTable())
        for (const ViewerKeyChord& key : row.keys)
            if (key == chord)
                return row.id;
    return 0;
}

std::span<const char* const> ViewerMenuNames()
{
    return kMenuNames;
}

QString ViewerMenuText(const ViewerCommandRow& row)
{
    QString text = QString::fromUtf8(row.label);
    if (row.hint && *row.hint)
        text += u'\t' + QString::fromUtf8(row.hint);
    return text;
}

QString ViewerHelpKeys(const ViewerCommandRow& row)
{
    return QString::fromUtf8(row.helpKeys ? row.helpKeys : row.hint);
}

QString NotBuiltNotice()
{
    return QStringLiteral("此功能尚未完成");
}
