#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// The zoomable picture window, in a first version: it shows one picture
// fitted into its area (never enlarged), or a status text. The viewer's own
// issue completes it (zoom, scrolling, frames, drawing on erase).
class CPictureBox : public QWidget
{
    Q_OBJECT

public:
    explicit CPictureBox(bool viewer, QWidget* parent = nullptr);

    // Loads the picture to show, fitted into the thumbnail size when one is
    // given. True when the shown picture changed.
    bool ShowFile(const QString& folder, const QString& name, const QString& ext, bool force,
                  const QSize* thumbnail, bool autoUpright);
    // Shows a picture decoded elsewhere (the preview's worker). True when it changed.
    bool ShowImage(const QImage& image, const QString& path);
    // Switches to a status text with an icon. True when the text changed or
    // a picture was shown before.
    bool SetStatus(const QString& text, int iconId);
    // Paints the picture or the status into the area.
    bool Draw(QPainter* painter, const QRect& area);

    bool IsViewer() const { return m_viewer; }
    bool HasPicture() const { return !m_image.isNull(); }
    QString GetShownPath() const { return m_path; }
    QString GetStatusText() const { return m_image.isNull() ? m_status : QString(); }

    // Decodes a file as the box would show it (safe on any thread).
    static QImage DecodeFile(const QString& path, const QSize* thumbnail, bool autoUpright);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_viewer;
    QImage m_image;
    QString m_path;
    QString m_status;
    int m_statusIcon = 0;
};
