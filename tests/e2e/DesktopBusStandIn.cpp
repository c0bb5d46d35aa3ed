// Stands in on a test's session bus for the desktop services the program
// talks to: the screen saver (org.freedesktop.ScreenSaver) and the file
// manager (org.freedesktop.FileManager1). Every call is written to the file
// named by the first argument, one line each ("Inhibit <cookie> <app>
// <reason>", "UnInhibit <cookie>", "ShowItemProperties <uri>", ...); the
// line "ready" follows once both names are taken.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QObject>
#include <QStringList>

namespace {

QString g_log;

void Log(const QString& line)
{
    QFile file(g_log);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line.toUtf8() + '\n');
}

class ScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public Q_SLOTS:
    uint Inhibit(const QString& application, const QString& reason)
    {
        const uint cookie = ++m_last;
        Log(QStringLiteral("Inhibit %1 %2 %3").arg(cookie).arg(application, reason));
        return cookie;
    }
    void UnInhibit(uint cookie) { Log(QStringLiteral("UnInhibit %1").arg(cookie)); }

private:
    uint m_last = 40;
};

class FileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public Q_SLOTS:
    void ShowItemProperties(const QStringList& uris, const QString&)
    {
        Log(QStringLiteral("ShowItemProperties ") + uris.join(u' '));
    }
    void ShowItems(const QStringList& uris, const QString&)
    {
        Log(QStringLiteral("ShowItems ") + uris.join(u' '));
    }
    void ShowFolders(const QStringList& uris, const QString&)
    {
        Log(QStringLiteral("ShowFolders ") + uris.join(u' '));
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    g_log = QString::fromLocal8Bit(argv[1]);
    QDBusConnection bus = QDBusConnection::sessionBus();
    ScreenSaver screenSaver;
    FileManager fileManager;
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")) ||
        !bus.registerService(QStringLiteral("org.freedesktop.FileManager1")))
        return 1;
    Log(QStringLiteral("ready"));
    return app.exec();
}

#include "DesktopBusStandIn.moc"
