#pragma once

#include "viewer/InfoText.h"
#include "viewer/ui/ViewerContext.h"

#include <QFont>
#include <QRect>
#include <QSize>

// The viewer window as the parts drawn over and beside its picture see it:
// the shooting-information band, the histogram window, crop mode and the
// pixel readout. Besides what a command sees, where the picture is drawn,
// the band's mode and text, and the histogram window a mode puts aside.
class CViewerCanvas : public CViewerContext
{
public:
    // Where the picture was last drawn (client coordinates), and its size
    // at full scale.
    virtual QRect DisplayRect() const = 0;
    virtual QSize PictureSize() const = 0;
    // What the window shows in that area, to the clipboard; false when
    // nothing was copied.
    virtual bool CopyArea(const QRect& area) = 0;
    // The font of the messages over the picture.
    virtual QFont MessageFont() const = 0;

    // The band's mode: 0 off, 1 shown, 2 shown when the mouse reaches the
    // bottom. SetInfoModeOnly takes mode 2 without touching the band (it
    // stays until the mouse moves).
    virtual int GetInfoMode() const = 0;
    virtual void SetInfoMode(int mode) = 0;
    virtual void SetInfoModeOnly(int mode) = 0;
    // The band hidden while a mode takes the mouse, and shown again when
    // its mode says so.
    virtual void SetBandShown(bool shown) = 0;
    // What the band says.
    virtual InfoTextInput GetInfoTextInput() const = 0;

    // The histogram window hidden while a mode is on (true when it was
    // visible), and shown again afterwards.
    virtual bool HideHistogramForMode() = 0;
    virtual void RestoreHistogramAfterMode(bool wasVisible) = 0;
    // A panel was clicked: the keys stay with the viewer.
    virtual void OnPanelActivated() = 0;

protected:
    ~CViewerCanvas() = default;
};
