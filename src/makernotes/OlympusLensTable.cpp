// The Olympus lens and extender tables. Most keys name maker, type and
// variant; the others name only maker and type, and stand for every variant.

#include "makernotes/OlympusLensTable.h"

#include "makernotes/LensTables.h"
#include "metadata/SortedRows.h"

#include <QtGlobal>

#include <iterator>
#include <string_view>

namespace {

// Turns the id bytes of a lens or extender into a name. The bytes become a decimal text key, which
// is looked up in a sorted copy of one of two constant tables, first with the variant and then
// without it. The rows here can stand in reading order, since the lookup uses only the sorted
// copies. Nothing is changed at run time.
constexpr LensName<std::string_view> kOlympusLenses[] = {
    {"0 1 0", "Zuiko Digital ED 50mm F2.0 Macro"},
    {"0 1 1", "Zuiko Digital 40-150mm F3.5-4.5"},
    {"0 2", "Zuiko Digital ED 150mm F2.0"},
    {"0 3", "Zuiko Digital ED 300mm F2.8"},
    {"0 5 0", "Zuiko Digital 14-54mm F2.8-3.5"},
    {"0 5 1", "Zuiko Digital Pro ED 90-250mm F2.8"},
    {"0 6 0", "Zuiko Digital ED 50-200mm F2.8-3.5"},
    {"0 6 1", "Zuiko Digital ED 8mm F3.5 Fisheye"},
    {"0 7 0", "Zuiko Digital 11-22mm F2.8-3.5"},
    {"0 7 1", "Zuiko Digital 18-180mm F3.5-6.3"},
    {"0 8", "Zuiko Digital 70-300mm F4.0-5.6"},
    {"0 21", "Zuiko Digital ED 7-14mm F4.0"},
    {"0 23", "Zuiko Digital Pro ED 35-100mm F2.0"},
    {"0 24", "Zuiko Digital 14-45mm F3.5-5.6"},
    {"0 32", "Zuiko Digital 35mm F3.5 Macro"},
    {"0 34", "Zuiko Digital 17.5-45mm F3.5-5.6"},
    {"0 35", "Zuiko Digital ED 14-42mm F3.5-5.6"},
    {"0 36", "Zuiko Digital ED 40-150mm F4.0-5.6"},
    {"0 48", "Zuiko Digital ED 50-200mm F2.8-3.5 SWD"},
    {"0 49", "Zuiko Digital ED 12-60mm F2.8-4.0 SWD"},
    {"0 50", "Zuiko Digital ED 14-35mm F2.0 SWD"},
    {"0 51", "Zuiko Digital 25mm F2.8"},
    {"0 52", "Zuiko Digital ED 9-18mm F4.0-5.6"},
    {"0 53", "Zuiko Digital 14-54mm F2.8-3.5 II"},
    {"1 1", "Sigma 18-50mm F3.5-5.6"},
    {"1 2", "Sigma 55-200mm F4.0-5.6 DC"},
    {"1 3", "Sigma 18-125mm F3.5-5.6 DC"},
    {"1 4", "Sigma 18-125mm F3.5-5.6"},
    {"1 5", "Sigma 30mm F1.4"},
    {"1 6", "Sigma 50-500mm F4.0-6.3 EX DG APO HSM RF"},
    {"1 7", "Sigma 105mm F2.8 DG"},
    {"1 8", "Sigma 150mm F2.8 DG HSM"},
    {"1 17", "Sigma 135-400mm F4.5-5.6 DG ASP APO RF"},
    {"1 18", "Sigma 300-800mm F5.6 EX DG APO"},
    {"2 1", "D Vario Elmarit 14-50mm F2.8-3.5 Asph."},
    {"2 2", "D Summilux 25mm F1.4 Asph."},
    {"2 3 1", "D Vario Elmar 14-50mm F3.8-5.6 Asph."},
    {"2 4", "D Vario Elmar 14-150mm F3.5-5.6"},
    {"3 1", "D Vario Elmarit 14-50mm F2.8-3.5 Asph."},
    {"3 2", "D Summilux 25mm F1.4 Asph."},
};

// Kept apart from the lenses because the same key can occur in both: "0 8" is a 70-300mm lens
// there and an extension tube here.
constexpr LensName<std::string_view> kOlympusExtenders[] = {
    {"0 4", "Zuiko Digital EC-14 1.4x Teleconverter"},
    {"0 8", "EX-25 Extension Tube"},
    {"0 16", "Zuiko Digital EC-20 2.0x Teleconverter"},
};

constexpr const auto& kOlympusLensNames = kSortedRows<kOlympusLenses>;
constexpr const auto& kOlympusExtenderNames = kSortedRows<kOlympusExtenders>;
// A repeated key would leave the sorted copy with fewer rows than the list, so comparing the two
// sizes stops the build.
static_assert(std::size(kOlympusLensNames) == std::size(kOlympusLenses),
              "the Olympus lens table lists a key twice");
static_assert(std::size(kOlympusExtenderNames) == std::size(kOlympusExtenders),
              "the Olympus extender table lists a key twice");

// The key must match a row's whole text; a miss gives a null string, which the caller tests with
// isEmpty().
template <typename Rows> QString FindName(const Rows& rows, const QByteArray& key)
{
    const auto* row =
        FindSortedRow(rows, std::string_view(key.constData(), std::size_t(key.size())));
    return row ? QString::fromUtf8(row->name.data(), qsizetype(row->name.size())) : QString();
}

} // namespace

void InitOlympusLensTables()
{
    // Q_ASSERT checks nothing in a release build, so there this function has no effect and lookups
    // do not depend on it.
    Q_ASSERT(IsLensLookupTable(kOlympusLensNames));
    Q_ASSERT(IsLensLookupTable(kOlympusExtenderNames));
}

QString FindOlympusLens(bool isLens, std::uint8_t maker, std::uint8_t type, std::uint8_t variant)
{
    // Numbers are written in decimal without padding, just as the table keys are: maker 0 and type
    // 21 give "0 21".
    const QByteArray pair = QByteArray::number(maker) + ' ' + QByteArray::number(type);
    const QByteArray triple = pair + ' ' + QByteArray::number(variant);
    // The full key goes first, so a row for one variant would win over a row for its type. Bytes
    // 0, 2, 7 miss as "0 2 7" and then match "0 2"; bytes 2, 3, 0 miss both ways, as only "2 3 1"
    // is listed.
    for (const QByteArray& key : {triple, pair}) {
        const QString name =
            isLens ? FindName(kOlympusLensNames, key) : FindName(kOlympusExtenderNames, key);
        if (!name.isEmpty())
            return name;
    }
    return {};
}
