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

void MakerNoteSink::RecordGeneric(const MakerNoteEntry& entry)
{
    Record(entry.key, GenericText(entry.value.Bytes(), entry.tag, entry.type, entry.count));
    m_info.m_setUnclaimedMakerKeys.insert(entry.key);
}

void MakerNoteSink::RecordGeneric(std::uint32_t key, const ByteReader& value, unsigned type,
                                  std::uint32_t count)
{
    Record(key, GenericText(value.Bytes(), key, type, count));
    m_info.m_setUnclaimedMakerKeys.insert(key);
}

QString MakerNoteSink::GenericText(std::span<const std::byte> value, unsigned tag, unsigned type,
                                   std::uint32_t count) const
{
    QString text;
    return FormatTiffValue(text, m_info.m_wByteOrder, value, tag, type, count, true, QChar());
}

const QString* MakerNoteSink::Row(std::uint32_t key) const
{
    return m_info.FindText(GROUP_MAKERNOTE, key);
}

void MakerNoteSink::Erase(std::uint32_t key)
{
    m_info.m_mapMakerNote.erase(key);
    m_info.m_setUnclaimedMakerKeys.erase(key);
}

void MakerNoteSink::Relabel(std::uint32_t key, const char* label)
{
    m_info.m_mapMakerNoteLabels[m_info.m_nMakerCode | key] = QString::fromUtf8(label);
}

const QString* MakerNoteSink::Standard(std::uint32_t tag) const
{
    return m_info.FindText(GROUP_STANDARD, tag);
}

const QString& MakerNoteSink::Make() const
{
    return m_info.m_strMake;
}

const QString& MakerNoteSink::Model() const
{
    return m_info.m_strModel;
}

QString MakerNoteSink::DateTaken() const
{
    QString taken;
    return m_info.GetDateTakenText(taken, false);
}

const QString& MakerNoteSink::Path() const
{
    return m_info.m_strPath;
}

bool MakerNoteSink::IsRaw() const
{
    return m_info.m_pRaw != nullptr;
}

std::uint32_t MakerNoteSink::MakerCode() const
{
    return m_info.m_nMakerCode;
}

void MakerNoteSink::SetMakerCode(std::uint32_t code)
{
    m_info.m_nMakerCode = code;
}

std::uint16_t MakerNoteSink::ByteOrder() const
{
    return m_info.m_wByteOrder;
}

void MakerNoteSink::SetByteOrder(std::uint16_t order)
{
    m_info.m_wByteOrder = order;
}

int MakerNoteSink::IntValue(const ByteReader& value, int type) const
{
    return TiffIntValue(value, type, m_info.m_wByteOrder);
}

std::uint32_t MakerNoteSink::NikonSerial() const
{
    return m_info.m_nSerial;
}

std::uint32_t MakerNoteSink::NikonShutterCount() const
{
    return m_info.m_nShutterCount;
}

void MakerNoteSink::SetNikonKey(std::uint32_t serial, std::uint32_t shutterCount)
{
    m_info.m_nSerial = serial;
    m_info.m_nShutterCount = shutterCount;
}

std::optional<std::uint8_t> MakerNoteSink::NikonLensType() const
{
    return m_info.m_nNikonLensType;
}

void MakerNoteSink::SetNikonLensType(std::uint8_t type)
{
    m_info.m_nNikonLensType = type;
}

std::uint16_t MakerNoteSink::CanonLensType() const
{
    return std::uint16_t(m_info.m_nCanonLensType);
}

void MakerNoteSink::SetCanonLensType(std::uint16_t type)
{
    m_info.m_nCanonLensType = type;
}

std::uint32_t MakerNoteSink::PentaxDateWord() const
{
    return std::uint32_t(m_info.m_nPentaxValue1);
}

std::uint32_t MakerNoteSink::PentaxTimeWord() const
{
    return std::uint32_t(m_info.m_nPentaxValue2);
}

void MakerNoteSink::SetPentaxDateWord(std::uint32_t word)
{
    m_info.m_nPentaxValue1 = std::int32_t(word);
}

void MakerNoteSink::SetPentaxTimeWord(std::uint32_t word)
{
    m_info.m_nPentaxValue2 = std::int32_t(word);
}
