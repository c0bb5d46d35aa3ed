#include "metadata/ExifInfo.h"

#include "metadata/IccTables.h"
#include "metadata/ValueName.h"
#include "metadata/ValueTexts.h"

#include <iterator>
#include <string_view>

// The ICC profile decoder: the header fields and a few text tags of a
// profile, as texts of the ICC group. Every read lies inside the profile's
// given bytes: a header field or a tag that does not fit is left out.

namespace {

constexpr std::size_t kIccHeaderSize = 128;
constexpr std::size_t kIccTagEntrySize = 12;
// Tags of this size or larger are not shown.
constexpr std::uint32_t kIccMaxShownTag = 256;

// Four signature bytes as a key of the decoder's tables.
std::string_view Signature(const std::uint8_t* p)
{
    return {reinterpret_cast<const char*>(p), 4};
}

// Up to n bytes at off as 8-bit text, ending early at a zero byte; empty when
// they do not fit.
QString FieldText(const ByteReader& profile, std::size_t off, std::size_t n)
{
    const ByteReader field = profile.Sub(off, n);
    if (field.Empty())
        return {};
    std::size_t length = 0;
    while (length < n && field.U8(length) != 0)
        ++length;
    return QString::fromLatin1(reinterpret_cast<const char*>(field.Data()), qsizetype(length));
}

bool IsPrintable(std::uint8_t c)
{
    return c >= 0x20 && c < 0x7F;
}

const char* ClassName(std::string_view signature)
{
    static constexpr auto kClasses = ValueNames({
        {IccSignature("abst"), "Abstract Profile"},
        {IccSignature("link"), "DeviceLink Profile"},
        {IccSignature("mntr"), "Display Device Profile"},
        {IccSignature("nkpf"), "Nikon Input Device Profile (NON-STANDARD!)"},
        {IccSignature("nmcl"), "NamedColor Profile"},
        {IccSignature("prtr"), "Output Device Profile"},
        {IccSignature("scnr"), "Input Device Profile"},
        {IccSignature("spac"), "ColorSpace Conversion Profile"},
    });
    return FindValueName(kClasses, IccSignature(signature));
}

const char* PlatformName(std::string_view signature)
{
    static constexpr auto kPlatforms = ValueNames({
        {IccSignature("APPL"), "Apple Computer Inc."},
        {IccSignature("MSFT"), "Microsoft Corporation"},
        {IccSignature("SGI "), "Silicon Graphics Inc."},
        {IccSignature("SUNW"), "Sun Microsystems Inc."},
        {IccSignature("TGNT"), "Taligent Inc."},
    });
    return FindValueName(kPlatforms, IccSignature(signature));
}

// The text of one profile tag by its type, or nothing for a type that is not
// shown. A text ends at its first zero byte and never runs past the tag.
std::optional<QString> TagText(const ByteReader& tag)
{
    const std::uint8_t* type = tag.Ptr(0, 4);
    if (!type)
        return std::nullopt;
    auto textFrom = [&tag](std::size_t start) {
        if (start >= tag.Size())
            return QString();
        return DecodeCameraText(tag.Bytes().subspan(start));
    };
    const std::string_view kind = Signature(type);
    if (kind == "text")
        return textFrom(8);
    if (kind == "desc") {
        // A textDescription: reserved bytes, then the ASCII count; the text
        // follows the last byte of the count that is not zero.
        if (tag.U8(4).value_or(0) != 0)
            return textFrom(5);
        std::size_t at = 5;
        while (tag.U8(at) == 0)
            ++at;
        return textFrom(at + 1);
    }
    if (kind == "sig ") {
        const std::uint8_t* technology = tag.Ptr(8, 4);
        if (!technology)
            return QString();
        if (auto name = IccTechnologyName(Signature(technology)))
            return *name;
        return FieldText(tag, 8, 4);
    }
    return std::nullopt;
}

} // namespace

bool CExifInfo::DecodeIccProfile(std::span<const std::byte> bytes)
{
    const ByteReader profile(bytes, kByteOrderMotorola);
    if (!profile.Has(4, 4))
        return false;
    for (std::size_t i = 4; i < 8; ++i)
        if (!IsPrintable(*profile.U8(i)))
            return false;

    auto chars = [&](std::uint32_t key, std::size_t off) {
        if (profile.Has(off, 4))
            RecordTagText(this, GROUP_ICC, key, FieldText(profile, off, 4));
    };
    auto named = [&](std::uint32_t key, std::size_t off, const char* (*lookup)(std::string_view)) {
        if (const std::uint8_t* p = profile.Ptr(off, 4))
            if (const char* name = lookup(Signature(p)))
                RecordTagText(this, GROUP_ICC, key, QString::fromLatin1(name));
    };

    chars(0x004, 4);
    if (profile.Has(8, 2))
        RecordTagText(this, GROUP_ICC, 0x008, "%i.%i.%i", int(*profile.U8(8)),
                      int(*profile.U8(9) >> 4), int(*profile.U8(9) & 0x0F));
    named(0x012, 12, &ClassName);
    chars(0x016, 16);
    chars(0x020, 20);
    if (profile.Has(24, 12))
        RecordTagText(this, GROUP_ICC, 0x024, "%i-%i-%i %i:%i:%i", int(*profile.U16(24)),
                      int(*profile.U16(26)), int(*profile.U16(28)), int(*profile.U16(30)),
                      int(*profile.U16(32)), int(*profile.U16(34)));
    chars(0x040, 36);
    named(0x044, 40, &PlatformName);
    if (const auto flags = profile.U32(44))
        RecordTagText(this, GROUP_ICC, 0x048, "%s, %s", (*flags & 1) ? "嵌入" : "非嵌入",
                      (*flags & 2) ? "非独立" : "独立");
    chars(0x052, 48);
    chars(0x056, 52);
    if (const auto attributes = profile.U32(60))
        RecordTagText(this, GROUP_ICC, 0x064, "%s, %s, %s, %s",
                      (*attributes & 1) ? "Transparency" : "Reflective",
                      (*attributes & 2) ? "Matte" : "Glossy",
                      (*attributes & 4) ? "Negative" : "Positive",
                      (*attributes & 8) ? "B&W" : "Color");
    if (const auto intent = profile.U32(64)) {
        static constexpr auto kIntents = ValueNames({
            {0, "Perceptual"},
            {1, "Media-Relative Colorimetric"},
            {2, "Saturation"},
            {3, "ICC-Absolute Colorimetric"},
        });
        if (const char* name = FindValueName(kIntents, *intent))
            RecordTagText(this, GROUP_ICC, 0x068, QString::fromUtf8(name));
    }
    chars(0x084, 80);

    // The tag table: only the entries that lie inside the profile are read,
    // whatever count it states.
    const auto count = profile.U32(kIccHeaderSize);
    if (!count)
        return true;
    const std::size_t room = (profile.Size() - kIccHeaderSize - 4) / kIccTagEntrySize;
    const std::size_t entries = std::min<std::size_t>(*count, room);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t at = kIccHeaderSize + 4 + i * kIccTagEntrySize;
        const auto key = IccTagKey(Signature(profile.Ptr(at, 4)));
        if (!key)
            continue;
        const std::uint32_t offset = *profile.U32(at + 4);
        const std::uint32_t size = *profile.U32(at + 8);
        if (size >= kIccMaxShownTag || !profile.Has(offset, size))
            continue;
        if (auto text = TagText(profile.Sub(offset, size)))
            RecordTagText(this, GROUP_ICC, *key, *text);
    }
    return true;
}
