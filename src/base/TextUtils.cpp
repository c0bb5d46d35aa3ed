/*
 * Text helpers around GBK and sorting, plus a few small system queries. MatchesInitial converts
 * the first character to GBK and tries its own letter, then the pinyin tables, then the exception
 * list. CompareNatural walks two strings together, compares digit runs by value and leaves the
 * rest to the platform collator.
 */
#include "base/TextUtils.h"

#include "base/PinyinTable.h"
#include "platform/Collator.h"
#include "platform/Gbk.h"
#include "platform/NativePath.h"

#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr char kFirstLevelLetters[] = "ABCDEFGHJKLMNOPQRSTWXYZ";
// Each entry is the first code of the letter at the same index above, so both tables must keep
// equal length. The backward search in GetPinyinInitial relies on ascending order.
constexpr int kFirstLevelStarts[23] = {1601, 1637, 1833, 2078, 2274, 2302, 2433, 2594,
                                       2787, 3106, 3212, 3472, 3635, 3722, 3730, 3858,
                                       4027, 4086, 4390, 4558, 4684, 4925, 5249};

struct ExceptionInitial
{
    char16_t character;
    char letter;
};
// Characters whose first-level table letter is wrong for the common reading.
constexpr ExceptionInitial kExceptionInitials[] = {
    {u'\u91CD', 'C'}, // 重, read chong as often as zhong
};

bool IsDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

int Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Compares the digit runs starting at a and b by value, whatever their length.
int CompareNumbers(QStringView a, QStringView b)
{
    auto run = [](QStringView s) {
        qsizetype end = 0;
        while (end < s.size() && IsDigit(s[end]))
            ++end;
        // Leading zeros go but the last digit stays: "007" becomes "7" and "000" becomes "0".
        qsizetype start = 0;
        while (start + 1 < end && s[start] == QLatin1Char('0'))
            ++start;
        return s.mid(start, end - start);
    };
    const QStringView x = run(a);
    const QStringView y = run(b);
    // With leading zeros gone, the longer run is the larger number, so "12" beats "9" without a
    // conversion that could overflow.
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return Sign(x.compare(y));
}

} // namespace

QByteArray UnicodeToGbk(QStringView text)
{
    return platform::ToGbk(text);
}

std::optional<QString> MultiByteToUnicode(unsigned codePage, QByteArrayView bytes)
{
    switch (codePage) {
    case kCodePageAnsi:
    case kCodePageGbk:
        return platform::FromGbk(bytes);
    case kCodePageUtf8: {
        // Stateless makes a sequence cut off at the end count as an error instead of waiting for
        // more bytes.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Decoding happens on the conversion to QString, so hasError means something only after
        // this line.
        QString text = decoder.decode(bytes);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QString> GbkToUnicode(QByteArrayView bytes)
{
    return MultiByteToUnicode(kCodePageGbk, bytes);
}

char GetPinyinInitial(unsigned char b1, unsigned char b2)
{
    if (b1 < 161 || b2 < 161)
        return static_cast<char>(b1);
    // Equals (b1 - 160) * 100 + (b2 - 160), row and cell as decimal digits: bytes 176 and 161 give
    // 1601, the first 'A'.
    const int code = b1 * 100 + b2 - 16160;
    if (code >= 1601 && code < 5590) {
        // The last start not above the code wins: 1700 lies between 1637 and 1833, so it is 'B'.
        // The lower bound of 1601 means a match is certain.
        for (int i = 22; i >= 0; --i) {
            if (kFirstLevelStarts[i] <= code)
                return kFirstLevelLetters[i];
        }
    }
    // Counts 94 cells per row from bytes 216 and 161, which give index 0; earlier codes turn
    // negative and are rejected.
    const int index = b1 * 94 + b2 - 20465;
    if (index >= 0 && index < static_cast<int>(kPinyinSecondLevel.size()))
        return kPinyinSecondLevel[static_cast<size_t>(index)];
    // Symbols and user-defined codes have no initial. (A truncated byte sum
    // here would land on letters: 0xA1 + 0xA1, the full-width blank, is 'B'.)
    return 0;
}

char GetExceptionInitial(QChar c)
{
    for (const ExceptionInitial& e : kExceptionInitials) {
        if (e.character == c.unicode())
            return e.letter;
    }
    return 0;
}

bool MatchesInitial(QStringView text, char letter)
{
    if (text.isEmpty())
        return false;
    // Only the first character decides; a surrogate pair is kept whole.
    const qsizetype first = text.front().isHighSurrogate() && text.size() > 1 ? 2 : 1;
    const QByteArray gbk = UnicodeToGbk(text.left(first));
    if (gbk.isEmpty())
        return false;
    const auto b1 = static_cast<unsigned char>(gbk[0]);
    const char upper =
        (b1 >= 'a' && b1 <= 'z') ? static_cast<char>(b1 - 'a' + 'A') : static_cast<char>(b1);
    // The letter is expected in upper case, since only the text's side is folded.
    if (upper == letter)
        return true;
    // Single bytes stop here, as GetPinyinInitial would merely hand them back.
    if (b1 < 161)
        return false;
    if (gbk.size() >= 2 && GetPinyinInitial(b1, static_cast<unsigned char>(gbk[1])) == letter)
        return true;
    // Adds a second reading rather than replacing the first: 重 matches 'Z' by the table and 'C'
    // here.
    return GetExceptionInitial(text.front()) == letter;
}

int CompareNatural(QStringView a, QStringView b)
{
    for (;;) {
        const qsizetype n = std::min(a.size(), b.size());
        qsizetype i = 0;
        // Stops at the first difference or where both sides have a digit: "a2" and "a10" stop at
        // 1, and 2 < 10 puts "a2" first.
        while (i < n && !(IsDigit(a[i]) && IsDigit(b[i])) && a[i] == b[i])
            ++i;
        if (i == n)
            return Sign(platform::CompareStrings(a, b));
        if (!(IsDigit(a[i]) && IsDigit(b[i])))
            return Sign(platform::CompareStrings(a.mid(i), b.mid(i)));
        if (const int order = CompareNumbers(a.mid(i), b.mid(i)))
            return order;
        // Equal numbers ("01" and "1"): go on one character past their start.
        a = a.mid(i + 1);
        // Both sides lose at least one character each round, so the loop ends.
        b = b.mid(i + 1);
    }
}

void GetLastErrorText(QString* out)
{
    // Read first, because later library calls may overwrite errno. When it is 0, *out keeps its
    // old text.
    const int error = errno;
    if (error == 0 || !out)
        return;
    char buffer[256] = {};
    // The GNU strerror_r returns the text, which need not be in buffer.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    if (text && *text)
        *out = QString::fromLocal8Bit(text);
}

bool IsModifierKey(unsigned virtualKey)
{
    switch (virtualKey) {
    case 16:  // VK_SHIFT
    case 17:  // VK_CONTROL
    case 18:  // VK_MENU
    case 20:  // VK_CAPITAL
    case 91:  // VK_LWIN
    case 92:  // VK_RWIN
    case 144: // VK_NUMLOCK
    case 145: // VK_SCROLL
        return true;
    default:
        // Codes from 136 up count as modifiers too, listed or not.
        return virtualKey > 135;
    }
}

bool FileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    // F_OK asks for existence alone, so a folder or an unreadable file passes; a symbolic link
    // with a missing target does not.
    return ::access(platform::EncodePath(path).constData(), F_OK) == 0;
}

bool FileTimeDiffers(platform::FileTime a, platform::FileTime b)
{
    return a != b;
}
