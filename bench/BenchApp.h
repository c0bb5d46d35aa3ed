#pragma once

#include "metadata/JpegCodec.h"
#include "options/AppState.h"
#include "picture/PictureLoader.h"
#include "picture/ShrinkFit.h"
#include "viewer/ui/PhotoView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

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

// The file read and decoded at the DCT scale that covers its size on the
// window; fit receives that size.
inline QImage ReadReduced(const QString& path, QSize window, QSize* fit)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    *fit = ShrinkFitSize(window, jpeg_codec::ImageSize(bytes));
    return jpeg_codec::DecodeScaled(bytes, *fit);
}

// The reduced decode a viewer of that window size needs at least to show the
// picture (ReadReduced); milliseconds.
inline double ReducedDecodeMs(const QString& path, QSize window)
{
    QElapsedTimer clock;
    clock.start();
    QSize fit;
    const QImage image = ReadReduced(path, window, &fit);
    benchmark::DoNotOptimize(image.constBits());
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// What showing the picture at once takes but its paint: the reduced decode
// and the smooth scaling to the size it takes on the window, which the
// viewer's display copy is; milliseconds.
inline double ShownDecodeMs(const QString& path, QSize window)
{
    QElapsedTimer clock;
    clock.start();
    QSize fit;
    const QImage shown = ReadReduced(path, window, &fit)
                             .scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(shown.constBits());
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}
