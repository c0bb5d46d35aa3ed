/*
 * Decides how a maker note is to be read by trying a fixed table of headers from the top,
 * comparing the maker code and the note's first bytes. The row found carries the form, the
 * directory position and any change of maker or byte order, which the caller applies. A separate
 * test on the model name picks out the Nikon D1 models.
 */
#include "makernotes/MakerNoteHeaders.h"

#include "metadata/ExifInfo.h"

#include <QString>

using namespace std::string_view_literals;

namespace {

// Tried in this order; the first row that applies decides. Rows with a maker
// code apply only under that code; the others whatever the Make text said.
constexpr MakerNoteHeader kMakerNoteHeaders[] = {
    {kAnyMaker, "Nikon"sv, MakerNoteForm::NikonTiff, 0, 0},
    {MakerNikon, {}, MakerNoteForm::NikonPlain, 0, 0},
    {MakerCanon, {}, MakerNoteForm::Canon, 0, 0},
    {kAnyMaker, "FUJIFILM"sv, MakerNoteForm::FujiChain, 0, MakerFuji},
    {kAnyMaker, "SONY DSC "sv, MakerNoteForm::BothOrders, 12, 0},
    {kAnyMaker, "SONY CAM "sv, MakerNoteForm::BothOrders, 12, 0},
    {MakerSony, "SONY PI\0"sv, MakerNoteForm::OneOrder, 12, MakerOlympus},
    {MakerSony, "PREMI\0"sv, MakerNoteForm::OneOrder, 8, MakerOlympus},
    {MakerSony, {}, MakerNoteForm::BothOrders, 0, 0},
    {MakerMinolta, "MINOL\0"sv, MakerNoteForm::OneOrder, 8, MakerOlympus},
    {MakerMinolta, "CAMER\0"sv, MakerNoteForm::OneOrder, 8, MakerOlympus},
    {MakerMinolta, {}, MakerNoteForm::BothOrders, 0, 0},
    {kAnyMaker, "OLYMPUS\0"sv, MakerNoteForm::OneOrder, 12, 0},
    {kAnyMaker, "OLYMP\0"sv, MakerNoteForm::OneOrder, 8, 0},
    {kAnyMaker, "EPSON\0"sv, MakerNoteForm::OneOrder, 8, 0},
    {kAnyMaker, "AOC\0"sv, MakerNoteForm::OneOrder, 6, MakerPentax, true},
    {kAnyMaker, "SIGMA\0"sv, MakerNoteForm::BothOrders, 10, 0},
    {kAnyMaker, "Panasonic"sv, MakerNoteForm::BothOrders, 12, 0},
    {kAnyMaker, "LEICA\0"sv, MakerNoteForm::BothOrders, 8, 0},
    {kAnyMaker, "QVC\0"sv, MakerNoteForm::BothOrders, 6, 0},
    {MakerCasio, {}, MakerNoteForm::BothOrders, 0, 0},
    {MakerPanasonic, {}, MakerNoteForm::BothOrders, 0, 0},
    {kAnyMaker, "JVC "sv, MakerNoteForm::BothOrders, 4, 0},
    {MakerJvc, "VER:"sv, MakerNoteForm::JvcText, 0, 0},
    {MakerUnknown, {}, MakerNoteForm::None, 0, 0},
    {kAnyMaker, {}, MakerNoteForm::BothOrders, 0, 0},
};

bool Applies(const MakerNoteHeader& row, const ByteReader& note, std::uint32_t makerCode)
{
    if (row.maker != kAnyMaker && row.maker != makerCode)
        return false;
    // An empty signature accepts any note, so such a row ends the search for its maker. Under
    // MakerMinolta the "OLYMPUS\0" row is never reached, and the "MINOL\0" and "CAMER\0" rows must
    // stand before the plain Minolta one.
    return row.signature.empty() || note.Matches(0, row.signature.data(), row.signature.size());
}

} // namespace

// The reference points into the constant table, so it stays valid after the call.
const MakerNoteHeader& FindMakerNoteHeader(const ByteReader& note, std::uint32_t makerCode)
{
    for (const MakerNoteHeader& row : kMakerNoteHeaders)
        if (Applies(row, note, makerCode))
            return row;
    // The last row applies to every note, so the loop has already returned by here; this names
    // that same row.
    return kMakerNoteHeaders[std::size(kMakerNoteHeaders) - 1];
}

bool IsNikonD1Model(const QString& model)
{
    // The Model as the camera writes it ("nikon d1x"), or as the RAW decoder
    // names it, without the maker ("d1x").
    qsizetype next = 0;
    // The match is case-sensitive, so the model must come in lower case. The 8 is the length of
    // "nikon d1", which puts next on the character after the 1.
    if (const qsizetype at = model.indexOf(QLatin1String("nikon d1")); at >= 0)
        next = at + 8;
    else if (model.startsWith(QLatin1String("d1")))
        next = 2;
    else
        return false;
    // The size test comes first because "d1" alone leaves next at 2, past its end. In "d100" the
    // character there is 0, a digit, so the model is refused.
    return next >= model.size() || !(model[next] >= u'0' && model[next] <= u'9');
}
