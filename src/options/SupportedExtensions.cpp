/*
 * Translates the bit mask of admitted picture types into file extensions. The RAW bit takes its
 * list from RawExtensions, the other bits from a fixed table.
 */
#include "options/SupportedExtensions.h"

#include "base/Extensions.h"
#include "base/OptionDefaults.h"

namespace {

struct TypeBit
{
    int bit;
    // Unused places are null and must be skipped when reading.
    const char* extensions[4];
};

// Bits 2 and 64 admit nothing; 128 admits the camera RAW list.
constexpr TypeBit kTypeBits[] = {
    {1, {"jpg", "jpe", "jpeg", "jfif"}},      {4, {"bmp", "dib", "rle", nullptr}},
    {8, {"tif", "tiff", nullptr, nullptr}},   {16, {"gif", "wmf", nullptr, nullptr}},
    {32, {"png", nullptr, nullptr, nullptr}},
};
constexpr int kRawBit = 128;

} // namespace

int GetFileTypeSupportSetting()
{
    return ReadOptionInt("FileTypeSupport");
}

QStringList ExtensionsOfTypeBit(int bit)
{
    QStringList out;
    if (bit == kRawBit) {
        for (const QString& ext : RawExtensions())
            out << ext;
        return out;
    }
    for (const TypeBit& type : kTypeBits) {
        if (type.bit != bit)
            continue;
        for (const char* ext : type.extensions) {
            if (ext)
                out << QString::fromLatin1(ext);
        }
    }
    return out;
}

void GetSupportedExtensions(std::set<QString>& extensions)
{
    // The default 253 is 1+4+8+16+32+64+128, so all six types are admitted. Extensions are added
    // to the caller's set, which is not cleared first.
    const int mask = GetFileTypeSupportSetting();
    for (const int bit : kFileTypeBits) {
        if (mask & bit) {
            for (const QString& ext : ExtensionsOfTypeBit(bit))
                extensions.insert(ext);
        }
    }
}

void ApplyFileTypeBit(int bit, bool on, int& mask, std::set<QString>& extensions)
{
    for (const QString& ext : ExtensionsOfTypeBit(bit)) {
        if (on)
            extensions.insert(ext);
        else
            extensions.erase(ext);
    }
    // Mask and set change together to stay in step: clearing bit 4 turns 253 into 249 and removes
    // bmp, dib and rle.
    mask = on ? (mask | bit) : (mask & ~bit);
}
