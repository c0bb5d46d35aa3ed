/*
 * Turns file names from bytes into text and back, and wraps the file system calls that take them.
 * DecodePath holds each byte that is not part of valid UTF-8 as a lone low surrogate, and
 * EncodePath turns that unit into the byte again, so a GBK name that was listed can still be
 * opened. The calls below encode just before they reach the system, and names read from it go
 * through DecodePath. DisplayName leads one way, to text for the screen: its result may no longer
 * name the file. Nothing is kept between calls.
 */
#include "platform/NativePath.h"

#include "platform/Gbk.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr char16_t kEscapeBase = 0xDC00; // escaped byte b is kEscapeBase + b (b >= 0x80)

// Whether text[i] is an escaped byte: a low surrogate of that range with no
// high surrogate before it (U+1F4F7 ends in U+DCF7 too).
bool IsEscapeAt(QStringView text, qsizetype i)
{
    // Bytes below 0x80 are never escaped, so the range begins at 0xDC80: byte 0xC4 is held as
    // 0xDCC4.
    const char16_t unit = text[i].unicode();
    return unit >= 0xDC80 && unit <= 0xDCFF && (i == 0 || !text[i - 1].isHighSurrogate());
}

// The length of the valid UTF-8 sequence at bytes[i], or 0 when it is not
// one: overlong forms, encoded surrogates and code points past U+10FFFF are
// not valid, so every byte of them is escaped.
int SequenceLength(const unsigned char* bytes, qsizetype i, qsizetype size)
{
    const unsigned char lead = bytes[i];
    int length = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so they fall through to 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 80 80 would be overlong and ED A0 80 would be the surrogate U+D800; narrowing the
        // second byte shuts out both.
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // The same for four bytes: below F0 90 is overlong, and F4 90 80 80 would be U+110000.
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The length is tested first, so that a sequence cut off at the end is never read past.
    if (size - i < length || bytes[i + 1] < low || bytes[i + 1] > high)
        return 0;
    for (int k = 2; k < length; ++k) {
        if ((bytes[i + k] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// Does not refuse surrogates, which EncodePath relies on for a lone one: U+D800 goes out as ED A0
// 80.
void AppendUtf8(QByteArray& out, char32_t code)
{
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xC0 | (code >> 6)));
        out.append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.append(char(0xE0 | (code >> 12)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    } else {
        out.append(char(0xF0 | (code >> 18)));
        out.append(char(0x80 | ((code >> 12) & 0x3F)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    }
}

// Windows-1252 for 0x80-0x9F, where Latin-1 has only invisible controls;
// its five unassigned bytes show as '?'.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, u'?',   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, u'?',   0x017D, u'?',   u'?',   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, u'?',   0x017E, 0x0178};

// Strict GBK comes first because it can fail; the fallback takes any byte, one character each. A
// single E9 is a GBK lead byte without its second, so it shows as é.
QString ShowBytes(QByteArrayView bytes)
{
    if (std::optional<QString> gbk = FromGbk(bytes))
        return *gbk;
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text.append(b >= 0x80 && b < 0xA0 ? QChar(kWindows1252High[b - 0x80]) : QChar(b));
    }
    return text;
}

// One name (no '/') that holds escaped bytes.
QString DisplayOneName(QStringView name)
{
    // A GBK name's second bytes may be ASCII, which splits its runs of
    // escapes: the whole name is tried first.
    if (std::optional<QString> gbk = FromGbk(EncodePath(name.toString())))
        return *gbk;
    // The name mixes encodings. What decoded as UTF-8 stays, and each unbroken run of escapes is
    // guessed by itself, as a whole, since a GBK character may take two of them.
    QString text;
    qsizetype i = 0;
    while (i < name.size()) {
        if (!IsEscapeAt(name, i)) {
            text.append(name[i]);
            ++i;
            continue;
        }
        QByteArray run;
        while (i < name.size() && IsEscapeAt(name, i))
            run.append(char(name[i++].unicode() - kEscapeBase));
        text.append(ShowBytes(run));
    }
    return text;
}

// Follows links, so a link whose target is gone counts as missing. An empty path fails without a
// system call and leaves errno alone.
bool Stat(const QString& path, struct stat& st)
{
    return !path.isEmpty() && ::stat(EncodePath(path).constData(), &st) == 0;
}

} // namespace

QByteArray EncodePath(const QString& path)
{
    if (!HasEscapedBytes(path))
        return path.toUtf8();
    QByteArray out;
    // Enough for the longest case: three bytes for one unit; a surrogate pair needs four for two
    // units, an escape one.
    out.reserve(path.size() * 3);
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        // Must come before the surrogate cases, or the escape would be written as a three-byte
        // character instead of its one byte.
        if (IsEscapeAt(path, i)) {
            out.append(char(unit - kEscapeBase));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < path.size() &&
                   QChar::isLowSurrogate(path[i + 1].unicode())) {
            AppendUtf8(out, QChar::surrogateToUcs4(unit, path[i + 1].unicode()));
            // Steps over the low half, which would otherwise be written again as a lone surrogate.
            ++i;
        } else {
            // Any other lone surrogate (typed, never listed) keeps its value.
            AppendUtf8(out, unit);
        }
    }
    return out;
}

// Never fails. The bytes 61 C4 E3 give "a", 0xDCC4, 0xDCE3: C4 wants a second byte up to BF, and
// E3 has nothing after it. DisplayName then shows the pair as the GBK character 你.
QString DecodePath(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size && data[i] < 0x80)
        ++i;
    if (i == size)
        return QString::fromLatin1(bytes.data(), size);
    QString text;
    // No byte gives more than one unit; a four-byte sequence gives two.
    text.reserve(size);
    text.append(QLatin1String(bytes.data(), i));
    while (i < size) {
        const unsigned char b = data[i];
        if (b < 0x80) {
            text.append(QChar(b));
            ++i;
            continue;
        }
        const int length = SequenceLength(data, i, size);
        if (length == 0) {
            // Only this byte is given up: a valid sequence may begin at the next one.
            text.append(QChar(char16_t(kEscapeBase + b)));
            ++i;
            continue;
        }
        text.append(QString::fromUtf8(bytes.data() + i, length));
        i += length;
    }
    return text;
}

// True for empty input too, so the GBK conversions return early for it without opening a
// descriptor.
bool IsAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool HasEscapedBytes(QStringView path)
{
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (IsEscapeAt(path, i))
            return true;
    }
    return false;
}

// Goes name by name, as one folder may be named in GBK and the next in UTF-8, and one guess over
// the whole path would spoil either.
QString DisplayName(const QString& path)
{
    if (!HasEscapedBytes(path))
        return path;
    QString text;
    text.reserve(path.size());
    qsizetype start = 0;
    for (;;) {
        const qsizetype slash = path.indexOf(QLatin1Char('/'), start);
        const QStringView name = QStringView(path).mid(start, slash < 0 ? -1 : slash - start);
        text.append(HasEscapedBytes(name) ? DisplayOneName(name) : name.toString());
        if (slash < 0)
            break;
        text.append(QLatin1Char('/'));
        start = slash + 1;
    }
    return text;
}

bool PathExists(const QString& path)
{
    return !path.isEmpty() && ::access(EncodePath(path).constData(), F_OK) == 0;
}

bool IsFolder(const QString& path)
{
    struct stat st
    {
    };
    return Stat(path, st) && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const QString& path)
{
    struct stat st
    {
    };
    return Stat(path, st) && S_ISREG(st.st_mode);
}

// Uses lstat, as Stat would report the target; a link that leads nowhere is still a link.
bool IsSymLink(const QString& path)
{
    struct stat st
    {
    };
    return !path.isEmpty() && ::lstat(EncodePath(path).constData(), &st) == 0 &&
           S_ISLNK(st.st_mode);
}

// -1 means the size could not be read; 0 is an empty file.
qint64 FileSize(const QString& path)
{
    struct stat st
    {
    };
    return Stat(path, st) ? qint64(st.st_size) : -1;
}

QDateTime LastWriteTime(const QString& path)
{
    struct stat st
    {
    };
    if (!Stat(path, st))
        return {};
    // Widened before multiplying, so that a 32-bit time_t cannot overflow. Nanoseconds are cut,
    // not rounded.
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 +
                                          st.st_mtim.tv_nsec / 1000000);
}

bool RemoveFile(const QString& path)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    return ::unlink(EncodePath(path).constData()) == 0;
}

// Makes one level only: the parent must exist, and a folder already there gives false with EEXIST.
bool MakeFolder(const QString& path)
{
    return !path.isEmpty() && ::mkdir(EncodePath(path).constData(), 0777) == 0;
}

bool MakePath(const QString& path)
{
    if (path.isEmpty())
        return false;
    // For "/a/b" this makes "/a", then "/a/b"; the search starts at 1 to pass over the root's
    // slash.
    const QByteArray native = EncodePath(path);
    // Each level in turn; one that exists already (or appears meanwhile) is fine.
    for (qsizetype slash = native.indexOf('/', 1);; slash = native.indexOf('/', slash + 1)) {
        const QByteArray level = slash < 0 ? native : native.left(slash);
        if (!level.isEmpty() && ::mkdir(level.constData(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash < 0)
            break;
    }
    // EEXIST is also what a plain file at that name gives, so the end result is checked.
    return IsFolder(path);
}

QString CanonicalPath(const QString& path)
{
    if (path.isEmpty())
        return {};
    // With a null buffer realpath allocates the result, which is freed below. It fails when any
    // part of the path is missing.
    char* resolved = ::realpath(EncodePath(path).constData(), nullptr);
    if (!resolved)
        return {};
    QString result = DecodePath(resolved);
    std::free(resolved);
    return result;
}

// Only puts the current folder in front: "..", "." and links stay as they are. If that folder
// cannot be read, the path comes back unchanged.
QString AbsolutePath(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return path;
    char* current = ::getcwd(nullptr, 0);
    if (!current)
        return path;
    QString folder = DecodePath(current);
    std::free(current);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + path;
}

// Names come in the order the system gives them, hidden ones included. A folder that cannot be
// opened looks the same as an empty one.
QStringList FolderEntryNames(const QString& folder)
{
    QStringList names;
    DIR* dir = ::opendir(EncodePath(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
    if (!dir)
        return names;
    while (const dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        names << DecodePath(name);
    }
    ::closedir(dir);
    return names;
}

QStringList FolderFileNames(const QString& folder)
{
    QStringList names;
    // An empty folder means the current one and must stay empty: a slash added to it would lead to
    // the root.
    const QString prefix =
        folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    for (const QString& name : FolderEntryNames(folder)) {
        struct stat st
        {
        };
        // Follows links, so links to folders and broken links are left out.
        if (Stat(prefix + name, st) && !S_ISDIR(st.st_mode))
            names << name;
    }
    // Sorts by code unit, not by language or number: "10" comes before "2", and "B" before "a".
    std::sort(names.begin(), names.end());
    return names;
}

QByteArray FileUri(const QString& path)
{
    // By hand: QUrl's encoder takes text, and would read the bytes as UTF-8.
    // The characters left as they are are QUrl's, so that a UTF-8 name gives
    // the address QUrl gives.
    QByteArray uri("file://");
    for (const char c : EncodePath(path)) {
        const auto b = static_cast<unsigned char>(c);
        // strchr also finds the closing zero of its string, hence the test for 0. '%' is not in
        // the list, so a "%41" in a name becomes "%2541".
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
            (b != 0 && std::strchr("-._~/!$&'()*+,;=:@[]", b)))
            uri.append(c);
        else
            uri.append('%').append(QByteArray::number(b, 16).toUpper().rightJustified(2, '0'));
    }
    return uri;
}

QUrl FileUrl(const QString& path)
{
    return QUrl::fromEncoded(FileUri(AbsolutePath(path)), QUrl::StrictMode);
}

// Opens the descriptor itself, so that the name goes through EncodePath rather than QFile's own
// encoding.
bool OpenFile(QFile& file, const QString& path, QIODevice::OpenMode mode)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    int flags = O_CLOEXEC;
    // ReadWrite is two bits; without the comparison, ReadOnly alone would match and create files.
    if ((mode & QIODevice::ReadWrite) == QIODevice::ReadWrite)
        flags |= O_RDWR | O_CREAT;
    else if (mode & QIODevice::WriteOnly)
        flags |= O_WRONLY | O_CREAT;
    else
        flags |= O_RDONLY;
    if (mode & QIODevice::WriteOnly) {
        // Append wins over truncating. WriteOnly alone empties the file, while ReadWrite keeps the
        // content unless Truncate is given.
        if (mode & QIODevice::Append)
            flags |= O_APPEND;
        else if ((mode & QIODevice::Truncate) || !(mode & QIODevice::ReadOnly))
            flags |= O_TRUNC;
        if (mode & QIODevice::NewOnly)
            flags |= O_EXCL;
    }
    const int fd = ::open(EncodePath(path).constData(), flags, 0666);
    if (fd < 0)
        return false;
    // On success the QFile owns the descriptor and closes it; on failure it is still ours to
    // close.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace platform
