#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

struct tiff;

// libtiff over bytes in memory: the bytes of a file to read, or a buffer that
// a write fills (a classic TIFF in little-endian order). What libtiff reports
// stays here, never on standard error; its first error is kept.
class CLibTiff
{
public:
    // How a file's strips read: libtiff cuts a large uncompressed strip into
    // strips of a few rows, unless they are to be taken whole as stored.
    enum Strips
    {
        CutStrips,
        WholeStrips,
    };
    // Nothing when libtiff does not take the bytes for a TIFF file.
    static std::unique_ptr<CLibTiff> OpenRead(const QByteArray& bytes, Strips strips = CutStrips);
    static std::unique_ptr<CLibTiff> OpenWrite(bool bigEndian = false);
    ~CLibTiff();
    CLibTiff(const CLibTiff&) = delete;
    CLibTiff& operator=(const CLibTiff&) = delete;

    tiff* Handle() const { return m_tif; }
    // Closes a file being written and gives its bytes; empty when libtiff
    // reported an error on the way.
    QByteArray Finish();
    // libtiff reported an error since the file was opened.
    bool Failed() const { return !m_error.isEmpty(); }
    const QString& Error() const { return m_error; }

private:
    struct Procs;
    CLibTiff() = default;
    bool Open(const char* mode);

    tiff* m_tif = nullptr;
    QByteArray m_bytes; // read: the file; write: what was written so far
    qint64 m_pos = 0;
    bool m_writing = false;
    QString m_error;
};
