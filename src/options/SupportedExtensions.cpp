#include "options/SupportedExtensions.h"

#include "base/Extensions.h"
#include "platform/Profile.h"

namespace {

struct TypeBit
{
    int bit;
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
    return CProfile::GetInt(QStringLiteral("FileTypeSupport"), 253);
}

void GetSupportedExtensions(std::set<QString>& extensions)
{
    const int mask = GetFileTypeSupportSetting();
    for (const TypeBit& type : kTypeBits) {
        if ((mask & type.bit) == 0)
            continue;
        for (const char* ext : type.extensions) {
            if (ext)
                extensions.insert(QString::fromLatin1(ext));
        }
    }
    if (mask & kRawBit) {
        for (const QString& ext : RawExtensions())
            extensions.insert(ext);
    }
}
