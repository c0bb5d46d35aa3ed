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

// The good font's bytes with a name of its family ("Liberation") replaced,
// in the name table's single-byte and UTF-16 forms, by another of the same
// length: a family no system has installed.
inline QByteArray GoodFontRenamed(const QByteArray& from, const QByteArray& to)
{
    QByteArray bytes = testing_support::ReadFile(GoodFont());
    auto utf16 = [](const QByteArray& latin) {
        QByteArray wide;
        for (char c : latin)
            wide.append('\0').append(c);
        return wide;
    };
    bytes.replace(from, to);
    bytes.replace(utf16(from), utf16(to));
    return bytes;
}

// The good font's bytes from another maker: the vendor of its OS/2 table,
// which fontconfig takes as the font's foundry, set to vendor (4 letters).
inline QByteArray GoodFontOfVendor(const QByteArray& vendor)
{
    QByteArray bytes = testing_support::ReadFile(GoodFont());
    auto read = [&](int at, int size) {
        quint32 value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 8 | static_cast<quint8>(bytes.at(at + i));
        return value;
    };
    const int tables = static_cast<int>(read(4, 2));
    for (int i = 0; i < tables; ++i) {
        const int record = 12 + 16 * i;
        if (bytes.mid(record, 4) == "OS/2") {
            // achVendID lies 58 bytes into the table.
            bytes.replace(static_cast<int>(read(record + 8, 4)) + 58, 4, vendor.left(4));
            break;
        }
    }
    return bytes;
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
