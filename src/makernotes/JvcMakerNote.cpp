// JVC maker notes: a small directory (firmware text and quality), or on some
// cameras a text of "KEY:value" fields in place of a directory.

#include "makernotes/MakerNoteDecoders.h"
#include "makernotes/MakerNoteSink.h"
#include "metadata/ValueName.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

namespace {

constexpr std::uint32_t kJvcVersionKey = 65535;
constexpr std::uint32_t kJvcQualityKey = 3;
constexpr auto kJvcQualityNames = ValueNames({{0, "Low"}, {1, "Normal"}, {2, "Fine"}});

// The bytes as 8-bit text, a zero byte read as a blank.
QString BlankedText(std::span<const std::byte> bytes)
{
    QByteArray text(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    text.replace('\0', ' ');
    return QString::fromLatin1(text);
}

} // namespace

bool DecodeJvcMakerNote(MakerNoteEntry& entry, MakerNoteSink& sink)
{
    switch (entry.tag) {
    case 3: {
        const int v = sink.IntValue(entry);
        if (const char* name = FindValueName(kJvcQualityNames, v))
            sink.Record(kJvcQualityKey, QString::fromUtf8(name));
        else
            sink.Record(kJvcQualityKey, QString::asprintf("未知(%u)", unsigned(v)));
        return true;
    }
    case 2:
        // The value holds exactly count bytes (the walker sized it so).
        sink.Record(2, BlankedText(entry.value.Span(0, entry.value.Size())));
        return true;
    default:
        return false;
    }
}

// "VER:" and "QTY:": four bytes of text after each marker, or what is left of
// the note when fewer follow.
bool DecodeJvcTextNote(const ByteReader& note, MakerNoteSink& sink)
{
    const std::span<const std::byte> bytes = note.Bytes();
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    struct Field
    {
        std::string_view marker;
        std::uint32_t key;
    };
    constexpr Field kFields[] = {{"VER:", kJvcVersionKey}, {"QTY:", kJvcQualityKey}};
    for (const Field& field : kFields) {
        const std::size_t at = text.find(field.marker);
        if (at == std::string_view::npos)
            continue;
        const std::size_t from = at + field.marker.size();
        sink.Record(field.key, BlankedText(bytes.subspan(
                                   from, std::min<std::size_t>(4, bytes.size() - from))));
    }
    return true;
}
