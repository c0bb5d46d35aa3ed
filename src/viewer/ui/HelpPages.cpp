/*
 * Turns constant tables of shortcuts and introduction paragraphs into formatted text in a
 * QTextDocument. FillHelpPage is the way in: it empties the document, sets the tab stop and then
 * hands one cursor to either the introduction writer or the shortcut page writer. Both go through
 * WriteText, which turns line breaks into paragraphs, so text, breaks and formats must be written
 * in reading order. The table rows also carry bindings, and HelpRowKeys uses these to fetch the
 * keys of a command row that has no key text of its own. The tables hold UTF-8 views of string
 * literals, converted to QString only when written.
 */
#include "viewer/ui/HelpPages.h"

#include "viewer/ViewerCommands.h"
#include "viewer/ui/ViewerCommandTable.h"

#include <QColor>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

using namespace viewer_cmd;

namespace {

using Action = ViewerKeyAction;

// Binds a row to a command id; the other fields keep their defaults, so backward, backupFirst and
// slideshow are false.
constexpr HelpKeyBinding Cmd(int id)
{
    return {Action::Command, id};
}

// The same binding as Cmd, but for keys that act while a slideshow runs. It does not change how
// the row is written, because HelpRowKeys looks at the action and the command only.
constexpr HelpKeyBinding InSlideshow(int id)
{
    HelpKeyBinding b = Cmd(id);
    b.slideshow = true;
    return b;
}

// For the digit key rows. No command is set, so such a row must spell out its own keys:
// HelpRowKeys has no table entry to take them from.
constexpr HelpKeyBinding Steps(bool backward)
{
    HelpKeyBinding b{Action::StepPictures};
    b.backward = backward;
    return b;
}

// Like Steps, but for paging by several pictures; the direction is the only difference between its
// two rows, and their key texts are literal too.
constexpr HelpKeyBinding Pages(bool backward)
{
    HelpKeyBinding b{Action::PagePictures};
    b.backward = backward;
    return b;
}

// One binding stands for all four digits of a row such as "Alt+1/2/3/4"; which editor a digit
// picks is not recorded here.
constexpr HelpKeyBinding Editor(bool backupFirst)
{
    HelpKeyBinding b{Action::ExternalEditor};
    b.backupFirst = backupFirst;
    return b;
}

// The picture viewer. Each row names what the viewer's key map does with
// its keys, so that a test holds the page to the keys; the keys of a
// command come from the command table.
constexpr HelpKeyRow kViewerRows[] = {
    {"控制", "显示主控对话框", "", Cmd(ID_SHOW_MAIN)},
    {"", "退出", "", Cmd(ID_EXIT_VIEW)},
    {"", "帮助", "", Cmd(ID_HELP)},
    {"", "选项与工具", "", Cmd(ID_OPTIONS)},
    {"浏览", "转到首页", "", Cmd(ID_FIRST)},
    {"", "转到末页", "", Cmd(ID_LAST)},
    {"", "前一张", "", Cmd(ID_PREV)},
    {"", "后一张", "", Cmd(ID_NEXT)},
    {"", "前1~10张", "Shift+数字键", Steps(true)},
    {"", "后1~10张", "Ctrl+数字键", Steps(false)},
    {"", "前多张", "Ctrl+PageUp", Pages(true)},
    {"", "后多张", "Ctrl+PageDown", Pages(false)},
    {"", "首张选中的图片", "", Cmd(ID_FIRST_MARKED)},
    {"", "末张选中的图片", "", Cmd(ID_LAST_MARKED)},
    {"", "前一张选中的图片", "", Cmd(ID_PREV_MARKED)},
    {"", "后一张选中的图片", "", Cmd(ID_NEXT_MARKED)},
    {"", "备份图片切换", "", Cmd(ID_SHOW_BACKUP)},
    {"", "切换到字体显示", "", Cmd(ID_SWITCH_FONTS)},
    {"定位", "跳转对话框", "", Cmd(ID_JUMP_DIALOG)},
    {"", "前一天的照片", "", Cmd(ID_PREV_DAY)},
    {"", "后一天的照片", "", Cmd(ID_NEXT_DAY)},
    {"", "上一张概要信息不同照片", "", Cmd(ID_PREV_SUMMARY)},
    {"", "下一张概要信息不同照片", "", Cmd(ID_NEXT_SUMMARY)},
    {"", "上一张详细信息不同照片", "", Cmd(ID_PREV_DETAIL)},
    {"", "下一张详细信息不同照片", "", Cmd(ID_NEXT_DETAIL)},
    {"", "前一个文件夹", "", Cmd(ID_PREV_FOLDER)},
    {"", "后一个文件夹", "", Cmd(ID_NEXT_FOLDER)},
    {"显示", "格式化命名切换", "", Cmd(ID_FORMAT_NAMES)},
    {"", "图片及文件信息显示切换", "", Cmd(ID_TOGGLE_INFO)},
    {"", "直方图显示切换", "", Cmd(ID_HISTOGRAM)},
    {"", "图片像素取色", "", Cmd(ID_PIXEL_COLOUR)},
    {"", "RGB直方图曲线显示切换", "", Cmd(ID_HISTOGRAM_RGB)},
    {"", "自动翻转", "", Cmd(ID_AUTO_ROTATE)},
    {"", "刷新", "", Cmd(ID_REFRESH)},
    {"", "缩小", "", Cmd(ID_ZOOM_OUT)},
    {"", "放大", "", Cmd(ID_ZOOM_IN)},
    {"", "满屏显示", "", Cmd(ID_ZOOM_FIT_ENLARGE)},
    {"", "原始尺寸", "", Cmd(ID_ZOOM_ACTUAL)},
    {"", "最适合尺寸", "", Cmd(ID_ZOOM_BEST_FIT)},
    {"选择", "选择对话框", "", Cmd(ID_COMPLEX_SELECT)},
    {"", "选中或者去选中当前图片", "", Cmd(ID_MARK)},
    {"", "选中全部图片", "", Cmd(ID_MARK_ALL)},
    {"", "去选中全部图片", "", Cmd(ID_UNMARK_ALL)},
    {"", "反向选择图片", "", Cmd(ID_INVERT_MARKS)},
    {"", "压缩为RAR文件", "", Cmd(ID_ARCHIVE)},
    {"", "设定快速选择图片列表的首张图片", "", Cmd(ID_RANGE_START)},
    {"", "设定快速选择图片列表的末张图片", "", Cmd(ID_RANGE_END)},
    {"信息", "显示EXIF信息", "", Cmd(ID_EXIF_INFO)},
    {"", "显示文件属性", "", Cmd(ID_FILE_PROPERTIES)},
    {"幻灯片", "启动浏览", "", Cmd(ID_SLIDE_START)},
    {"", "停止浏览", "", InSlideshow(ID_SLIDE_STOP)},
    {"重命名", "重命名对话框", "", Cmd(ID_RENAME)},
    {"", "重复命名", "", Cmd(ID_REPEAT_RENAME)},
    {"", "下一张未格式化命名照片", "", Cmd(ID_NEXT_UNFORMATTED)},
    {"旋转", "顺时针90°", "", Cmd(ID_ROTATE90)},
    {"", "逆时针90°", "", Cmd(ID_ROTATE270)},
    {"", "垂直180°", "", Cmd(ID_ROTATE180)},
    {"", "自动翻转并保存", "", Cmd(ID_SAVE_UPRIGHT)},
    {"编辑", "批量缩放", "", Cmd(ID_RESIZE)},
    {"", "通过EMAIL发送", "", Cmd(ID_MAIL)},
    {"", "图片综合处理", "", Cmd(ID_COMBINED)},
    {"", "图片文件最小化", "", Cmd(ID_MINIMIZE)},
    {"", "使用外挂程序编辑", "Alt+1/2/3/4", Editor(false)},
    {"", "使用外挂程序编辑并备份", "Ctrl+Alt+1/2/3/4", Editor(true)},
    {"", "编辑原始图片", "", Cmd(ID_EDIT_RAW)},
    {"", "撤销", "", Cmd(ID_UNDO)},
    {"", "重做", "", Cmd(ID_REDO)},
    {"滤镜", "增强对比", "", Cmd(ID_MORE_CONTRAST)},
    {"", "减少对比", "", Cmd(ID_LESS_CONTRAST)},
    {"", "增强亮度", "", Cmd(ID_MORE_BRIGHTNESS)},
    {"", "减少亮度", "", Cmd(ID_LESS_BRIGHTNESS)},
    {"", "增强饱和", "", Cmd(ID_MORE_SATURATION)},
    {"", "减少饱和", "", Cmd(ID_LESS_SATURATION)},
    {"", "自动对比(色阶拉伸)", "", Cmd(ID_AUTO_CONTRAST)},
    {"", "自动颜色(色阶拉伸)", "", Cmd(ID_AUTO_COLOUR)},
    {"", "颜色增强(色阶标准化)", "", Cmd(ID_NORMALIZE)},
    {"", "亮度均衡(色阶均衡)", "", Cmd(ID_EQUALIZE)},
    {"", "锐化", "", Cmd(ID_SHARPEN)},
    {"", "柔化", "", Cmd(ID_SOFTEN)},
    {"", "模糊", "", Cmd(ID_BLUR)},
    {"", "灰度", "", Cmd(ID_GREY)},
    {"", "浮雕", "", Cmd(ID_EMBOSS)},
    {"", "雕刻", "", Cmd(ID_ENGRAVE)},
    {"", "边缘", "", Cmd(ID_EDGES)},
    {"", "点阵", "", Cmd(ID_DOTS)},
    {"", "水纹", "", Cmd(ID_RIPPLE)},
    {"文件操作", "删除对话框", "", Cmd(ID_DELETE)},
    {"", "直接删除", "Shift+DEL", Cmd(ID_DELETE)},
    {"", "删除原始图片", "", Cmd(ID_DELETE_COMPANIONS)},
    {"", "恢复最后一次删除图片", "", Cmd(ID_UNDO_DELETE)},
    {"", "拷贝或转移", "", Cmd(ID_COPY_MOVE)},
    {"", "复制当前图片文件", "", Cmd(ID_DUPLICATE)},
    {"", "选择图片替换", "", Cmd(ID_REPLACE)},
    {"", "选择图片插入", "", Cmd(ID_INSERT)},
};

// These rows have no binding, so their action stays PassOn and HelpRowKeys writes the key text
// exactly as it stands, including a trailing space. A changed key must be edited here by hand.
constexpr HelpKeyRow kFontBrowserRows[] = {
    {"控制", "显示主控对话框", "Enter "},
    {"", "退出", "ESC "},
    {"", "切换自定义显示内容", "Ctrl+F "},
    {"", "安装字体", "Alt+I"},
    {"", "帮助", "F1 "},
    {"浏览", "转到首页", "Home"},
    {"", "转到末页", "End"},
    {"", "前一张", "PageUp"},
    {"", "后一张", "PageDown"},
    {"", "前多张", "Ctrl+PageUp"},
    {"", "后多张", "Ctrl+PageDown"},
    {"", "切换到图片显示", "Ctrl+TAB"},
    {"显示", "刷新", "F5"},
    {"", "缩小", "Ctrl+-"},
    {"", "放大", "Ctrl++"},
    {"", "原始尺寸", "Backspace"},
    {"格式", "自定义显示内容", "F2"},
    {"", "斜体", "Ctrl+I"},
    {"", "粗体", "Ctrl+B"},
    {"", "下划线", "Ctrl+U"},
};

// The formatted-naming and reference-picture mode of the rename dialog.
constexpr HelpKeyRow kFormattedNamingRows[] = {
    {"", "切换格式化命名", "Ctrl+F"},
    {"", "参考图前翻", "Ctrl+PgUp"},
    {"", "参考图后翻", "Ctrl+PgDn"},
    {"", "将本图索引定位到参考图1之前", "Ctrl+Lef"},
    {"", "将本图索引定位到参考图1之后", "Ctrl+Down"},
    {"", "将本图索引定位到参考图2之前", "Ctrl+Up"},
    {"", "将本图索引定位到参考图2之后", "Ctrl+Righ"},
    {"", "使用上一次命名的概要信息", "Ctrl+1"},
};

// The crop mode of the viewer.
constexpr HelpKeyRow kCropRows[] = {
    {"", "选择剪切区域", "鼠标左键"},
    {"", "选择正方形选择区域", "Ctrl+鼠标左键"},
    {"", "按图片纵横比选择区域", "Shift+鼠标左键"},
    {"", "切换剪切区域边框颜色", "鼠标右键"},
};

// FindHelpKeyPage indexes this array by page number minus kHelpViewer, so the order must match
// HelpPageNumber: the viewer at 0, the font browser at 1, formatted naming at 2 and crop at 3. The
// last member decides whether WriteKeyPage adds kClosingLine.
constexpr HelpKeyPage kKeyPages[] = {
    {"图形浏览方式下的快捷键列表：\r\n\r\n", kViewerRows, true},
    {"字体浏览方式下的快捷键列表：\r\n\r\n", kFontBrowserRows, true},
    {"快捷键列表(仅在格式化命名和参考图模式下有效)：\r\n\r\n", kFormattedNamingRows, false},
    {"图像剪切方式下的快捷键列表：\r\n\r\n", kCropRows, false},
};

// Starts with a line break of its own, so after the blank paragraph that ends the rows the
// sentence stands on a separate line.
constexpr std::string_view kClosingLine = "  \r\n各具体功能项的帮助，请在相应页面中通过F1查看。";

// Adjacent literals join into one paragraph and only a comma ends it, so a comma added or lost at
// a line end splits or merges paragraphs. A brace pair marks a key name for WriteParagraph and is
// not written itself.
constexpr std::string_view kIntroduction[] = {
    "Orvanta 是一个短小精悍的数码照片管理工具：浏览文件夹中的照片，全屏查看，"
    "显示每张照片的拍摄信息，并完成整理照片时常做的各种工作。",
    "支持的图片格式有 jpg、bmp、dib、rle、tif、png、gif 和 wmf。同时支持各相机厂商的"
    "RAW格式：佳能 CR2/CRW、尼康 NEF/NRW、富士 RAF、徕卡 RAW/DNG、柯达 DCR/KDC、"
    "奥林巴斯 ORF、宾得 DNG/PEF/RAW、索尼 ARW/SR2、美能达 MRW、松下等；"
    "浏览RAW格式的照片，需要先在“选项”的图片类型中勾选RAW。"
    "另外还可以预览 ttf 和 ttc 字体文件。",
    "提供简单实用的编辑功能：旋转、批量缩放（{Ctrl+R}）、剪切，调整亮度、锐度和饱和度，"
    "以及多种滤镜效果；也可以在“选项”中设定外挂的图片编辑程序。"
    "编辑后可以用 {Ctrl+Z} 撤销，用 {Ctrl+Y} 重做。",
    "可以通过EMAIL发送照片：发送前自动缩小照片，照片较多时可以分成多封邮件发送。",
    "用右键菜单或 {SPACE} 键可以批量选中照片，再对选中的照片进行批量处理：重命名、"
    "拷贝或转移（{Ctrl+M}），以及删除（{DEL}）照片、原始图片、备份图片或照片中的EXIF信息。",
    "按 {F12} 可以显示照片的全部拍摄信息。",
    "更多的功能请在各个页面中按 {F1} 查看帮助，或者打开右键菜单使用。",
    "如果您在使用中发现问题，或者有什么意见和建议，欢迎通过上面的“意见建议”告诉我们，谢谢！",
};

// Passes the length along because a view cut out by WriteParagraph does not end in a null
// character.
QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Writes text at the cursor; every "\r\n" starts a new paragraph that keeps
// the cursor's paragraph format (and with it the tab stop).
void WriteText(QTextCursor& cursor, const QString& text, const QTextCharFormat& format)
{
    // A trailing break yields an empty last element: "a\r\n" splits into "a" and "", which writes
    // "a" and then opens a new paragraph for whatever is written next.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The first piece continues the current paragraph. This is what lets WriteKeyPage build
        // one row from separate writes of description, tab and keys.
        if (i > 0)
            cursor.insertBlock(cursor.blockFormat(), format);
        // An empty piece needs no text, as the new block alone makes the blank line.
        if (!lines[i].isEmpty())
            cursor.insertText(lines[i], format);
    }
}

// For UTF-8 table text; text that is already a QString, such as the result of HelpRowKeys, goes to
// WriteText directly.
void Write(QTextCursor& cursor, std::string_view text, const QTextCharFormat& format)
{
    WriteText(cursor, Text(text), format);
}

// Sets the colour only. WriteParagraph adds the bold weight to its own copy, so the key column of
// the shortcut pages stays in normal weight.
QTextCharFormat KeyFormat()
{
    QTextCharFormat format;
    format.setForeground(QColor(kHelpKeyRed, kHelpKeyGreen, kHelpKeyBlue));
    return format;
}

QTextCharFormat BoldFormat()
{
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    return format;
}

// Writes the heading, then each row as description, tab and coloured keys, and closes with the
// optional last line. The tab reaches the key column through the tab stop that FillHelpPage has
// put into the block format.
void WriteKeyPage(QTextCursor& cursor, const HelpKeyPage& page)
{
    const QTextCharFormat plain;
    Write(cursor, page.heading, plain);
    // True once a row has been written. It keeps the first section from getting a blank line above
    // it, and a page without rows from getting one at its end.
    bool open = false;
    for (const HelpKeyRow& row : page.rows) {
        // Only the first row of a section names it. On pages whose rows all leave it empty, such
        // as the crop page, no section line appears.
        if (!row.section.empty()) {
            // The previous row has already ended its line, so this second break leaves an empty
            // paragraph between the sections.
            if (open)
                Write(cursor, "\r\n", plain);
            Write(cursor, "         <<<<< ", plain);
            Write(cursor, row.section, BoldFormat());
            Write(cursor, " >>>>>  \r\n", plain);
        }
        open = true;
        Write(cursor, row.description, plain);
        Write(cursor, "\t", plain);
        WriteText(cursor, HelpRowKeys(row), KeyFormat());
        Write(cursor, "\r\n", plain);
    }
    if (open)
        Write(cursor, "\r\n", plain);
    if (page.closingLine)
        Write(cursor, kClosingLine, plain);
}

// A paragraph of the introduction; the key names between braces emphasised.
void WriteParagraph(QTextCursor& cursor, std::string_view paragraph)
{
    QTextCharFormat key = KeyFormat();
    key.setFontWeight(QFont::Bold);
    while (!paragraph.empty()) {
        const std::size_t open = paragraph.find('{');
        // Without an opening brace, close takes npos as well, so the single test below covers both
        // a missing opening and a missing closing brace.
        const std::size_t close = open == std::string_view::npos ? open : paragraph.find('}', open);
        // No complete pair is left: the rest is written plain, with a lone brace kept as text, and
        // the loop ends.
        if (close == std::string_view::npos) {
            Write(cursor, paragraph, QTextCharFormat());
            return;
        }
        Write(cursor, paragraph.substr(0, open), QTextCharFormat());
        // For "a {F1} b", open is 2 and close is 5: "a " is written plain, the two characters from
        // index 3 are written as a key, and removing six characters leaves " b" for the next
        // round.
        Write(cursor, paragraph.substr(open + 1, close - open - 1), key);
        paragraph.remove_prefix(close + 1);
    }
}

void WriteIntroduction(QTextCursor& cursor)
{
    bool first = true;
    for (std::string_view paragraph : kIntroduction) {
        // Two breaks between paragraphs, one to end the line and one for the blank line; none
        // before the first, so the page starts at the top.
        if (!first)
            Write(cursor, "\r\n\r\n", QTextCharFormat());
        first = false;
        WriteParagraph(cursor, paragraph);
    }
}

} // namespace

// Key text in the row wins over the command table. Both delete rows carry ID_DELETE: the first has
// no text and gets the keys from the table, the second writes its own "Shift+DEL". A command that
// the table does not know falls through to the row's empty text.
QString HelpRowKeys(const HelpKeyRow& row)
{
    if (row.keys.empty() && row.binding.action == ViewerKeyAction::Command)
        if (const ViewerCommandRow* command = FindViewerCommand(row.binding.command))
            return ViewerHelpKeys(*command);
    return Text(row.keys);
}

const HelpKeyPage* FindHelpKeyPage(int page)
{
    // The introduction is page 0 and so falls below the range; callers must handle null for it.
    if (page < kHelpViewer || page > kHelpCrop)
        return nullptr;
    return &kKeyPages[page - kHelpViewer];
}

std::span<const std::string_view> IntroductionParagraphs()
{
    return kIntroduction;
}

// Can be called again on the same document, since each call starts from an empty one. An unknown
// page leaves it empty.
void FillHelpPage(QTextDocument& document, int page, int dpi)
{
    document.clear();
    QTextCursor cursor(&document);
    QTextBlockFormat paragraph;
    // Twips become pixels: at 96 dpi, 3311 * 96 / 1440 gives about 220.7. The factor 1440.0 keeps
    // the division in floating point.
    paragraph.setTabPositions(
        {QTextOption::Tab(kHelpTabStopTwips * dpi / 1440.0, QTextOption::LeftTab)});
    // Must come before any text is written, because WriteText copies the format of the current
    // block into each new one.
    cursor.setBlockFormat(paragraph);
    if (page == kHelpIntroduction)
        WriteIntroduction(cursor);
    else if (const HelpKeyPage* keys = FindHelpKeyPage(page))
        WriteKeyPage(cursor, *keys);
}
