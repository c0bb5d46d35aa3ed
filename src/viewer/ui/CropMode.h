#pragma once

#include "viewer/CropTracker.h"

#include <QPoint>
#include <QRect>

#include <memory>

class CViewerCanvas;
class QFontMetrics;
class QMouseEvent;
class QPainter;

// The viewer's crop mode: a rectangle drawn over the shown picture with the
// mouse, then moved and resized by its handles or the arrow keys, copied to
// the clipboard or cut out with the crop dialog. While it is on, the viewer
// hands it the mouse and paints the picture with its frame only.
class CCropMode
{
public:
    explicit CCropMode(CViewerCanvas& view);
    ~CCropMode();
    CCropMode(const CCropMode&) = delete;
    CCropMode& operator=(const CCropMode&) = delete;

    bool IsOn() const { return m_on; }
    // A rectangle is drawn (it may still be dragged).
    bool IsRectDrawn() const { return m_rectDrawn; }
    // The left button is down in crop mode: the information box shows.
    bool IsStarted() const { return m_started; }
    CCropTracker& Tracker() const { return *m_tracker; }
    // The frame colour (profile value TrackerRGB, 0..5).
    int ColourIndex() const { return m_colour; }

    // Ctrl+T: crop mode on, or its Escape when it is on already. The viewer
    // ends the pixel readout first.
    void OnCommand();
    // Escape: a drawn rectangle goes; without one crop mode ends.
    void Escape();
    // Crop mode ends, rectangle and all.
    void Leave();
    // Enter with a rectangle: the crop dialog with what it covers of the picture.
    void OpenDialog();
    // Ctrl+C with a rectangle: what the screen shows there, to the clipboard.
    void CopyArea();
    // An arrow key: the rectangle moves by (dx, dy); at the window's edge a beep.
    void MoveRect(int dx, int dy);

    // The mouse while crop mode is on; false for what the viewer handles.
    bool MousePress(QMouseEvent* event);
    bool MouseMove(QMouseEvent* event);
    bool MouseRelease(QMouseEvent* event);
    // The frame and, while the button is down, the information box.
    void Paint(QPainter& painter);

private:
    void Enter();
    void UpdateCursor(const QPoint& point);
    QRect InfoRect(const QFontMetrics& metrics) const;

    CViewerCanvas& m_view;
    std::unique_ptr<CCropTracker> m_tracker;
    bool m_on = false;
    bool m_rectDrawn = false;
    bool m_started = false;
    bool m_drawingFirst = false;
    // While the frame is kept out of a copy of the screen.
    bool m_trackerHidden = false;
    bool m_histogramWasVisible = false;
    int m_colour = 0;
    QPoint m_anchor;
    QPoint m_cursor;
};
