#include "platform/Gbk.h"

#include "platform/NativePath.h"

#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace platform {
namespace {

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char kUtf16[] = "UTF-16LE";
#else
constexpr const char kUtf16[] = "UTF-16BE";
#endif
constexpr const char kGbk[] = "GBK";

// One conversion descriptor per thread and direction: opening one costs more
// than converting a file name, and a descriptor must not be shared.
class Converter
{
public:
    Converter(const char* to, const char* from) : m_cd(::iconv_open(to, from)) {}
    ~Converter()
    {
        if (Valid())
            ::iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    void Reset() { ::iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }
    // Converts as much as possible; returns false with errno set at a stop.
    bool Run(const char*& in, size_t& inLeft, char*& out, size_t& outLeft)
    {
        char* src = const_cast<char*>(in);
        const size_t rc = ::iconv(m_cd, &src, &inLeft, &out, &outLeft);
        in = src;
        return rc != static_cast<size_t>(-1);
    }

private:
    iconv_t m_cd;
};

Converter& Encoder()
{
    thread_local Converter converter(kGbk, kUtf16);
    return converter;
}

Converter& Decoder()
{
    thread_local Converter converter(kUtf16, kGbk);
    return converter;
}

// Decodes; on a bad byte either gives up (strict) or emits U+FFFD and skips it.
std::optional<QString> Decode(QByteArrayView bytes, bool strict)
{
    // GBK's single bytes are ASCII: text of them alone (almost every
    // camera's text, and most names) converts without opening the code
    // page's tables, which costs a process a module loaded from disk.
    if (IsAscii(bytes))
        return QString::fromLatin1(bytes);
    Converter& cd = Decoder();
    if (!cd.Valid())
        return std::nullopt;
    cd.Reset();
    // Every GBK byte gives at most one UTF-16 unit.
    QString result(bytes.size(), Qt::Uninitialized);
    const char* in = bytes.data();
    size_t inLeft = static_cast<size_t>(bytes.size());
    char* const outStart = reinterpret_cast<char*>(result.data());
    char* out = outStart;
    size_t outLeft = static_cast<size_t>(bytes.size()) * 2;
    while (inLeft > 0) {
        if (cd.Run(in, inLeft, out, outLeft))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            return std::nullopt;
        if (strict)
            return std::nullopt;
        const char16_t replacement = QChar::ReplacementCharacter;
        std::memcpy(out, &replacement, 2);
        out += 2;
        outLeft -= 2;
        ++in;
        --inLeft;
        cd.Reset();
    }
    result.resize((out - outStart) / 2);
    return result;
}

} // namespace

QByteArray ToGbk(QStringView text)
{
    // As in Decode.
    if (IsAscii(text))
        return text.toLatin1();
    Converter& cd = Encoder();
    if (!cd.Valid())
        return {};
    cd.Reset();
    QByteArray result(text.size() * 2, Qt::Uninitialized);
    const char* in = reinterpret_cast<const char*>(text.utf16());
    size_t inLeft = static_cast<size_t>(text.size()) * 2;
    char* out = result.data();
    size_t outLeft = static_cast<size_t>(result.size());
    while (inLeft > 0) {
        if (cd.Run(in, inLeft, out, outLeft))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            return {};
        // Not representable (or a lone surrogate): one '?' for the character.
        const char16_t unit = qFromUnaligned<char16_t>(in);
        const size_t skip = (QChar::isHighSurrogate(unit) && inLeft >= 4 &&
                             QChar::isLowSurrogate(qFromUnaligned<char16_t>(in + 2)))
                                ? 4
                                : 2;
        *out++ = '?';
        --outLeft;
        in += skip;
        inLeft -= skip;
        cd.Reset();
    }
    result.resize(out - result.data());
    return result;
}

std::optional<QString> FromGbk(QByteArrayView bytes)
{
    return Decode(bytes, true);
}

QString FromGbkLenient(QByteArrayView bytes)
{
    return Decode(bytes, false).value_or(QString());
}

} // namespace platform
