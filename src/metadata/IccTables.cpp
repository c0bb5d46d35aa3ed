#include "metadata/IccTables.h"

#include "metadata/TagDictionaries.h"
#include "metadata/ValueName.h"

#include <map>
#include <string>

namespace {

struct IccTagRow
{
    std::string_view signature;
    std::uint32_t key;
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

constexpr auto kIccTechnologies = ValueNames({
    {IccSignature("AMD "), "Active Matrix Display"},
    {IccSignature("CRT "), "Cathode Ray Tube Display"},
    {IccSignature("KPCD"), "Photo CD"},
    {IccSignature("PMD "), "Passive Matrix Display"},
    {IccSignature("dcam"), "Digital Camera"},
    {IccSignature("dsub"), "Dye Sublimation Printer"},
    {IccSignature("epho"), "Electrophotographic Printer"},
    {IccSignature("esta"), "Electrostatic Printer"},
    {IccSignature("flex"), "Flexography"},
    {IccSignature("fprn"), "Film Writer"},
    {IccSignature("fscn"), "Film Scanner"},
    {IccSignature("grav"), "Gravure"},
    {IccSignature("ijet"), "Ink Jet Printer"},
    {IccSignature("imgs"), "Photo Image Setter"},
    {IccSignature("offs"), "Offset Lithography"},
    {IccSignature("pjtv"), "Projection Television"},
    {IccSignature("rpho"), "Photographic Paper Printer"},
    {IccSignature("rscn"), "Reflective Scanner"},
    {IccSignature("silk"), "Silkscreen"},
    {IccSignature("twax"), "Thermal Wax Printer"},
    {IccSignature("vidc"), "Video Camera"},
    {IccSignature("vidm"), "Video Monitor"},
});
// clang-format on

// Filled once at start-up, read-only afterwards.
std::map<std::string, std::uint32_t, std::less<>> g_mapIccTagKeys;
std::map<std::int64_t, const char*> g_mapIccTechnologies;

} // namespace

void InitIccTables()
{
    for (const IccTagRow& row : kIccTagKeys)
        g_mapIccTagKeys.emplace(row.signature, row.key);
    for (const ValueName& row : kIccTechnologies)
        g_mapIccTechnologies.emplace(row.value, row.name);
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
    const auto it = g_mapIccTechnologies.find(IccSignature(signature));
    if (it == g_mapIccTechnologies.end())
        return std::nullopt;
    return QString::fromLatin1(it->second);
}
