/*
 * Small helpers for Qt windows: they run the waiting events in the middle of a long loop, fill in
 * a QFont, read the files of a drop and close a window from the event loop.
 */
#include "base/ui/UiUtils.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QStringList>
#include <QUrl>
#include <QWidget>

void PumpMessages()
{
    // A quit request stays pending for the main loop: processEvents leaves it.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void InitLogFont(QFont* font, int size, const QString& face, bool bold, bool italic, bool underline,
                 bool strikeOut)
{
    if (!font)
        return;
    QFont f;
    // A size of 0 or less keeps the default font's size, because setPixelSize takes only positive
    // values.
    if (size > 0)
        f.setPixelSize(size);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikeOut);
    // The face asked for stays first, so the second family serves only where the first is not
    // installed.
    QStringList families = {face};
    if (face.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        families << QStringLiteral("Liberation Sans");
    else if (face.compare(QLatin1String("Arial Narrow"), Qt::CaseInsensitive) == 0)
        families << QStringLiteral("Liberation Sans Narrow");
    f.setFamilies(families);
    *font = f;
}

QStringList DroppedLocalFiles(const QMimeData* data)
{
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

void CloseWindowLater(QWidget* window)
{
    if (!window)
        return;
    // The window is the call's context: deleted first, it takes the call with it.
    QMetaObject::invokeMethod(
        window, [window] { window->close(); }, Qt::QueuedConnection);
}
