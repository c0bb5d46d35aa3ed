/*
 * Builds one message from the lists of a recovery result. Each list that is not empty adds a
 * section, a heading followed by its shortened lines, and the sections are joined at the end.
 */
#include "frame/RecoveryNotice.h"

#include "platform/WriteJournal.h"

#include <QStringList>

namespace {

// At most ten lines of a list, then "……".
QString Lines(const QStringList& lines)
{
    // mid takes what there is when the list is shorter. Ten names show in full without the dots;
    // twelve show ten and then the dots.
    QString text = lines.mid(0, 10).join(u'\n');
    if (lines.size() > 10)
        text += QStringLiteral("\n……");
    return text;
}

} // namespace

QString RecoveryNoticeText(const platform::WriteRecovery& recovery)
{
    QStringList parts;
    if (!recovery.unresolved.isEmpty()) {
        parts << QStringLiteral("上次中断的操作留下的临时文件名未能恢复（文件夹只读？），"
                                "下次启动时将再次恢复：\n") +
                     Lines(recovery.unresolved);
    }
    if (!recovery.apart.isEmpty()) {
        parts << QStringLiteral("上次中断的转移既未能完成也未能撤回（其他程序占用了所需的文件名），"
                                "以下文件现在的位置：\n") +
                     Lines(recovery.apart);
    }
    if (!recovery.unreachable.isEmpty()) {
        parts << QStringLiteral(
                     "上次中断的操作所在的文件夹现在无法访问，其中的图片仍在临时文件名下，"
                     "下次启动能访问该文件夹时将再恢复：\n") +
                     Lines(recovery.unreachable);
    }
    if (!recovery.strangers.isEmpty()) {
        parts << QStringLiteral(
                     "以下文件不是上次中断的转移留下的（其他程序所写），已留在原处：\n") +
                     Lines(recovery.strangers);
    }
    if (!recovery.waiting.isEmpty()) {
        parts << QStringLiteral("另一个仍在运行的本程序留有操作记录，待它结束后的下次启动时"
                                "再整理以下文件夹：\n") +
                     Lines(recovery.waiting);
    }
    // Joining puts the blank line only between sections, and with no section at all the result is
    // an empty string.
    return parts.join(QStringLiteral("\n\n"));
}
