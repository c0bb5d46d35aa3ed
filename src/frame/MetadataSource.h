#pragma once

#include <QFile>
#include <QString>

#include <memory>

class CProxySettings;

// Where the command-line metadata viewer takes its picture from: the local
// file that a "file:" address names, or a copy of a picture on the web made
// in the program's private temporary folder and removed again when the
// source goes away.
class CMetadataSource
{
public:
    // The most of a web picture that is fetched; a longer one is not shown.
    static constexpr qint64 kMaxDownloadBytes = 64 * 1024 * 1024;

    CMetadataSource() = default;
    ~CMetadataSource();

    CMetadataSource(const CMetadataSource&) = delete;
    CMetadataSource& operator=(const CMetadataSource&) = delete;

    // TRUE for an address with the "file:" scheme (any case).
    static bool IsFileAddress(const QString& address);
    // The path that a "file:" address names: percent escapes decoded
    // ("%20" -> " "), the scheme and an empty or "localhost" host dropped,
    // backslashes turned into slashes.
    static QString FileAddressToPath(const QString& address);

    // Opens the picture of an address for reading: a "file:" address as the
    // file it names; an http or https address fetched through the proxy
    // settings, first as a cache-first request and then once more without
    // the cache. FALSE when no source could be had (any other scheme, a
    // missing file, a failed or over-long download).
    bool Open(const QString& address, const CProxySettings& proxy);

    // The open source, positioned at its start; null before a successful Open.
    QIODevice* Device() const { return m_file.get(); }
    // The temporary copy of a web picture (empty for a local file).
    QString TempPath() const { return m_tempPath; }
    // The file the source reads: the local file or the temporary copy.
    QString FilePath() const { return m_file ? m_file->fileName() : QString(); }

private:
    bool Download(const QString& address, const CProxySettings& proxy);

    std::unique_ptr<QFile> m_file;
    QString m_tempPath;
};
