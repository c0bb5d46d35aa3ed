#include "viewer/InfoText.h"

QString BuildInfoText(const InfoTextInput& in)
{
    if (!in.fileExists)
        return QStringLiteral("该图片文件已删除，正在刷新……");
    const bool failed = !in.failure.isEmpty();
    const QString size = failed ? in.failure
                                : QString::number(in.pictureSize.width()) + u'×' +
                                      QString::number(in.pictureSize.height());
    if (in.inDownloadFolder)
        return QStringLiteral("%1 (%2/%3) :%4, %5")
            .arg(in.nameSummary.trimmed())
            .arg(in.index)
            .arg(in.count)
            .arg(size, in.sizeText);

    // The quality belongs to pixels that were shown.
    const QString quality = failed ? QString() : in.quality.trimmed();
    QString zoom = QStringLiteral("缩放") + QString::number(in.zoomPercent, 'f', 0) + u'%';
    if (in.rotated)
        zoom += QStringLiteral(",自动翻转");
    QString text = u'[' + QString::number(in.index) + u'/' + QString::number(in.count) +
                   (failed ? QString() : u' ' + zoom) + QStringLiteral("] ") + in.ext + u':' +
                   size + (quality.isEmpty() ? QString() : u'(' + quality + u')') +
                   QStringLiteral("；") + in.sizeText;
    if (in.hasShootingInfo)
        return text + in.shootingSummary;
    return text + QStringLiteral("；创建：") + in.creationText + QStringLiteral("；修改：") +
           in.writeText;
}
