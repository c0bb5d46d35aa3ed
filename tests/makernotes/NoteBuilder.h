#pragma once

// Builds small synthetic maker notes byte by byte, in either byte order, and
// hands them to the maker-note entry from a buffer of exactly their size (so
// that a sanitizer build sees any read past the end).

#include "makernotes/MakerNoteSink.h"
#include "makernotes/MakerNoteWalker.h"
#include "makernotes/MetadataDictionaries.h"
#include "metadata/ByteReader.h"
#include "metadata/ExifInfo.h"

#include <QByteArray>

#include <cstdint>
#include <ostream>
#include <vector>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

class NoteBuilder
{
public:
    explicit NoteBuilder(std::uint16_t order = kByteOrderIntel, const QByteArray& header = {})
        : m_order(order), m_bytes(header)
    {}

    std::size_t Size() const { return std::size_t(m_bytes.size()); }
    const QByteArray& Bytes() const { return m_bytes; }

    NoteBuilder& Raw(const QByteArray& bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    NoteBuilder& U16(std::uint16_t v)
    {
        if (m_order == kByteOrderIntel)
            return Byte(v & 0xFF).Byte(v >> 8);
        return Byte(v >> 8).Byte(v & 0xFF);
    }
    NoteBuilder& U32(std::uint32_t v)
    {
        if (m_order == kByteOrderIntel)
            return U16(v & 0xFFFF).U16(v >> 16);
        return U16(v >> 16).U16(v & 0xFFFF);
    }
    NoteBuilder& Byte(std::uint8_t v)
    {
        m_bytes += char(v);
        return *this;
    }
    // One 12-byte directory entry whose value field holds `field` (a value in
    // line, or the value's offset).
    NoteBuilder& Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                       std::uint32_t field)
    {
        return U16(tag).U16(type).U32(count).U32(field);
    }
    // An entry whose 4-byte value field holds these bytes as they are.
    NoteBuilder& EntryBytes(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                            const QByteArray& field)
    {
        U16(tag).U16(type).U32(count);
        return Raw(field.leftJustified(4, '\0', true));
    }
    NoteBuilder& PadTo(std::size_t size)
    {
        while (Size() < size)
            Byte(0);
        return *this;
    }
    // Overwrites a 32-bit value already written (for offsets known later).
    NoteBuilder& PatchU32(std::size_t at, std::uint32_t v)
    {
        NoteBuilder patch(m_order);
        patch.U32(v);
        m_bytes.replace(qsizetype(at), 4, patch.Bytes());
        return *this;
    }

private:
    std::uint16_t m_order;
    QByteArray m_bytes;
};

// The maker-note entry over an exact-size copy of the note.
inline bool ParseNote(CExifInfo& info, const QByteArray& note)
{
    const std::vector<std::uint8_t> exact(note.begin(), note.end());
    MakerNoteSink sink(info);
    return ParseMakerNote(sink, ByteReader(exact.data(), exact.size(), info.ByteOrder()));
}

// A metadata object with nothing read, set up as the readers leave it just
// before they hand over the maker note.
struct NoteObject
{
    explicit NoteObject(const QString& make = {}, const QString& model = {},
                        std::uint16_t order = kByteOrderIntel)
        : info(QString(), true)
    {
        // The lens tables and the maker-note reader the loaders hand notes to.
        InitMetadataDictionaries();
        info.SetMakeAndModel(make, model);
        Sink().SetByteOrder(order);
        info.DetectMaker();
    }
    const QString* Row(std::uint32_t key) const { return info.FindText(GROUP_MAKERNOTE, key); }
    std::size_t Rows() const { return info.GroupMap(GROUP_MAKERNOTE)->size(); }
    // What the decoders write through.
    MakerNoteSink Sink() { return MakerNoteSink(info); }

    CExifInfo info;
};
