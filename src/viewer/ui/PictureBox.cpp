#include "viewer/ui/PictureBox.h"

#include "browser/PhotoList.h"
#include "picture/Picture.h"

#include <QFileInfo>
#include <QIcon>
#include <QPainter>

CPictureBox::CPictureBox(bool viewer, QWidget* parent) : QWidget(parent), m_viewer(viewer)
{
    setAttribute(Qt::WA_OpaquePaintEvent, viewer);
}

QImage CPictureBox::DecodeFile(const QString& path, const QSize* thumbnail, bool autoUpright)
{
    const bool reduced = thumbnail && thumbnail->isValid();
    CPicture picture(path, reduced ? thumbnail->width() : 0, reduced ? thumbnail->height() : 0,
                     autoUpright);
    const QImage* image = picture.GetStatus() == CPicture::kLoaded ? picture.GetImage() : nullptr;
    return image ? image->copy() : QImage();
}

bool CPictureBox::ShowFile(const QString& folder, const QString& name, const QString& ext,
                           bool force, const QSize* thumbnail, bool autoUpright)
{
    const QString path = JoinFolderPath(folder, name + u'.' + ext);
    if (!force && path == m_path && !m_image.isNull())
        return false;
    const QImage image = DecodeFile(path, thumbnail, autoUpright);
    m_path = path;
    m_image = image;
    if (image.isNull()) {
        m_status = QStringLiteral("无法显示图片：") + QFileInfo(path).fileName();
        m_statusIcon = 0;
    }
    update();
    return true;
}

bool CPictureBox::ShowImage(const QImage& image, const QString& path)
{
    if (image.isNull())
        return false;
    m_image = image;
    m_path = path;
    update();
    return true;
}

bool CPictureBox::SetStatus(const QString& text, int iconId)
{
    const bool changed = text != m_status || !m_image.isNull();
    m_status = text;
    m_statusIcon = iconId;
    m_image = QImage();
    m_path.clear();
    if (changed)
        update();
    return changed;
}

bool CPictureBox::Draw(QPainter* painter, const QRect& area)
{
    painter->fillRect(area, m_viewer ? Qt::black : palette().color(QPalette::Window));
    if (!m_image.isNull()) {
        QSize size = m_image.size();
        if (size.width() > area.width() || size.height() > area.height())
            size.scale(area.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), size);
        target.moveCenter(area.center());
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(target, m_image);
        return true;
    }
    painter->setPen(m_viewer ? Qt::white : Qt::black);
    QRect iconRect(0, 0, 48, 48);
    iconRect.moveCenter(QPoint(area.center().x(), area.center().y() - 20));
    const QIcon icon = QIcon::fromTheme(QStringLiteral("dialog-information"));
    if (!icon.isNull())
        icon.paint(painter, iconRect);
    painter->drawText(area.adjusted(4, 50, -4, 0), Qt::AlignCenter | Qt::TextWordWrap, m_status);
    return true;
}

void CPictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Draw(&painter, rect());
}
