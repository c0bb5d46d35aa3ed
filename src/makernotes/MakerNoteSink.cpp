/*
 * Passes a decoder's reads and writes through to one metadata object, which the sink holds by
 * reference and which must outlive it. The sink keeps no state of its own: rows, labels, byte
 * order and maker code live in the object, so two sinks over the same object see the same data.
 * Generic texts and integers are formed in the byte order the object has at the moment of the
 * call.
 */
#include "makernotes/MakerNoteSink.h"

#include "metadata/ExifInfo.h"
#include "metadata/ValueTexts.h"

#include <cstdarg>

void MakerNoteSink::Record(std::uint32_t key, const QString& text)
{
    RecordTagText(&m_info, GROUP_MAKERNOTE, key, text);
}

void MakerNoteSink::Recordf(std::uint32_t key, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RecordTagTextV(&m_info, GROUP_MAKERNOTE, key, format, args);
    va_end(args);
}

void MakerNoteSink::RecordLevel(std::uint32_t key, std::int16_t value)
{
    m_info.RecordLevelText(key, value);
}

// The row is filed under entry.key while its text is formatted for entry.tag. The two can differ:
// the walker adds 0x20000 to the key of a Casio second-layout entry and leaves its tag alone.
void MakerNoteSink::RecordGeneric(const MakerNoteEntry& entry)
{
    Record(entry.key, GenericText(entry.value.Bytes(), entry.tag, entry.type, entry.count));
    m_info.SetUnclaimedMakerKey(entry.key, true);
}

void MakerNoteSink::RecordGeneric(std::uint32_t key, const ByteReader& value, unsigned type,
                                  std::uint32_t count)
{
    Record(key, GenericText(value.Bytes(), key, type, count));
    m_info.SetUnclaimedMakerKey(key, true);
}

QString MakerNoteSink::GenericText(std::span<const std::byte> value, unsigned tag, unsigned type,
                                   std::uint32_t count) const
{
    QString text;
    return FormatTiffValue(text, m_info.ByteOrder(), value, tag, type, count, true, QChar());
}

const QString* MakerNoteSink::Row(std::uint32_t key) const
{
    return m_info.FindText(GROUP_MAKERNOTE, key);
}

// The unclaimed mark goes with the row; left set, it would still stand for the key when a decoder
// records a text there later.
void MakerNoteSink::Erase(std::uint32_t key)
{
    m_info.GroupMap(GROUP_MAKERNOTE)->erase(key);
    m_info.SetUnclaimedMakerKey(key, false);
}

// The label is stored under the maker code current at the call, so SetMakerCode has to come first.
void MakerNoteSink::Relabel(std::uint32_t key, const char* label)
{
    m_info.SetMakerNoteLabel(m_info.MakerCode() | key, QString::fromUtf8(label));
}

const QString* MakerNoteSink::Standard(std::uint32_t tag) const
{
    return m_info.FindText(GROUP_STANDARD, tag);
}

const QString& MakerNoteSink::Make() const
{
    return m_info.Make();
}

const QString& MakerNoteSink::Model() const
{
    return m_info.Model();
}

QString MakerNoteSink::DateTaken() const
{
    QString taken;
    return m_info.GetDateTakenText(taken, false);
}

const QString& MakerNoteSink::Path() const
{
    return m_info.Path();
}

bool MakerNoteSink::IsRaw() const
{
    return m_info.Raw() != nullptr;
}

std::uint32_t MakerNoteSink::MakerCode() const
{
    return m_info.MakerCode();
}

void MakerNoteSink::SetMakerCode(std::uint32_t code)
{
    m_info.SetMakerCode(code);
}

std::uint16_t MakerNoteSink::ByteOrder() const
{
    return m_info.ByteOrder();
}

// The change stays on the object, so a caller that needs another order for one entry has to put
// the old one back, as WalkMinoltaSettings does.
void MakerNoteSink::SetByteOrder(std::uint16_t order)
{
    m_info.SetByteOrder(order);
}

int MakerNoteSink::IntValue(const ByteReader& value, int type) const
{
    return TiffIntValue(value, type, m_info.ByteOrder());
}

std::uint32_t MakerNoteSink::NikonSerial() const
{
    return m_info.NoteState().nikonSerial;
}

std::uint32_t MakerNoteSink::NikonShutterCount() const
{
    return m_info.NoteState().nikonShutterCount;
}

// Replaces both halves at once: a caller that has only one new value passes the current other one
// to keep it.
void MakerNoteSink::SetNikonKey(std::uint32_t serial, std::uint32_t shutterCount)
{
    MakerNoteState& state = m_info.NoteState();
    state.nikonSerial = serial;
    state.nikonShutterCount = shutterCount;
}

std::optional<std::uint8_t> MakerNoteSink::NikonLensType() const
{
    return m_info.NoteState().nikonLensType;
}

void MakerNoteSink::SetNikonLensType(std::uint8_t type)
{
    m_info.NoteState().nikonLensType = type;
}

std::uint16_t MakerNoteSink::CanonLensType() const
{
    return m_info.NoteState().canonLensType;
}

void MakerNoteSink::SetCanonLensType(std::uint16_t type)
{
    m_info.NoteState().canonLensType = type;
}

std::uint32_t MakerNoteSink::PentaxDateWord() const
{
    return m_info.NoteState().pentaxDateWord;
}

std::uint32_t MakerNoteSink::PentaxTimeWord() const
{
    return m_info.NoteState().pentaxTimeWord;
}

// Each word is stored without touching the other, so a decoder that needs both has to run after
// both setters.
void MakerNoteSink::SetPentaxDateWord(std::uint32_t word)
{
    m_info.NoteState().pentaxDateWord = word;
}

void MakerNoteSink::SetPentaxTimeWord(std::uint32_t word)
{
    m_info.NoteState().pentaxTimeWord = word;
}
