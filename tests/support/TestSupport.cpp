#include "support/TestSupport.h"

#include <QtGlobal>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testing_support {

QString SamplePath(const QString& name)
{
    return QStringLiteral(ORVANTA_SAMPLES_DIR "/") + name;
}

QString DataPath(const QString& name)
{
    return QStringLiteral(ORVANTA_TEST_DATA_DIR "/") + name;
}

QString LensNamesPath(const QString& name)
{
    return QStringLiteral(ORVANTA_LENS_NAMES_DIR "/") + name;
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

TempDir::TempDir() = default;

QString TempDir::Copy(const QString& source, const QString& name) const
{
    const QString target = File(name.isEmpty() ? QFileInfo(source).fileName() : name);
    QFile::remove(target);
    if (!QFile::copy(source, target))
        return {};
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

namespace {

QStringList g_warnings;

void CatchWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}

} // namespace

WarningCatcher::WarningCatcher()
{
    g_warnings.clear();
    m_previous = reinterpret_cast<void*>(qInstallMessageHandler(&CatchWarning));
}

WarningCatcher::~WarningCatcher()
{
    qInstallMessageHandler(reinterpret_cast<QtMessageHandler>(m_previous));
}

const QStringList& WarningCatcher::Warnings() const
{
    return g_warnings;
}

} // namespace testing_support
