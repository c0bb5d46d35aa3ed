/*
 * Turns stored options into typed values: numbers into flags, text into fonts, integers into
 * colours. The two font getters fill just the outputs whose pointer is not null, so a caller can
 * ask for a single value.
 */
#include "options/OptionSettings.h"

#include "base/OptionDefaults.h"
#include "platform/Profile.h"

#include <string>

namespace {

FontDescription DefaultFont(std::string_view name)
{
    // The table's texts are well-formed; a fault there must not give no font.
    return ParseFontDescription(DefaultOptionString(name)).value_or(FontDescription{});
}

FontDescription ReadFont(std::string_view name)
{
    // The fallback replaces the whole font: a stored size of 900 is above the parser's limit, so
    // the stored family is dropped with it.
    if (auto font = ParseFontDescription(ReadOptionString(name)))
        return *font;
    return DefaultFont(name);
}

COLORREF ReadColour(std::string_view name)
{
    // Only the low 24 bits are kept, so a stored -1 becomes 0xFFFFFF.
    return static_cast<COLORREF>(ReadOptionInt(name)) & 0xFFFFFFu;
}

} // namespace

FontDescription DefaultPhotoInfoFont()
{
    return DefaultFont("font");
}

FontDescription DefaultFileInfoFont()
{
    return DefaultFont("font2");
}

bool GetPhotoInfoFont(bool* show, FontDescription* font, COLORREF* colour)
{
    if (show)
        *show = ReadOptionInt("ShowPhotoInfo") != 0;
    if (font)
        *font = ReadFont("font");
    if (colour)
        *colour = ReadColour("color");
    return true;
}

bool GetFileInfoFont(int* mode, FontDescription* font, COLORREF* colour)
{
    if (mode)
        *mode = ReadOptionInt("ShowFileInfo");
    if (font)
        *font = ReadFont("font2");
    if (colour)
        *colour = ReadColour("color2");
    return true;
}

bool GetEditFormatSetting()
{
    return ReadOptionInt("EditFormat") > 0;
}

void SetEditFormatSetting(bool on)
{
    // Stored as 1 or 0, which the getter's test for a value above 0 reads back unchanged.
    CProfile::WriteInt(QStringLiteral("EditFormat"), on ? 1 : 0);
}

bool GetSlideLoopSetting()
{
    return ReadOptionInt("SlideLoop") > 0;
}

bool GetSlideRandomSetting()
{
    return ReadOptionInt("SlideRandom") > 0;
}

bool GetSlideFullScreenSetting()
{
    return ReadOptionInt("SlideFullScreen") > 0;
}

int GetSlideWaitTimeSetting()
{
    return ReadOptionInt("SlideWaitTime");
}

bool GetShowHistogramSetting()
{
    // Any non-zero value counts as on, so -1 is on here but off in the getters that test for more
    // than 0.
    return ReadOptionInt("ZfViewDisplay") != 0;
}

bool GetCanDelSetting()
{
    return ReadOptionInt("CanDel") > 0;
}

QString GetEditorProgramPath(unsigned n)
{
    // Checked before the name is built, so that no option outside file1 to file4 is read.
    if (n < 1 || n > 4)
        return {};
    const std::string name = "file" + std::to_string(n);
    return ReadOptionString(name);
}
