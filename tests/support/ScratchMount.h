#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace testing_support {

// A small file system of its own for a test (a tmpfs mounted on a fresh
// folder): a disk that fills up, a card that turns read-only, a second file
// system for moves. Mounting needs the privilege to mount; without it
// Mounted() is false and SkipReason() says why, for the test to skip with.
// The mount goes when the object does.
class ScratchMount
{
public:
    explicit ScratchMount(qint64 bytes)
    {
        if (!m_dir.isValid()) {
            m_reason = QStringLiteral("no folder to mount on");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        if (::mount("orvanta-test", Native(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) !=
            0) {
            m_reason = QStringLiteral("cannot mount a tmpfs here (%1): the test needs the "
                                      "privilege to mount")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~ScratchMount()
    {
        if (m_mounted)
            ::umount2(Native().constData(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool Mounted() const { return m_mounted; }
    const QString& SkipReason() const { return m_reason; }
    QString Path() const { return m_dir.path(); }
    QString File(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    // Turns the file system read-only (or writable again), as a card's lock.
    bool SetReadOnly(bool readOnly)
    {
        const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV |
                                    (readOnly ? static_cast<unsigned long>(MS_RDONLY) : 0UL);
        return m_mounted && ::mount("orvanta-test", Native(), "tmpfs", flags, nullptr) == 0;
    }

    // Fills the disk to its last byte, as a disk that filled up.
    bool Fill() const
    {
        QFile filler(File(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        while (filler.write(QByteArray(4096, 'f')) == 4096 && filler.flush()) {
        }
        return true;
    }

private:
    QByteArray Native() const { return QFile::encodeName(m_dir.path()); }

    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_reason;
};

} // namespace testing_support
