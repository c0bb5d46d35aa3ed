#pragma once

#include "base/ui/WindowDrag.h"

#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>

class CViewerCanvas;
class QMenu;

// The viewer's small floating histogram of the shown picture: a translucent
// tool window above the viewer with the grey counts as bars and, when asked,
// the red, green and blue counts as curves (DrawHistogram). The counts are
// those of the viewer's picture, worked out on the first paint that needs them.
class CHistogramWnd : public QWidget
{
    Q_OBJECT

public:
    explicit CHistogramWnd(CViewerCanvas* viewer);
    ~CHistogramWnd() override;

    // The window's rectangle as the profile value ZfViewPose keeps it
    // ("left,top,right,bottom"); anything but four numbers that make a
    // window gives (200, 200)-(400, 300).
    static QRect PoseFromText(const QString& text);
    static QString PoseToText(const QRect& rect);

    // The viewer shows a picture: the window follows its counts.
    void SetAttached(bool attached) { m_attached = attached; }
    bool IsAttached() const { return m_attached; }
    void ToggleRgb();
    bool IsRgbShown() const { return m_showRgb; }
    // Shown when hidden, hidden when shown (Alt+I).
    void ToggleVisible();
    // The context menu as it would open now (the caller owns it): the
    // viewer's commands of the curves and of this window.
    QMenu* BuildContextMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    CViewerCanvas* m_viewer;
    bool m_showRgb = true;
    bool m_attached = false;
    QTimer m_idleTimer;
    // Dragging by hand where the window system cannot move the window itself.
    CWindowDrag m_drag;
    QPoint m_lastMove;
};
