#pragma once

#include "base/TextBlock.h"

#include <QColor>
#include <QFont>
#include <QTimer>
#include <QWidget>

class CPhotoFile;
class CViewerCanvas;

// The shooting-information band: a half-transparent strip along the bottom
// of the viewer with the picture's position, zoom, type, size, file size and
// shooting summary. Off, always shown, or shown while the mouse is at the
// bottom of the screen (profile value ShowFileInfo 0, 1, 2). A child of the
// viewer, painted over the picture.
class CInfoOverlayWnd : public QWidget
{
    Q_OBJECT

public:
    // The band's context-menu commands.
    static constexpr int ID_INFO_OFF = 32919;
    static constexpr int ID_INFO_SHOW = 32920;
    static constexpr int ID_INFO_AUTO = 32921;
    // Show states.
    static constexpr int kHidden = 0;
    static constexpr int kShown = 5;

    explicit CInfoOverlayWnd(CViewerCanvas* viewer);

    void SetInfoFont(const QFont& font, const QColor& colour);
    // The text is built and laid out again at the viewer's next paint.
    void RequestRebuild();
    // Called by the viewer's paint: a pending rebuild is done now.
    void RefreshOnErase();
    // Builds the text; false when the file is gone.
    bool BuildText();
    // Lays the text out over the viewer's width and places the band.
    bool Layout();
    // A notice in the band; a hidden band shows for it until the viewer's
    // next paint.
    void ShowText(const QString& text);
    // "正在加载，请稍候……" while a picture of 1 MiB or more decodes.
    void ShowLoadingNotice(const CPhotoFile& file);

    int GetShowState() const { return m_showState; }
    void SetShowState(int state);
    // Whether the band was shown only for a notice (cleared by reading).
    bool TakeHideRequest();
    const QString& GetBuiltText() const { return m_builtText; }
    // The text the band shows now.
    QString GetShownText() const { return m_block.GetText(); }
    // Mode 2: shows the band when the cursor reaches it, fades it out when
    // the cursor leaves upward.
    void AutoShow(const QPoint& cursor);
    QRect GetBandRect() const { return m_band; }
    void OnCommand(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void ShowContextMenu(const QPoint& globalPos);
    void FadeStep();

    CViewerCanvas* m_viewer;
    QFont m_infoFont;
    QColor m_infoColour = Qt::white;
    bool m_needsRebuild = false;
    QRect m_band;
    QString m_builtText;
    CTextBlock m_block;
    int m_showState = kHidden;
    bool m_hideRequest = false;
    int m_alpha = 128;
    QPoint m_lastPoint;
    QTimer m_idleTimer;
    QTimer m_fadeTimer;
};
