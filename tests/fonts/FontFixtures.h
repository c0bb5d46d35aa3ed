#pragma once

// Folders of real font files for the font browser's tests, and a recording
// stand-in for fontconfig's fc-cache.
#include "base/PathUtils.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace font_fixtures {

// A single-family TrueType font (family "Liberation Mono", face "Bold").
inline QString GoodFont()
{
    return testing_support::DataPath(QStringLiteral("fonts/LiberationMono-Bold.ttf"));
}

// Fonts of the Debian packages the set-up installs, by family.
inline QString DejaVuSans()
{
    return QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}
inline QString LiberationSerif()
{
    return QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf");
}

// count copies of the good font, f01.ttf, f02.ttf ...
inline void FillWithCopies(const testing_support::TempDir& dir, int count)
{
    for (int i = 1; i <= count; ++i)
        dir.Copy(GoodFont(), QStringLiteral("f%1.ttf").arg(i, 2, 10, QChar(u'0')));
}

// Empties the user's font folder (the test process's own).
inline void ClearFontsFolder()
{
    QDir(GetFontsFolder()).removeRecursively();
}

// bin/fc-cache, first on PATH while it lives: it appends its arguments, one
// per line, to a log and exits with the code it was given.
class FcCacheStandIn
{
public:
    explicit FcCacheStandIn(int exitCode = 0) : m_oldPath(qgetenv("PATH"))
    {
        QDir().mkpath(m_dir.File(QStringLiteral("bin")));
        const QString script = m_dir.File(QStringLiteral("bin/fc-cache"));
        testing_support::WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" +
                                               QFile::encodeName(Log()) + "'\nexit " +
                                               QByteArray::number(exitCode) + "\n");
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_dir.File(QStringLiteral("bin"))) + ':' + m_oldPath);
    }
    ~FcCacheStandIn() { qputenv("PATH", m_oldPath); }
    FcCacheStandIn(const FcCacheStandIn&) = delete;
    FcCacheStandIn& operator=(const FcCacheStandIn&) = delete;

    QString Log() const { return m_dir.File(QStringLiteral("calls.log")); }
    // Each call's arguments; empty when it was never called.
    QStringList Calls() const
    {
        const QString text = QString::fromUtf8(testing_support::ReadFile(Log()));
        return text.split(u'\n', Qt::SkipEmptyParts);
    }

private:
    testing_support::TempDir m_dir;
    QByteArray m_oldPath;
};

} // namespace font_fixtures
