/*
 * Puts the band's text together from values the caller has already gathered, leaving by the first
 * form that fits: missing file, download folder, then the full line.
 */
#include "viewer/InfoText.h"

#include <QStringList>

QString BuildInfoText(const InfoTextInput& in)
{
    if (!in.fileExists)
        return QStringLiteral("该图片文件已删除，正在刷新……");
    const bool failed = !in.failure.isEmpty();
    const QString size = failed ? in.failure
                                : QString::number(in.pictureSize.width()) + u'×' +
                                      QString::number(in.pictureSize.height());
    const QString place = QString::number(in.index) + u'/' + QString::number(in.count);
    // Quality and zoom are worked out only after this return, so the short form tells neither.
    if (in.inDownloadFolder)
        return in.nameSummary.trimmed() +
               (in.placeKnown ? QStringLiteral(" (") + place + u')' : QString()) +
               QStringLiteral(" :") + size + QStringLiteral(", ") + in.sizeText;

    // The quality belongs to pixels that were shown.
    const QString quality = failed ? QString() : in.quality.trimmed();
    QString zoom = QStringLiteral("缩放") + QString::number(in.zoomPercent, 'f', 0) + u'%';
    // The note is part of the zoom text, so a failed decode drops both.
    if (in.rotated)
        zoom += QStringLiteral(",自动翻转");
    QStringList bracketed;
    // With place 3/10 and zoom 49.6 the list joins to "3/10 缩放50%".
    if (in.placeKnown)
        bracketed << place;
    if (!failed)
        bracketed << zoom;
    QString text =
        (bracketed.isEmpty() ? QString() : u'[' + bracketed.join(u' ') + QStringLiteral("] ")) +
        in.ext + u':' + size + (quality.isEmpty() ? QString() : u'(' + quality + u')') +
        QStringLiteral("；") + in.sizeText;
    if (in.hasShootingInfo)
        return text + in.shootingSummary;
    return text + QStringLiteral("；创建：") + in.creationText + QStringLiteral("；修改：") +
           in.writeText;
}
