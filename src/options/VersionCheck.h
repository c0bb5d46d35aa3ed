#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

class QIODevice;
class CProxySettings;

// The user agent of the program's own requests.
constexpr const char* kProgramUserAgent = "Orvanta 4.4d";
// The profile value naming the version page, and its default on the maker's site.
constexpr const char* kVersionUrlKey = "VersionUrl";
constexpr const char* kDefaultVersionUrl = "https://www.orvanta.com/app/orvanta/version2.asp";
// Where "双击下载" leads.
constexpr const char* kDownloadPageUrl = "https://www.orvanta.com/app/orvanta/download.html";
// The most of a version page that is read.
constexpr qint64 kMaxVersionReplyBytes = 1024 * 1024;

// The address of the version page (profile value `VersionUrl`).
QString VersionPageUrl();

// Finds `OrvantaVersion = "..."` and `OrvantaDate = "..."` anywhere in the
// reply; each output is set only when its key and closing quote are there.
void ParseVersionReply(const QByteArray& body, QString& version, QString& date);

// One try of the update check: GET of the version page, redirects followed,
// and the two texts taken from its body. Both are cleared first and stay
// empty when the page cannot be had whole.
void FetchVersionInfo(const QString& url, const CProxySettings& proxy, QString& version,
                      QString& date, const std::atomic<bool>* stop = nullptr);

// Copies the body of a web address into an open file: 0 when the whole body
// was copied, 2 when the request or the transfer failed or, with maxBytes
// set (0 or more), the body grew longer than maxBytes.
int DownloadUrlToFile(const QString& url, QIODevice& file, const CProxySettings& proxy,
                      int requestFlags = 0, const std::atomic<bool>* stop = nullptr,
                      qint64 maxBytes = -1);
