/*
 * Answers two lookups by four-character signature from constant tables, in two different ways. A
 * profile tag is compared as text, row by row, while a technology is first packed into one number
 * and then sought among value-name rows. Both give nothing for a signature without a row, so the
 * caller decides what an unknown one means.
 */
#include "metadata/IccTables.h"

#include "metadata/ValueName.h"

#include <algorithm>
#include <iterator>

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

// Rows stand in ascending order of the packed number, so capitals come before small letters;
// "dcam" packs to 0x6463616D. Names shorter than four letters need their blank, or they would pack
// to 0.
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

} // namespace

std::optional<std::uint32_t> IccTagKey(std::string_view signature)
{
    // The whole text must match, including case and length.
    const auto row = std::ranges::find(kIccTagKeys, signature, &IccTagRow::signature);
    if (row == std::end(kIccTagKeys))
        return std::nullopt;
    return row->key;
}

std::optional<QString> IccTechnologyName(std::string_view signature)
{
    // A signature of another length packs to 0, which no row has, so it ends as nothing.
    if (const char* name = FindValueName(kIccTechnologies, IccSignature(signature)))
        return QString::fromLatin1(name);
    return std::nullopt;
}
