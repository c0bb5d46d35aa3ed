/*
 * Checks how CExifInfo loads a picture through its constructors: from a path, from a path with
 * ready items, and from items with an open device. The tests pin which steps run in which case
 * (item reading, file walk, maker detection, maker-note decoding), that unreadable files stay
 * unloaded and that named pipes are not waited on. A table of maker-note pictures then drives
 * detection and the decoder entry directly, and a last test builds private DNG blocks to check
 * their size rule. The dictionaries are filled before the decoders run.
 */
#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"
#include "metadata/MakerNoteReader.h"
#include "metadata/PropertyItems.h"

#include "support/TestSupport.h"

#include <QBuffer>
#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

using testing_support::DataPath;
using testing_support::ReadFile;
using testing_support::TempDir;

namespace {

class ExifInfoLoad : public ::testing::Test
{
protected:
    // Runs once before the suite's first test; a plain TEST in this file has to fill the
    // dictionaries itself.
    static void SetUpTestSuite() { InitMetadataDictionaries(); }
};

QString Std(const CExifInfo& info, std::uint32_t tag)
{
    const QString* t = info.FindText(GROUP_STANDARD, tag);
    return t ? *t : QStringLiteral("<none>");
}

TEST_F(ExifInfoLoad, PathConstructorReadsItemsWalksTheFileAndFindsTheMaker)
{
    CExifInfo info(DataPath("Canon.jpg"), false);
    ASSERT_TRUE(info.IsLoaded());
    EXPECT_FALSE(info.IsEmpty());
    EXPECT_EQ(info.Make(), "canon") << "lower-cased";
    EXPECT_EQ(info.Model(), "canon eos digital rebel");
    EXPECT_EQ(Std(info, 0x0110), "Canon EOS DIGITAL REBEL") << "the stored text keeps its case";
    EXPECT_EQ(info.MakerCode(), MakerCanon);
    EXPECT_EQ(info.ByteOrder(), kByteOrderIntel);
    EXPECT_EQ(info.GroupMap(GROUP_FILEINFO)->at(0), "II") << "from the walk";
    EXPECT_EQ(info.GroupMap(GROUP_FILEINFO)->at(1), "Baseline DCT, Huffman coding");
    EXPECT_TRUE(info.LastWrite().isValid());
    // The path constructor loads the picture itself and so owns it; an image handed in stays with
    // the caller, as the GPS test shows.
    EXPECT_TRUE(info.OwnsImage());
    EXPECT_FALSE(info.GroupMap(GROUP_MAKERNOTE)->empty()) << "the maker note was decoded";
}

TEST_F(ExifInfoLoad, QuickModeSkipsDetectionAndWalkButKeepsItemsAndMakerNote)
{
    CExifInfo nikon(DataPath("NikonD2Hs.jpg"), true);
    ASSERT_TRUE(nikon.IsLoaded());
    EXPECT_EQ(Std(nikon, 0x010F), "NIKON CORPORATION");
    EXPECT_TRUE(nikon.GroupMap(GROUP_FILEINFO)->empty()) << "no file walk";
    EXPECT_FALSE(nikon.LastWrite().isValid());
    EXPECT_EQ(nikon.MakerCode(), MakerUnknown) << "no detection from the Make";
    // The order is known although the walk, which records II or MM, was skipped.
    EXPECT_EQ(nikon.ByteOrder(), kByteOrderMotorola);

    // A header that names its maker sets the code although detection did not run.
    CExifInfo fuji(DataPath("FujiFilm.jpg"), true);
    EXPECT_EQ(fuji.MakerCode(), MakerFuji);
    EXPECT_FALSE(fuji.GroupMap(GROUP_MAKERNOTE)->empty());
}

TEST_F(ExifInfoLoad, GpsFlagComesFromTheVersionItemAndThePathConstructorClearsIt)
{
    CPropertyItems image;
    ASSERT_TRUE(image.LoadFile(DataPath("GPS.jpg")));
    CExifInfo picture(DataPath("GPS.jpg"), &image, nullptr);
    EXPECT_TRUE(picture.HasGps());
    EXPECT_EQ(Std(picture, 0x0000), "2000");
    EXPECT_FALSE(picture.OwnsImage());

    CExifInfo path(DataPath("GPS.jpg"), false);
    // Only the flag is cleared: the GPS version text stays in the standard group, so the flag and
    // the texts can disagree for a picture loaded by path.
    EXPECT_FALSE(path.HasGps());
    EXPECT_EQ(Std(path, 0x0000), "2000");
}

TEST_F(ExifInfoLoad, UnreadablePicturesAreNotLoaded)
{
    TempDir dir;
    testing_support::WriteFile(dir.File("broken.jpg"), "not a picture");
    // A missing file and one that is no picture end in the same state, in which the standard group
    // can still be asked and is empty.
    for (const QString& path : {dir.File("missing.jpg"), dir.File("broken.jpg")}) {
        CExifInfo info(path, false);
        EXPECT_FALSE(info.IsLoaded()) << qPrintable(path);
        EXPECT_TRUE(info.IsEmpty());
        EXPECT_TRUE(info.IsShootingInfoEmpty());
        EXPECT_TRUE(info.GroupMap(GROUP_STANDARD)->empty());
    }
}

TEST_F(ExifInfoLoad, ImageAndFileConstructorWalksTheFileByItsContent)
{
    // The command-line viewer's picture has no name: its first bytes choose
    // the walk, so the segments' facts, IPTC and Photoshop texts are read.
    const QByteArray bytes = ReadFile(DataPath("GPS.jpg"));
    CPropertyItems image;
    ASSERT_TRUE(image.Load(bytes));
    QBuffer file;
    // Set before open, since QBuffer ignores setData while it is open.
    file.setData(bytes);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    CExifInfo info(&image, &file);
    ASSERT_TRUE(info.IsLoaded());
    EXPECT_TRUE(info.Path().isEmpty());
    EXPECT_FALSE(info.GroupMap(GROUP_FILEINFO)->empty());
    EXPECT_TRUE(info.HasIptc());
    EXPECT_EQ(info.Make(), "fujifilm");
    EXPECT_EQ(info.MakerCode(), MakerFuji);

    // Bytes of another kind are not walked.
    QBuffer png;
    png.setData(ReadFile(DataPath("PNG.png")));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    CPropertyItems pngImage;
    ASSERT_TRUE(pngImage.Load(png.data()));
    CExifInfo other(&pngImage, &png);
    EXPECT_TRUE(other.GroupMap(GROUP_FILEINFO)->empty());
}

TEST_F(ExifInfoLoad, PictureReadFromAPipeIsNotOpenedAgain)
{
    // The picture's bytes came through a named pipe; walking the "file" again
    // would wait for a writer that never comes (a regression hangs here).
    TempDir dir;
    const QString fifo = dir.File("pipe.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    CPropertyItems image;
    ASSERT_TRUE(image.Load(ReadFile(DataPath("Canon.jpg"))));
    // The items are already in memory, so the maker is found without the file; the empty file
    // group shows that the walk was skipped because the path is a pipe.
    CExifInfo info(fifo, &image, nullptr);
    EXPECT_TRUE(info.IsLoaded());
    EXPECT_EQ(info.MakerCode(), MakerCanon);
    EXPECT_TRUE(info.GroupMap(GROUP_FILEINFO)->empty());
}

TEST_F(ExifInfoLoad, APipeUnderARawNameIsNoPicture)
{
    // Opening it to read would wait for a writer that never comes (a
    // regression hangs here).
    TempDir dir;
    const QString fifo = dir.File("pipe.raf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Nothing was loaded beforehand here, so the constructor itself has to recognise the pipe from
    // its path before opening it.
    CExifInfo info(fifo, false);
    EXPECT_FALSE(info.IsLoaded());
}

TEST_F(ExifInfoLoad, AnimatedGifRecordsItsFrameCount)
{
    CExifInfo info(DataPath("dispose_bgnd.gif"), false);
    ASSERT_TRUE(info.IsLoaded());
    EXPECT_EQ(Std(info, 0x5100), "5");
    EXPECT_FALSE(info.IsEmpty());
}

TEST_F(ExifInfoLoad, TiffFileGoesThroughTheTiffWalk)
{
    CExifInfo info(DataPath("ExifTool.tif"), false);
    ASSERT_TRUE(info.IsLoaded());
    EXPECT_EQ(info.GroupMap(GROUP_FILEINFO)->at(0), "MM");
    EXPECT_EQ(info.GroupMap(GROUP_FILEINFO)->at(0x103), "LZW");
    EXPECT_EQ(info.GroupMap(GROUP_STANDARD)->count(0x103), 0u);
}

// The maker-note pictures, one row per file. The entry reports failure only for
// a "Nikon" note without a TIFF header of its own (the type-1 note of
// nikon-e950.jpg).
struct MakerNoteRow
{
    const char* file;
    std::uint32_t code;
    // Expected result of ParseMakerNote, not of loading: a false row must still load and have its
    // maker found.
    bool parsed = true;
    bool sampleSetOnly = false; // too large for tests/data
};

// Values are positional, so a sampleSetOnly row must spell out parsed too. The Kodak row shows
// that a note of an unknown maker still counts as parsed.
const MakerNoteRow kMakerNoteRows[] = {
    {"Canon.jpg", MakerCanon},
    {"Canon1DmkIII.jpg", MakerCanon},
    {"canon-ixus.jpg", MakerCanon},
    {"Casio.jpg", MakerCasio},
    {"Casio2.jpg", MakerCasio},
    {"FujiFilm.jpg", MakerFuji},
    {"fujifilm-finepix40i.jpg", MakerFuji},
    {"JVC.jpg", MakerJvc},
    {"JVC2.jpg", MakerJvc},
    {"Minolta.jpg", MakerMinolta},
    {"Konica_Minolta_DiMAGE_Z3.jpg", MakerMinolta},
    {"Nikon.jpg", MakerNikon},
    {"nikon-e950.jpg", MakerNikon, false},
    {"NikonD70.jpg", MakerNikon},
    {"NikonD2Hs.jpg", MakerNikon},
    {"DSCN0010.jpg", MakerNikon},
    {"32-lens_data.jpeg", MakerNikon},
    {"Olympus.jpg", MakerOlympus},
    {"olympus-c960.jpg", MakerOlympus, true, true},
    {"OlympusE1.jpg", MakerOlympus},
    {"Olympus2.jpg", MakerOlympus},
    {"Panasonic.jpg", MakerPanasonic},
    {"Panasonic_DMC-FZ30.jpg", MakerPanasonic},
    {"Pentax.jpg", MakerPentax},
    {"Sigma.jpg", MakerSigma},
    {"Sony.jpg", MakerSony},
    {"Sony_alpha_a58.JPG", MakerSony},
    {"Sony_DSLR-A200.jpg", MakerSony, true, true},
    {"Kodak.jpg", MakerUnknown},
};

// Loads the picture for its maker, then repeats the note parsing by hand on an empty object to see
// the entry's own result. Being void lets it use ASSERT, which leaves just this call, so the rows
// after a failed one are still checked.
void CheckMakerNote(const MakerNoteRow& row, const QString& path)
{
    SCOPED_TRACE(row.file);
    CExifInfo info(path, false);
    ASSERT_TRUE(info.IsLoaded());
    EXPECT_EQ(info.MakerCode(), row.code);

    // The note itself, handed to the maker-note entry as the loader does.
    CPropertyItems image;
    ASSERT_TRUE(image.LoadFile(path));
    const PropertyItem* note = image.Find(kTagMakerNote);
    ASSERT_TRUE(note);
    CExifInfo again(static_cast<const CPropertyItems*>(nullptr), nullptr);
    again.SetMakeAndModel(info.Make(), info.Model());
    // High byte first, so 0x4949 becomes II and 0x4D4D becomes MM, as at the start of a TIFF
    // header.
    const char order[] = {char(info.ByteOrder() >> 8), char(info.ByteOrder() & 0xFF)};
    ASSERT_TRUE(again.ReadByteOrder(ByteReader(order, 2), 0));
    // Detection works from the Make set above, and the reader below takes the byte order just
    // read, so both must come before the parse.
    again.DetectMaker();
    const MakerNoteReader* notes = RegisteredMakerNoteReader();
    ASSERT_TRUE(notes);
    EXPECT_EQ(
        notes->ParseMakerNote(again, ByteReader(note->Data(), note->Length(), again.ByteOrder())),
        row.parsed);
}

TEST_F(ExifInfoLoad, EveryMakersNoteIsDetectedAndWalked)
{
    for (const MakerNoteRow& row : kMakerNoteRows)
        if (!row.sampleSetOnly)
            CheckMakerNote(row, DataPath(row.file));
}

TEST_F(ExifInfoLoad, EveryMakersNoteOfTheWholeSampleSet)
{
    SKIP_WITHOUT_SAMPLE_SET();
    for (const MakerNoteRow& row : kMakerNoteRows)
        CheckMakerNote(row, testing_support::SamplePath(row.file));
}

} // namespace

namespace {

// A DNGPrivateData block: 10 bytes of header, the entry count, then 12-byte
// entries (big-endian here), cut to `size` bytes.
QByteArray DngPrivateData(std::uint16_t count, int entries, int size)
{
    QByteArray b("PENTAX \0MM", 10);
    // High byte first, to match MM. The count is apart from entries so that a block can promise
    // more than it holds.
    b.append(char(count >> 8)).append(char(count & 0xFF));
    for (int i = 0; i < entries; ++i)
        b.append(QByteArray("\x00\x08\x00\x03\x00\x00\x00\x01\x00\x01\x00\x00", 12));
    // A block with one entry is 10 + 2 + 12 = 24 bytes, so a size of 23 cuts off its last byte.
    return b.left(size);
}

TEST(DngPrivateData, EntriesAreReadOnlyWhenTheBlockHoldsThemAll)
{
    InitMetadataDictionaries(); // the Pentax decoder reads the entries
    // A count of n needs 12 + 12n bytes. Count 2 needs 36, so a block of 24 yields 0, not the one
    // whole entry it holds.
    const struct
    {
        const char* what;
        QByteArray block;
        unsigned entries;
    } rows[] = {
        {"one whole entry", DngPrivateData(1, 1, 24), 1},
        {"entry cut by one byte", DngPrivateData(1, 1, 23), 0},
        {"count larger than the entries", DngPrivateData(2, 1, 24), 0},
        {"no entries", DngPrivateData(0, 1, 24), 0},
        {"block shorter than its count", DngPrivateData(1, 0, 11), 0},
        {"empty block", QByteArray(), 0},
    };
    for (const auto& row : rows) {
        CExifInfo info(static_cast<const CPropertyItems*>(nullptr), nullptr);
        // No picture was read, so the byte order the entries need is set by hand.
        ASSERT_TRUE(info.ReadByteOrder(ByteReader("MM", 2), 0));
        EXPECT_EQ(info.ReadDngPrivateData(std::as_bytes(
                      std::span(row.block.constData(), std::size_t(row.block.size())))),
                  row.entries)
            << row.what;
        // The maker is set even when no entry is read, the empty block included.
        EXPECT_EQ(info.MakerCode(), MakerPentax) << row.what;
    }
}

} // namespace
