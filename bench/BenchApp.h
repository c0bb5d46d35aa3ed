#pragma once

#include "options/AppState.h"
#include "picture/PictureLoader.h"
#include "viewer/ui/PhotoView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

// The application state of a widget benchmark, with or without a pre-loader.
class BenchApp : public CAppState
{
public:
    explicit BenchApp(bool preload)
    {
        if (preload)
            m_pictureLoader = new CPictureLoader;
    }
    ~BenchApp() override { delete m_pictureLoader; }
    CPictureLoader* Loader() const { return m_pictureLoader; }
};

// Milliseconds from a Page Down (or Page Up) key event on the viewer to the
// end of the paint that shows the new picture.
inline double TimedPageKey(CPhotoView* view, bool forward)
{
    QCoreApplication::processEvents();
    const int paints = view->PaintCount();
    QElapsedTimer clock;
    clock.start();
    QKeyEvent press(QEvent::KeyPress, forward ? Qt::Key_PageDown : Qt::Key_PageUp, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &press);
    while (view->PaintCount() == paints)
        QCoreApplication::processEvents();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}
