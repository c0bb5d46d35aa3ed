// The Sigma maker note: the two entries that need more than their raw value.
// Every other entry is shown as its generic row.

#include "makernotes/MakerNoteDecoders.h"
#include "makernotes/MakerNoteSink.h"
#include "metadata/ExifInfo.h"

#include <charconv>
#include <memory>
#include <string_view>

namespace {

constexpr std::uint16_t kThumbnailSize = 0x1C;
constexpr std::uint16_t kExposureTime = 0x33;

// The leading decimal number of the value's 8-bit text (up to its first NUL),
// 0 when it does not begin with one. Read without the process locale: a
// comma locale must not change what the camera wrote.
double LeadingNumber(const ByteReader& value)
{
    std::string text;
    for (std::size_t i = 0; i < value.Size(); ++i) {
        const char c = char(*value.U8(i));
        if (c == '\0')
            break;
        text += c;
    }
    std::size_t start = text.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string::npos)
        return 0;
    if (text[start] == '+')
        ++start;
    double number = 0;
    const std::string_view digits = std::string_view(text).substr(start);
    const auto result =
        std::from_chars(std::to_address(digits.begin()), std::to_address(digits.end()), number);
    return result.ec == std::errc() ? number : 0;
}

} // namespace

bool DecodeSigmaMakerNote(MakerNoteEntry& entry, MakerNoteSink& sink)
{
    switch (entry.tag) {
    case kThumbnailSize: {
        const unsigned width = entry.value.U16(0).value_or(0);
        const unsigned height = entry.value.U16(2).value_or(0);
        sink.Record(entry.tag, QString::number(width) + QChar(0x00D7) + QString::number(height));
        return true;
    }
    case kExposureTime:
        sink.Record(entry.tag, QString::asprintf("%.6f", LeadingNumber(entry.value) * 0.00001));
        return true;
    default:
        return false;
    }
}
