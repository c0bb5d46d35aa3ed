#pragma once

class QColor;
class QFont;
class QWidget;

// What the option pages change at once in an open picture viewer. The viewer
// sits above the options in the layers, so the sheet reaches it through this
// interface; the application adapts its viewer to it.
class CConfigViewer
{
public:
    virtual ~CConfigViewer() = default;

    virtual QWidget* Window() = 0;
    // The picture-information (name) line: its font, colour and whether shown.
    virtual void SetNameFont(const QFont& font, const QColor& colour) = 0;
    virtual void SetShowNameLine(bool show) = 0;
    // The shooting-information band: its font and colour, and its mode.
    virtual void SetInfoFont(const QFont& font, const QColor& colour) = 0;
    virtual void SetInfoMode(int mode) = 0;
    virtual void SetHistogramShown(bool show) = 0;
    // Shows the picture again at the opening zoom (full screen or best fit).
    virtual void ReapplyOpeningZoom() = 0;
    // Repaints the whole viewer.
    virtual void Invalidate() = 0;
};
