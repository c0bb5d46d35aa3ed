#include "metadata/IccTables.h"

#include "metadata/TagDictionaries.h"

#include <map>
#include <string>

namespace {

struct IccTagRow
{
    std::string_view signature;
    std::uint32_t key;
};

struct IccNameRow
{
    std::string_view signature;
    const char* name;
};

// clang-format off
constexpr IccTagRow kIccTagKeys[] = {
    {"cprt", 0x100},
    {"desc", 0x101},
    {"dmdd", 0x102},
    {"dmnd", 0x103},
    {"vued", 0x104},
    {"tech", 0x105},
};

constexpr IccNameRow kIccTechnologies[] = {
    {"AMD ", "Active Matrix Display"},
    {"CRT ", "Cathode Ray Tube Display"},
    {"KPCD", "Photo CD"},
    {"PMD ", "Passive Matrix Display"},
    {"dcam", "Digital Camera"},
    {"dsub", "Dye Sublimation Printer"},
    {"epho", "Electrophotographic Printer"},
    {"esta", "Electrostatic Printer"},
    {"flex", "Flexography"},
    {"fprn", "Film Writer"},
    {"fscn", "Film Scanner"},
    {"grav", "Gravure"},
    {"ijet", "Ink Jet Printer"},
    {"imgs", "Photo Image Setter"},
    {"offs", "Offset Lithography"},
    {"pjtv", "Projection Television"},
    {"rpho", "Photographic Paper Printer"},
    {"rscn", "Reflective Scanner"},
    {"silk", "Silkscreen"},
    {"twax", "Thermal Wax Printer"},
    {"vidc", "Video Camera"},
    {"vidm", "Video Monitor"},
};
// clang-format on

// Filled once at start-up, read-only afterwards.
std::map<std::string, std::uint32_t, std::less<>> g_mapIccTagKeys;
std::map<std::string, const char*, std::less<>> g_mapIccTechnologies;

} // namespace

void InitIccTables()
{
    for (const IccTagRow& row : kIccTagKeys)
        g_mapIccTagKeys.emplace(row.signature, row.key);
    for (const IccNameRow& row : kIccTechnologies)
        g_mapIccTechnologies.emplace(row.signature, row.name);
}

std::optional<std::uint32_t> IccTagKey(std::string_view signature)
{
    const auto it = g_mapIccTagKeys.find(signature);
    if (it == g_mapIccTagKeys.end() || it->second == 0)
        return std::nullopt;
    return it->second;
}

std::optional<QString> IccTechnologyName(std::string_view signature)
{
    const auto it = g_mapIccTechnologies.find(signature);
    if (it == g_mapIccTechnologies.end())
        return std::nullopt;
    return QString::fromLatin1(it->second);
}
