// Looking up the viewer's commands: by number, by key, and their texts in
// the context menu and on the help page. The rows themselves are the
// viewer's (CPhotoView::CommandRows).
#include "viewer/ui/ViewerCommandTable.h"

namespace {

constexpr const char* kMenuNames[] = {"浏览", "跳转", "显示", "选择",     "重命名", "编辑",
                                      "旋转", "滤镜", "邮件", "设为桌面", "文件"};

} // namespace

const ViewerCommandRow* FindViewerCommand(int id)
{
    return FindCommandRow(ViewerCommandTable(), id);
}

bool HasViewerCommandHandler(int id)
{
    const ViewerCommandRow* row = FindViewerCommand(id);
    return row && row->run;
}

int FindViewerCommandByKey(ViewerKeyChord chord)
{
    return FindCommandRowByKey(ViewerCommandTable(), chord);
}

std::span<const char* const> ViewerMenuNames()
{
    return kMenuNames;
}

QString ViewerMenuText(const ViewerCommandRow& row)
{
    return CommandMenuText(row);
}

QString ViewerHelpKeys(const ViewerCommandRow& row)
{
    return QString::fromUtf8(row.helpKeys ? row.helpKeys : row.hint);
}

QString NotBuiltNotice()
{
    return QStringLiteral("此功能尚未完成");
}
