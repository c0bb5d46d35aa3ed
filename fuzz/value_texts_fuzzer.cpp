// The value texts and the name and date parsers on arbitrary input: the
// first bytes choose a TIFF type, count and byte order for the value bytes
// that follow; the whole input is also read as a text for every parser.

#include "browser/FormattedNames.h"
#include "metadata/DateTimeText.h"
#include "metadata/ValueTexts.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const auto bytes = std::as_bytes(std::span(data + 3, size - 3));
    QString out;
    FormatTiffValue(out, data[2] & 1 ? 0x4949 : 0x4D4D, bytes, 0, data[0] % 14, data[1] * 37u,
                    data[2] & 2, data[2] & 4 ? QChar(u',') : QChar());
    DecodeCameraText(bytes, data[1]);

    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    int n = 0, d = 0;
    ParseRationalText(text, &n, &d);
    FormatRationalList(out, text, data[0] % 10);
    FormatExposureTime(out, text);
    FormatApexShutter(out, text);
    FormatApexAperture(out, text);
    FormatRatioText(out, text);
    FormatFlashText(out, text);
    FormatXmpEnumValue(out, data[0], text);
    ShortenLensName(text);

    QString date, summary, detail;
    unsigned sequence = 0;
    ParseFormattedName(text, date, sequence, summary, detail);
    ParseUndatedFormattedName(text, sequence, summary, detail);
    int f[6] = {};
    ScanDateTimeFields(text, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
    ReadDateKeyParts(text, &f[0], &f[1], &f[2]);
    COleDateTime when;
    ParseDateKey(text, when);
    ParseDateTime(text, when);
    IsMonthDayText(text);
    return 0;
}
