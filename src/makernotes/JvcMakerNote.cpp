// JVC maker notes: a small directory (firmware text and quality), or on some
// cameras a text of "KEY:value" fields in place of a directory.

#include "makernotes/MakerNoteEntry.h"
#include "metadata/ExifInfo.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

namespace {

constexpr std::uint32_t kJvcVersionKey = 65535;
constexpr std::uint32_t kJvcQualityKey = 3;
constexpr const char* kJvcQualityNames[] = {"Low", "Normal", "Fine"};

// What one JVC entry or text note is decoded into: rows of the maker-note
// group, read in the object's byte order.
class JvcNoteSink
{
public:
    explicit JvcNoteSink(CExifInfo& info) : m_info(info) {}
    int IntValue(const MakerNoteEntry& entry) const
    {
        return m_info.GetIntValue(entry.value, entry.type);
    }
    void Record(std::uint32_t key, const QString& text)
    {
        RecordTagText(&m_info, GROUP_MAKERNOTE, key, text);
    }

private:
    CExifInfo& m_info;
};

// The bytes as 8-bit text, a zero byte read as a blank.
QString BlankedText(std::span<const std::byte> bytes)
{
    QByteArray text(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    text.replace('\0', ' ');
    return QString::fromLatin1(text);
}

bool DecodeJvcEntry(const MakerNoteEntry& entry, JvcNoteSink& sink)
{
    switch (entry.tag) {
    case 3: {
        const int v = sink.IntValue(entry);
        if (v >= 0 && v <= 2)
            // Our own table, the index checked against its size.
            // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
            sink.Record(kJvcQualityKey, QString::fromLatin1(kJvcQualityNames[v]));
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
void DecodeJvcText(const ByteReader& note, JvcNoteSink& sink)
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
}

} // namespace

bool CExifInfo::DecodeJvcMakerNote(MakerNoteEntry& entry)
{
    JvcNoteSink sink(*this);
    return DecodeJvcEntry(entry, sink);
}

bool CExifInfo::DecodeJvcTextNote(const ByteReader& note)
{
    JvcNoteSink sink(*this);
    DecodeJvcText(note, sink);
    return true;
}
