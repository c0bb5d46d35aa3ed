#include "base/OptionDefaults.h"

#include "platform/Profile.h"

#include <QtGlobal>

#include <algorithm>

namespace {

// One row per value, in the order of the option pages. Two values are read
// by older code with other defaults in mind: the shooting-information mode
// starts at 2 (shown when the mouse reaches the bottom) and the histogram
// window starts hidden, as the viewer has always opened.
constexpr OptionDefault kOptionDefaults[] = {
    // Display page.
    {"ShowPhotoInfo", 1, ""},
    {"font", 0, "幼圆,36,700,0"},
    {"color", 0x0000FF, ""},
    {"ShowFileInfo", 2, ""},
    {"font2", 0, "仿宋_GB2312,20,400,0"},
    {"color2", 0xFFFFFF, ""},
    {"ZfViewDisplay", 0, ""},
    {"EditFormat", 1, ""},
    {"SlideLoop", 0, ""},
    {"SlideRandom", 0, ""},
    {"SlideFullScreen", 0, ""},
    {"SlideWaitTime", 3, ""},
    // Settings page.
    {"FileTypeSupport", 253, ""},
    {"RandDeskEnable", 0, ""},
    {"RandDeskDir", 0, ""},
    // The defaults the file associations took over, per group.
    {"IniFileAssocJPG", 0, ""},
    {"IniFileAssocBMP", 0, ""},
    {"IniFileAssocTTF", 0, ""},
    {"IniFileAssocFON", 0, ""},
    // Edit page.
    {"file1", 0, ""},
    {"file2", 0, ""},
    {"file3", 0, ""},
    {"file4", 0, ""},
    {"CanDel", 1, ""},
    {"ImageDefaultQuality", 0, ""},
    {"ImageQuality", 80, ""},
    // Network page.
    {"DownloadEnable", 0, ""},
    {"DownloadDesktop", 0, ""},
    {"DownloadToday", 0, ""},
    {"DownloadDir", 0, ""},
    {"ProxyEnable", 0, ""},
    {"ProxyServerPort", 0, ""},
    {"ProxyUser", 0, ""},
    // The sheet.
    {"activeconfigpage", 0, ""},
};

const OptionDefault* Find(std::string_view name)
{
    const auto it = std::find_if(std::begin(kOptionDefaults), std::end(kOptionDefaults),
                                 [name](const OptionDefault& row) { return row.name == name; });
    Q_ASSERT_X(it != std::end(kOptionDefaults), "OptionDefaults", "value without a default");
    return it == std::end(kOptionDefaults) ? nullptr : &*it;
}

QString Name(std::string_view name)
{
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

} // namespace

std::span<const OptionDefault> OptionDefaults()
{
    return kOptionDefaults;
}

int DefaultOptionInt(std::string_view name)
{
    const OptionDefault* row = Find(name);
    return row ? row->number : 0;
}

QString DefaultOptionString(std::string_view name)
{
    const OptionDefault* row = Find(name);
    return row ? QString::fromUtf8(row->text.data(), qsizetype(row->text.size())) : QString();
}

int ReadOptionInt(std::string_view name)
{
    return CProfile::GetInt(Name(name), DefaultOptionInt(name));
}

QString ReadOptionString(std::string_view name)
{
    return CProfile::GetString(Name(name), DefaultOptionString(name));
}
