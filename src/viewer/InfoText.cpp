#include "viewer/InfoText.h"

QString BuildInfoText(const InfoTextInput& in)
{
    if (!in.fileExists)
        return QStringLiteral("该图片文件已删除，正在刷新……");
    const QString size =
        QString::number(in.pictureSize.width()) + u'×' + QString::number(in.pictureSize.height());
    if (in.inDownloadFolder)
        return QStringLiteral("%1 (%2/%3) :%4, %5")
            .arg(in.nameSummary.trimmed())
            .arg(in.index)
            .arg(in.count)
            .arg(size, in.sizeText);

    const QString quality = in.quality.trimmed();
    QString zoom = QStringLiteral("缩放") + QString::number(in.zoomPercent, 'f', 0) + u'%';
    if (in.rotated)
        zoom += QStringLiteral(",自动翻转");
    QString text = u'[' + QString::number(in.index) + u'/' + QString::number(in.count) + u' ' +
                   zoom + QStringLiteral("] ") + in.ext + u':' + size +
                   (quality.isEmpty() ? QString() : u'(' + quality + u')') + QStringLiteral("；") +
                   in.sizeText;
    if (in.hasShootingInfo)
        return text + in.shootingSummary;
    return text + QStringLiteral("；创建：") + in.creationText + QStringLiteral("；修改：") +
           in.writeText;
}
