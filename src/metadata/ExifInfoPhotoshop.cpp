#include "metadata/ExifInfo.h"

#include "metadata/ValueTexts.h"

// Photoshop image resources: blocks of "8BIM" (or "PHUT", "DCSR"), an id, a
// padded Pascal name, a size and the data. Every block is read only as far as
// the given bytes reach.

namespace {

bool IsResourceSignature(const ByteReader& bytes, std::size_t off)
{
    return bytes.Matches(off, "8BIM", 4) || bytes.Matches(off, "PHUT", 4) ||
           bytes.Matches(off, "DCSR", 4);
}

const char* UnitName(std::uint16_t unit)
{
    return unit == 1 ? "inches" : unit == 2 ? "cm" : nullptr;
}

} // namespace

bool CExifInfo::WalkImageResources(std::span<const std::byte> block)
{
    const ByteReader bytes(block, kByteOrderMotorola);
    std::size_t pos = 0;
    if (!bytes.Matches(0, "8BIM", 4)) {
        // Whatever comes first ("Photoshop 3.0" in an APP13 segment) is
        // searched for the first block.
        while (bytes.Has(pos, 4) && !IsResourceSignature(bytes, pos))
            ++pos;
        if (!bytes.Has(pos, 4))
            return false;
    }
    while (IsResourceSignature(bytes, pos)) {
        const auto id = bytes.U16(pos + 4);
        const auto nameLength = bytes.U8(pos + 6);
        if (!id || !nameLength)
            return false;
        // The length byte and the name are padded together to an even size.
        const std::size_t paddedName = (*nameLength & 1) ? *nameLength : *nameLength + 1u;
        const std::size_t sizeAt = pos + 7 + paddedName;
        const auto size = bytes.U32(sizeAt);
        if (!size || !bytes.Has(sizeAt + 4, *size))
            return false;
        const ByteReader data = bytes.Sub(sizeAt + 4, *size);
        if (!DecodeImageResource(data, *id))
            return false;
        pos = sizeAt + 4 + *size + (*size & 1);
    }
    return true;
}

bool CExifInfo::DecodeImageResource(const ByteReader& data, std::uint16_t id)
{
    switch (id) {
    case 0x03ED: { // resolution: 16.16 fixed-point values and their units
        if (data.Size() < 12)
            return false;
        const auto horizontal = std::int32_t(*data.U32(0));
        RecordTagText(this, GROUP_PHOTOSHOP, 0x3ED000, "%i", int(horizontal / 65536));
        if (const char* unit = UnitName(*data.U16(4)))
            RecordTagText(this, GROUP_PHOTOSHOP, 0x3ED002, QString::fromLatin1(unit));
        const auto vertical = std::int32_t(*data.U32(8));
        RecordTagText(this, GROUP_PHOTOSHOP, 0x3ED004, "%i", int(vertical / 65536));
        if (const auto unitValue = data.U16(12))
            if (const char* unit = UnitName(*unitValue))
                RecordTagText(this, GROUP_PHOTOSHOP, 0x3ED006, QString::fromLatin1(unit));
        return true;
    }
    case 0x0404: // IPTC-IIM
        ParseIptc(data.Bytes());
        return true;
    case 0x0406: { // JPEG quality: -4 to 8 shown as 0 to 12
        if (data.Size() < 6)
            return false;
        RecordTagText(this, GROUP_PHOTOSHOP, 0x406000, "%i", int(std::int16_t(*data.U16(0))) + 4);
        const std::uint16_t format = *data.U16(2);
        if (format == 0x0000)
            RecordTagText(this, GROUP_PHOTOSHOP, 0x406001, QStringLiteral("Standard"));
        else if (format == 0x0001)
            RecordTagText(this, GROUP_PHOTOSHOP, 0x406001, QStringLiteral("Optimised"));
        else if (format == 0x0101)
            RecordTagText(this, GROUP_PHOTOSHOP, 0x406001, QStringLiteral("Progressive"));
        const std::uint16_t scans = *data.U16(4);
        if (scans >= 1 && scans <= 3)
            RecordTagText(this, GROUP_PHOTOSHOP, 0x406002, "%u Scans", unsigned(scans) + 2);
        return true;
    }
    case 0x040A: // copyright flag
        if (const auto flag = data.U8(0); flag && *flag <= 1)
            RecordTagText(this, GROUP_PHOTOSHOP, 0x40A,
                          *flag ? QStringLiteral("True") : QStringLiteral("False"));
        return true;
    case 0x040B: // URL
        RecordTagText(this, GROUP_PHOTOSHOP, 0x40B, DecodeCameraText(data.Bytes()));
        return true;
    case 0x040D: // global angle
    case 0x0419: // global altitude
        if (data.Size() < 4)
            return false;
        RecordTagText(this, GROUP_PHOTOSHOP, id, "%u", unsigned(*data.U32(0)));
        return true;
    case 0x0425: { // caption digest
        QString digest;
        for (std::size_t i = 0; i < data.Size(); ++i)
            digest += QString::number(*data.U8(i), 16);
        RecordTagText(this, GROUP_PHOTOSHOP, 0x425, digest);
        return true;
    }
    case 0x0BB7: // clipping path name
        RecordTagText(this, GROUP_PHOTOSHOP, 0xBB7, DecodeCameraText(data.Bytes()));
        return true;
    default:
        return true;
    }
}
