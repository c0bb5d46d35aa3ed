// Every maker note of the sample pictures, found in the file's own bytes and
// handed to the maker-note entry as the metadata readers hand it: the maker is
// recognised and the directory walked into rows. While a maker's decoder is
// not written, its rows are the generic texts of the raw values, so a spot row
// per note shows that the directory's offsets were placed right.

#include "NoteBuilder.h"
#include "SampleMakerNotes.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct SampleCase
{
    const char* file;
    std::uint32_t maker; // MakerCode after the note was read
    bool result;         // what ParseMakerNote returned
    bool rows;           // whether any row was recorded
    std::uint32_t key;   // a spot row (0 with no text: none checked)
    const char* text;
    bool sampleSetOnly = false; // too large for tests/data
};

const SampleCase kSamples[] = {
    {"Canon.jpg", MakerCanon, true, true, 0x6, "CRW:EOS DIGITAL REBEL CMOS RAW"},
    {"Canon1DmkIII.jpg", MakerCanon, true, true, 0x7, "Firmware Version 5.3.1"},
    {"canon-ixus.jpg", MakerCanon, true, true, 0x6, "IMG:JPEG file"},
    {"CanonRaw.cr2", MakerCanon, true, true, 0x6, "Canon EOS 350D DIGITAL"},
    // The DNG's copy of the original note: its offsets count from the original
    // file, which the firmware text still places.
    {"DNG.dng", MakerCanon, true, true, 0x7, "Firmware 1.0.2"},
    {"Casio.jpg", MakerCasio, true, true, 0x6, "2.5 m"},
    {"Casio2.jpg", MakerCasio, true, true, 0x20002, "320x240"},
    {"FujiFilm.jpg", MakerFuji, true, true, 0x1000, "NORMAL "},
    {"fujifilm-finepix40i.jpg", MakerFuji, true, true, 0x1000, "NORMAL "},
    {"FujiFilm.raf", MakerFuji, true, true, 0x1000, "NORMAL "},
    {"JVC.jpg", MakerJvc, true, true, 0x3, "Normal"},
    {"JVC2.jpg", MakerJvc, true, true, 0x3, "FINE"},
    {"Minolta.jpg", MakerMinolta, true, true, 0x40, "2396300"},
    {"Konica_Minolta_DiMAGE_Z3.jpg", MakerMinolta, true, true, 0x40, "1953682"},
    {"Minolta.mrw", MakerMinolta, true, true, 0x40, "16072064"},
    // A header-less Nikon note is read only for the D1 models; the type-1
    // note has no TIFF header of its own and is refused.
    {"Nikon.jpg", MakerNikon, true, false, 0, nullptr},
    {"nikon-e950.jpg", MakerNikon, false, false, 0, nullptr},
    {"NikonD70.jpg", MakerNikon, true, true, 0x4, "FINE   "},
    {"NikonD2Hs.jpg", MakerNikon, true, true, 0x4, "FINE   "},
    {"DSCN0010.jpg", MakerNikon, true, true, 0x4, "FINE   "},
    {"32-lens_data.jpeg", MakerNikon, true, true, 0x4, "NORMAL "},
    {"Nikon.nef", MakerNikon, true, true, 0x4, "RAW    "},
    {"nikon_z_9_high_efficiency_compressed_dx_cropped_max_overexposed.dng", MakerNikon, true, true,
     0x4, "RAW    "},
    {"Olympus.jpg", MakerOlympus, true, true, 0x205, "7.8 mm"},
    {"olympus-c960.jpg", MakerOlympus, true, true, 0x205, "6.6 mm"},
    {"OlympusE1.jpg", MakerOlympus, true, true, 0x205, "21.6 mm"},
    {"Olympus2.jpg", MakerOlympus, true, true, 0x205, "7.6 mm"},
    {"Panasonic.jpg", MakerPanasonic, true, true, 0x1, "High"},
    {"Panasonic_DMC-FZ30.jpg", MakerPanasonic, true, true, 0x1, "High"},
    {"Panasonic.rw2", MakerPanasonic, true, true, 0x1, "Raw"},
    {"Pentax.jpg", MakerPentax, true, true, 0x5, "0x12c1e"},
    {"Sigma.jpg", MakerSigma, true, true, 0x3, "SINGLE"},
    {"Sony.jpg", MakerSony, true, true, 0, nullptr},
    {"Sony_alpha_a58.JPG", MakerSony, true, true, 0x102, "Fine"},
    {"Sony_DSLR-A200.jpg", MakerSony, true, true, 0x102, "Standard", true},
    // A maker outside the decoded list: recognised as none, nothing read.
    {"Kodak.jpg", MakerUnknown, true, false, 0, nullptr},
};

void CheckNote(const SampleCase& c, const QString& path)
{
    SCOPED_TRACE(c.file);
    SampleMakerNote sample;
    ASSERT_TRUE(FindSampleMakerNote(testing_support::ReadFile(path), sample));
    NoteObject object(sample.make.toLower(), sample.model.toLower(), sample.byteOrder);
    if (!sample.dateTaken.isEmpty())
        RecordTagText(&object.info, GROUP_STANDARD, 0x9003, sample.dateTaken);

    EXPECT_EQ(ParseNote(object.info, sample.note), c.result);
    EXPECT_EQ(object.info.MakerCode(), c.maker);
    EXPECT_EQ(object.Rows() > 0, c.rows);
    if (c.text) {
        const QString* row = object.Row(c.key);
        ASSERT_TRUE(row);
        EXPECT_EQ(*row, QString::fromLatin1(c.text));
    }
}

// Every prefix of a real note reads without a fault: what fits gives rows,
// the rest nothing.
void CheckCutNotes(const QString& path)
{
    SCOPED_TRACE(path.toStdString());
    SampleMakerNote sample;
    ASSERT_TRUE(FindSampleMakerNote(testing_support::ReadFile(path), sample));
    for (qsizetype size = 0; size <= sample.note.size(); size += 7) {
        NoteObject object(sample.make.toLower(), sample.model.toLower(), sample.byteOrder);
        RecordTagText(&object.info, GROUP_STANDARD, 0x9003, sample.dateTaken);
        ParseNote(object.info, sample.note.left(size));
    }
}

} // namespace

TEST(MakerNoteSamples, EveryNoteIsRecognisedAndWalked)
{
    for (const SampleCase& c : kSamples)
        if (!c.sampleSetOnly)
            CheckNote(c, testing_support::DataPath(QString::fromLatin1(c.file)));
}

TEST(MakerNoteSamples, EveryNoteOfTheWholeSampleSet)
{
    SKIP_WITHOUT_SAMPLE_SET();
    for (const SampleCase& c : kSamples)
        CheckNote(c, testing_support::SamplePath(QString::fromLatin1(c.file)));
    CheckCutNotes(testing_support::SamplePath(QStringLiteral("Sony_DSLR-A200.jpg")));
}

// A Nikon note brings its own byte order, which the object then reads in.
TEST(MakerNoteSamples, NikonNoteSetsTheObjectsByteOrder)
{
    SampleMakerNote sample;
    ASSERT_TRUE(FindSampleMakerNote(
        testing_support::ReadFile(testing_support::DataPath(QStringLiteral("Nikon.nef"))), sample));
    NoteObject object(sample.make.toLower(), sample.model.toLower(), kByteOrderMotorola);
    EXPECT_TRUE(ParseNote(object.info, sample.note));
    EXPECT_EQ(object.info.ByteOrder(), kByteOrderIntel);
}

TEST(MakerNoteSamples, CutNotesReadWithoutFault)
{
    for (const char* file : {"Canon.jpg", "NikonD70.jpg", "Olympus2.jpg", "Sony_alpha_a58.JPG",
                             "FujiFilm.jpg", "Minolta.mrw", "Pentax.jpg", "Casio2.jpg"})
        CheckCutNotes(testing_support::DataPath(QString::fromLatin1(file)));
}
