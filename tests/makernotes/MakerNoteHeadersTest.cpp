/*
 * Checks how a maker note is classified before its directory is read. FindMakerNoteHeader takes
 * the first bytes of the note and the maker code known so far, and the row it returns gives the
 * form to read, the header length and the maker code to set. One table of cases runs through it,
 * and a separate test covers notes shorter than a signature. The last test covers IsNikonD1Model,
 * which works on the model name alone. The tests share no state, so cases can be added in any
 * order.
 */
#include "makernotes/MakerNoteHeaders.h"
#include "metadata/ExifInfo.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

struct HeaderCase
{
    const char* name;
    QByteArray start; // the first bytes of the note
    std::uint32_t maker;
    MakerNoteForm form;
    // This can exceed the matched signature: "SONY DSC " is 9 bytes but its row gives 12. It is 0
    // for notes without a header, and also for the NikonTiff, FujiChain and JvcText forms,
    // although those notes do begin with a signature.
    int headerLength;
    // 0 where the row names no maker; otherwise the code differs from the Make in cases such as
    // "SONY PI", which comes in as Sony and gives MakerOlympus.
    std::uint32_t setsMaker;
};

// The explicit size keeps NULs that belong to a signature. The tail of 0x01 bytes makes the note
// longer than its signature without adding a NUL or a letter that could complete another one.
QByteArray Bytes(const char* text, int size)
{
    return QByteArray(text, size).append(QByteArray(16, '\x01'));
}

} // namespace

TEST(MakerNoteHeaders, FirstRowThatAppliesDecides)
{
    const HeaderCase cases[] = {
        // A "Nikon" note is read in the Nikon form whatever the Make said.
        {"nikon header", Bytes("Nikon\0\2", 7), MakerNikon, MakerNoteForm::NikonTiff, 0, 0},
        {"nikon header, canon make", Bytes("Nikon\0\2", 7), MakerCanon, MakerNoteForm::NikonTiff, 0,
         0},
        {"nikon without header", Bytes("\0\x12", 2), MakerNikon, MakerNoteForm::NikonPlain, 0, 0},
        {"canon", Bytes("\x1a\0", 2), MakerCanon, MakerNoteForm::Canon, 0, 0},
        {"fujifilm", Bytes("FUJIFILM", 8), MakerFuji, MakerNoteForm::FujiChain, 0, MakerFuji},
        {"fujifilm, no make", Bytes("FUJIFILM", 8), MakerUnknown, MakerNoteForm::FujiChain, 0,
         MakerFuji},
        {"sony dsc", Bytes("SONY DSC ", 9), MakerSony, MakerNoteForm::BothOrders, 12, 0},
        {"sony cam", Bytes("SONY CAM ", 9), MakerUnknown, MakerNoteForm::BothOrders, 12, 0},
        {"sony pi", Bytes("SONY PI\0", 8), MakerSony, MakerNoteForm::OneOrder, 12, MakerOlympus},
        {"premi", Bytes("PREMI\0", 6), MakerSony, MakerNoteForm::OneOrder, 8, MakerOlympus},
        // The Olympus-layout Sony headers count only under a Sony Make.
        {"sony pi, no make", Bytes("SONY PI\0", 8), MakerUnknown, MakerNoteForm::None, 0, 0},
        {"sony without header", Bytes("\0\x05", 2), MakerSony, MakerNoteForm::BothOrders, 0, 0},
        {"minol", Bytes("MINOL\0", 6), MakerMinolta, MakerNoteForm::OneOrder, 8, MakerOlympus},
        {"camer", Bytes("CAMER\0", 6), MakerMinolta, MakerNoteForm::OneOrder, 8, MakerOlympus},
        {"minolta without header", Bytes("\0\x08\0\0", 4), MakerMinolta, MakerNoteForm::BothOrders,
         0, 0},
        {"olympus type 2", Bytes("OLYMPUS\0II", 10), MakerOlympus, MakerNoteForm::OneOrder, 12, 0},
        {"olymp", Bytes("OLYMP\0\1", 7), MakerOlympus, MakerNoteForm::OneOrder, 8, 0},
        {"epson", Bytes("EPSON\0", 6), MakerOlympus, MakerNoteForm::OneOrder, 8, 0},
        // "OLYMP" without its NUL is no Olympus header.
        {"olymp without nul", Bytes("OLYMPX", 6), MakerUnknown, MakerNoteForm::None, 0, 0},
        {"aoc", Bytes("AOC\0MM", 6), MakerUnknown, MakerNoteForm::OneOrder, 6, MakerPentax},
        {"sigma", Bytes("SIGMA\0", 6), MakerSigma, MakerNoteForm::BothOrders, 10, 0},
        {"panasonic", Bytes("Panasonic\0", 10), MakerPanasonic, MakerNoteForm::BothOrders, 12, 0},
        {"leica", Bytes("LEICA\0", 6), MakerPanasonic, MakerNoteForm::BothOrders, 8, 0},
        {"qvc", Bytes("QVC\0", 4), MakerCasio, MakerNoteForm::BothOrders, 6, 0},
        {"casio without header", Bytes("\0\x14", 2), MakerCasio, MakerNoteForm::BothOrders, 0, 0},
        {"panasonic without header", Bytes("\0\x14", 2), MakerPanasonic, MakerNoteForm::BothOrders,
         0, 0},
        {"jvc", Bytes("JVC ", 4), MakerJvc, MakerNoteForm::BothOrders, 4, 0},
        {"jvc text", Bytes("VER:0100", 8), MakerJvc, MakerNoteForm::JvcText, 0, 0},
        {"jvc text, no make", Bytes("VER:0100", 8), MakerUnknown, MakerNoteForm::None, 0, 0},
        {"unknown maker", Bytes("KDK INFO", 8), MakerUnknown, MakerNoteForm::None, 0, 0},
        {"known maker, unknown header", Bytes("\0\x03", 2), MakerSigma, MakerNoteForm::BothOrders,
         0, 0},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ByteReader note(c.start.constData(), std::size_t(c.start.size()));
        // The maker is an input as well as the bytes: "VER:0100" gives JvcText under MakerJvc but
        // None under MakerUnknown.
        const MakerNoteHeader& row = FindMakerNoteHeader(note, c.maker);
        EXPECT_EQ(row.form, c.form);
        EXPECT_EQ(row.headerLength, c.headerLength);
        EXPECT_EQ(row.setsMaker, c.setsMaker);
    }
}

TEST(MakerNoteHeaders, SignatureLongerThanTheNoteDoesNotMatch)
{
    // Seven of the eight signature letters. The maker is left unknown below so that no row chosen
    // by Make alone can hide a wrong match.
    const QByteArray shortNote("FUJIFIL", 7);
    const ByteReader note(shortNote.constData(), std::size_t(shortNote.size()));
    EXPECT_EQ(FindMakerNoteHeader(note, MakerUnknown).form, MakerNoteForm::None);
    // With no bytes at all, the Casio row without a header still applies, since it depends on the
    // maker and not on a signature.
    const ByteReader empty;
    EXPECT_EQ(FindMakerNoteHeader(empty, MakerCasio).form, MakerNoteForm::BothOrders);
}

TEST(MakerNoteHeaders, NikonD1ModelsAreThoseWithoutAFollowingDigit)
{
    // "nikon d100" also begins with "nikon d1", so a plain prefix test would accept it; the digit
    // after the 1 is what rules it out, while the letters x and h are allowed. The name must
    // already be in lower case, and "cd1" shows that "d1" in the middle of a name doesn't count.
    const struct
    {
        const char* model;
        bool d1;
    } cases[] = {
        {"nikon d1", true},
        {"nikon d1x", true},
        {"nikon d1h", true},
        {"nikon d100", false},
        {"nikon d10", false},
        {"e775", false},
        {"", false},
        {"NIKON D1", false},
        // The RAW decoder's model, without the maker.
        {"d1", true},
        {"d1x", true},
        {"d100", false},
        {"cd1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNikonD1Model(QString::fromLatin1(c.model)), c.d1) << c.model;
}
