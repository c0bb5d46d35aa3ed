#pragma once

#include <QString>

#include <optional>

// A font as the options keep it in the profile: a portable description that
// any platform can turn into its own font, written as "family,size,weight,italic"
// (size: character height in pixels; weight 1..1000, 400 normal, 700 bold).
struct FontDescription
{
    QString family;
    int size = 0;
    int weight = 400;
    bool italic = false;

    bool operator==(const FontDescription&) const = default;
};

QString FormatFontDescription(const FontDescription& font);
// Empty when the text is not a whole, sane description (a value written by
// something else, cut short or out of range): callers then use their default.
std::optional<FontDescription> ParseFontDescription(const QString& text);
