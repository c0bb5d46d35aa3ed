/*
 * Picks what the preview shows by a chain of early returns, so the order of the tests is their
 * priority. The tests on values in memory come before the one that reads the disk.
 */
#include "frame/MainStatus.h"

#include "base/PathUtils.h"
#include "platform/NativePath.h"

#include <QFileInfo>

MainStatus ChooseMainStatus(const MainStatusInput& input)
{
    const auto text = [](const char16_t* words, int icon) {
        return MainStatus{MainStatus::kText, QString::fromUtf16(words), icon};
    };
    if (input.slideshowRunning)
        return text(u"正在放映幻灯片", 209);
    if (input.toolBusy)
        return text(u"工具程序正在处理图片", 208);
    if (input.currentFolder.isEmpty())
        return text(u"虚拟文件夹", 207);
    if (!input.fontsFolder.isEmpty() && input.currentFolder == input.fontsFolder)
        return text(u"已安装字体", 240);
    const bool exists = platform::IsFolder(input.currentFolder);
    // Tested before canBrowse, so a missing disk is reported even while the dialog cannot browse.
    if (!exists && IsOnRemovableMedia(input.currentFolder))
        return text(u"驱动器中无磁盘", 226);
    if (!input.canBrowse)
        return {};
    if (!exists)
        return {MainStatus::kFolderGone, {}, 0};
    return {MainStatus::kRandomPicture, {}, 0};
}
