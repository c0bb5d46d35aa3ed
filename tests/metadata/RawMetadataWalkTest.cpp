#include "metadata/RawMetadataWalk.h"

#include "picture/TiffBuilder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>

#include <algorithm>
#include <cfloat>
#include <vector>

using testing_support::DataPath;
using testing_support::ReadFile;

namespace {

struct Walked
{
    RawMetadataCapture capture;
    std::uint16_t order = 0;
    bool foundCamera = false;
    QByteArray make;
    std::time_t timestamp = 0;
};

Walked Walk(const QByteArray& bytes)
{
    Walked w;
    RawMetadataWalk walk(std::as_bytes(std::span(bytes.constData(), std::size_t(bytes.size()))),
                         w.capture);
    walk.Run();
    w.order = walk.ByteOrder();
    w.foundCamera = walk.FoundCamera();
    w.make = walk.Make();
    w.timestamp = walk.Timestamp();
    return w;
}

std::vector<int> Tags(const RawTagList* list)
{
    std::vector<int> tags;
    if (list)
        for (const RawTagRecord& r : *list)
            tags.push_back(r.wTag);
    return tags;
}

const RawTagRecord* Find(const RawTagList* list, int tag)
{
    for (const RawTagRecord& r : *list)
        if (r.wTag == tag)
            return &r;
    return nullptr;
}

QByteArray Le16(std::uint16_t v)
{
    QByteArray b(2, '\0');
    b[0] = char(v & 0xFF);
    b[1] = char(v >> 8);
    return b;
}
QByteArray Le32(std::uint32_t v)
{
    return Le16(std::uint16_t(v)) + Le16(std::uint16_t(v >> 16));
}
QByteArray Be32(std::uint32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return b;
}

// A Nikon maker note: its header, then a TIFF structure of its own whose
// entry 0x11 points at the preview directory.
QByteArray NikonMakerNote(const std::vector<int>& previewTags)
{
    TiffBuilder note(false);
    const int main = note.NewDir();
    const int preview = note.NewDir();
    note.Add(main, 0x0002, 3, 1, note.Short(200));
    note.AddLinks(main, 0x0011, {preview});
    for (int tag : previewTags)
        note.Add(preview, std::uint16_t(tag), 4, 1, note.Long(tag));
    return QByteArray("Nikon\0\x02\x10\0\0", 10) + note.Build();
}

TEST(RawMetadataWalk, NefRecordsComeDepthFirstInFileOrder)
{
    TiffBuilder tiff;
    const int ifd0 = tiff.NewDir();
    const int sub1 = tiff.NewDir();
    const int sub2 = tiff.NewDir();
    const int exif = tiff.NewDir();
    const int ifd1 = tiff.NewDir();
    tiff.Add(ifd0, 254, 4, 1, tiff.Long(1));
    tiff.Add(ifd0, 271, 2, 18, TiffBuilder::Ascii("NIKON CORPORATION"));
    tiff.Add(ifd0, 272, 2, 10, TiffBuilder::Ascii("NIKON D70"));
    tiff.AddLinks(ifd0, 330, {sub1, sub2});
    tiff.AddLinks(ifd0, 34665, {exif});
    tiff.Add(ifd0, 36867, 2, 20, TiffBuilder::Ascii("2004:06:09 16:02:35"));
    tiff.Chain(ifd0, ifd1);
    tiff.Add(sub1, 254, 4, 1, tiff.Long(1));
    tiff.Add(sub1, 259, 3, 1, tiff.Short(6));
    tiff.Add(sub2, 256, 4, 1, tiff.Long(3040));
    tiff.Add(sub2, 257, 4, 1, tiff.Long(2014));
    const QByteArray note = NikonMakerNote({513, 514});
    tiff.Add(exif, 33434, 5, 1, tiff.Rational(1, 250));
    tiff.Add(exif, 33437, 5, 1, tiff.Rational(35, 10));
    tiff.Add(exif, 34855, 3, 1, tiff.Short(200));
    tiff.Add(exif, 36867, 2, 20, TiffBuilder::Ascii("2004:06:09 16:02:35"));
    tiff.Add(exif, 37377, 10, 1, tiff.Rational(8, 1));
    tiff.Add(exif, 37500, 7, std::uint32_t(note.size()), note);
    tiff.Add(exif, 37510, 7, 8, QByteArray(8, 'x'));
    tiff.Add(exif, 40962, 4, 1, tiff.Long(3008));
    tiff.Add(exif, 40965, 4, 1, tiff.Long(0));
    tiff.Add(ifd1, 513, 4, 1, tiff.Long(0));
    tiff.Add(ifd1, 514, 4, 1, tiff.Long(0));

    const Walked w = Walk(tiff.Build());
    // IFD0 up to SubIFDs, each sub-directory, IFD0 on to the Exif pointer, the
    // Exif entries (the maker note's preview directory where the maker note
    // stands), the rest of IFD0, then IFD1.
    const std::vector<int> expected = {254,   271, 272, 330,   254,   259,   256, 257,
                                       34665, 513, 514, 37510, 40965, 36867, 513, 514};
    EXPECT_EQ(Tags(w.capture.m_pExifTags.get()), expected);
    EXPECT_FLOAT_EQ(w.capture.m_fExposureTime, 1.0f / 250);
    EXPECT_FLOAT_EQ(w.capture.m_fFNumber, 3.5f);
    EXPECT_EQ(w.capture.m_pMakerNote, note);
    EXPECT_TRUE(w.capture.m_pGpsTags && w.capture.m_pGpsTags->empty());
    EXPECT_EQ(w.capture.m_pTextPairs, nullptr);
    EXPECT_EQ(w.order, 0x4949);
    EXPECT_TRUE(w.foundCamera);
    // The record holds the value bytes as the file has them.
    const RawTagRecord* make = Find(w.capture.m_pExifTags.get(), 271);
    ASSERT_NE(make, nullptr);
    EXPECT_EQ(make->wType, 2);
    EXPECT_EQ(make->dwCount, 18u);
    EXPECT_EQ(make->pData, TiffBuilder::Ascii("NIKON CORPORATION"));
}

TEST(RawMetadataWalk, MakerNotePreviewOnlyForNikonRawFiles)
{
    for (const char* make : {"NIKON CORPORATION", "Canon"}) {
        for (const char* software : {"Ver.1.00", "Adobe Photoshop"}) {
            TiffBuilder tiff;
            const int ifd0 = tiff.NewDir();
            const int exif = tiff.NewDir();
            tiff.Add(ifd0, 271, 2, std::uint32_t(qstrlen(make) + 1), TiffBuilder::Ascii(make));
            tiff.Add(ifd0, 305, 2, std::uint32_t(qstrlen(software) + 1),
                     TiffBuilder::Ascii(software));
            tiff.AddLinks(ifd0, 34665, {exif});
            const QByteArray note = NikonMakerNote({513});
            tiff.Add(exif, 37500, 7, std::uint32_t(note.size()), note);
            const Walked w = Walk(tiff.Build());
            const bool preview =
                QByteArray(make).startsWith("NIKON") && !QByteArray(software).startsWith("Adobe");
            EXPECT_EQ(Find(w.capture.m_pExifTags.get(), 513) != nullptr, preview)
                << make << " / " << software;
            EXPECT_EQ(w.capture.m_pMakerNote, note);
        }
    }
}

TEST(RawMetadataWalk, ShootingValuesStayInRange)
{
    // A zero denominator, and a DOUBLE far beyond a float's range.
    TiffBuilder tiff;
    const int ifd0 = tiff.NewDir();
    const int exif = tiff.NewDir();
    tiff.AddLinks(ifd0, 34665, {exif});
    tiff.Add(exif, 33434, 5, 1, tiff.Rational(1, 0));
    tiff.Add(exif, 33437, 12, 1, QByteArray("\0\0\0\0\0\0\0\x7f", 8)); // 2^1009
    const Walked w = Walk(tiff.Build());
    EXPECT_EQ(w.capture.m_fExposureTime, 0.0f);
    EXPECT_EQ(w.capture.m_fFNumber, FLT_MAX);
}

TEST(RawMetadataWalk, TheLastDateThatGivesATimeIsTheShootingTime)
{
    const auto local = [](int y, int mo, int d, int h, int mi, int s) {
        return std::time_t(QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toSecsSinceEpoch());
    };
    std::vector<QByteArray> many;
    for (int day = 1; day <= 20; ++day)
        many.push_back(QString::asprintf("2010:03:%02d 12:00:00", day).toLatin1());
    many.push_back("2010:03:21 12:00"); // cut short: no date
    const struct
    {
        const char* what;
        const char* ifd0;             // DateTime of IFD0, or null
        std::vector<QByteArray> exif; // dates of the EXIF directory, in order
        std::time_t expected;
    } rows[] = {
        {"EXIF after IFD0",
         "2001:01:01 00:00:00",
         {"2004:06:09 16:02:35"},
         local(2004, 6, 9, 16, 2, 35)},
        {"no date in EXIF", "2001:01:01 00:00:00", {"no date at all"}, local(2001, 1, 1, 0, 0, 0)},
        {"year before 1900",
         "2001:01:01 00:00:00",
         {"1899:12:31 00:00:00"},
         local(2001, 1, 1, 0, 0, 0)},
        {"none", nullptr, {}, 0},
        {"more dates than are kept apart", nullptr, many, local(2010, 3, 20, 12, 0, 0)},
    };
    for (const auto& row : rows) {
        TiffBuilder tiff;
        const int ifd0 = tiff.NewDir();
        const int exif = tiff.NewDir();
        // Entries are walked in order, each directory at its link.
        if (row.ifd0)
            tiff.Add(ifd0, 306, 2, 20, TiffBuilder::Ascii(row.ifd0));
        tiff.AddLinks(ifd0, 34665, {exif});
        for (const QByteArray& date : row.exif)
            tiff.Add(exif, 36867, 2, std::uint32_t(date.size() + 1),
                     TiffBuilder::Ascii(date.constData()));
        EXPECT_EQ(Walk(tiff.Build()).timestamp, row.expected) << row.what;
    }
}

TEST(RawMetadataWalk, RecordSizesFollowTheFieldType)
{
    struct Row
    {
        std::uint16_t type;
        std::uint32_t count;
        qsizetype bytes;
    };
    const Row rows[] = {{0, 5, 0}, {1, 3, 3}, {3, 1, 2},  {4, 2, 8},  {5, 3, 24},
                        {7, 6, 6}, {8, 2, 4}, {10, 1, 8}, {11, 1, 4}, {12, 2, 16}};
    for (const Row& row : rows) {
        TiffBuilder tiff;
        const int ifd0 = tiff.NewDir();
        tiff.Add(ifd0, 800 + row.type, row.type, row.count,
                 QByteArray(std::max<qsizetype>(row.bytes, 0), '\x11'));
        tiff.Add(ifd0, 999, 3, 1, tiff.Short(7));
        const Walked w = Walk(tiff.Build());
        ASSERT_EQ(Tags(w.capture.m_pExifTags.get()), (std::vector<int>{800 + row.type, 999}))
            << "type " << row.type;
        const RawTagRecord& r = w.capture.m_pExifTags->front();
        EXPECT_EQ(r.pData.size(), row.bytes) << "type " << row.type;
        EXPECT_EQ(r.dwCount, row.count) << "type " << row.type;
        EXPECT_FALSE(r.pData.isNull());
    }
}

TEST(RawMetadataWalk, CountsFromTheFileAreNotTrusted)
{
    TiffBuilder tiff;
    const int ifd0 = tiff.NewDir();
    // 0x80000000 SHORT values: 2^32 bytes, which a 32-bit product would make 0
    // and so read as an inline value.
    tiff.AddRaw(ifd0, 1000, 3, 0x80000000u, 8);
    // A LONG array larger than the file, and one beyond its end.
    tiff.AddRaw(ifd0, 1001, 4, 0x40000001u, 8);
    tiff.AddRaw(ifd0, 1002, 4, 4, 0x7FFFFFF0u);
    // Four LONGs of which only the first two are in the file.
    const int tail = 1003;
    tiff.AddRaw(ifd0, std::uint16_t(tail), 4, 4, 0); // offset patched below
    // A type the size table does not know, and the IFD type placed inline.
    tiff.AddRaw(ifd0, 1004, 99, 1, 1);
    tiff.Add(ifd0, 1005, 3, 1, tiff.Short(7));
    QByteArray bytes = tiff.Build();
    // The 1003 entry is the fourth: point its value 8 bytes before the end.
    const int entry = 8 + 2 + 3 * 12;
    bytes.replace(entry + 8, 4, Le32(std::uint32_t(bytes.size() - 8)));

    const Walked w = Walk(bytes);
    EXPECT_EQ(Tags(w.capture.m_pExifTags.get()), (std::vector<int>{tail, 1005}));
    const RawTagRecord* cut = Find(w.capture.m_pExifTags.get(), tail);
    ASSERT_NE(cut, nullptr);
    // The count says what the buffer holds.
    EXPECT_EQ(cut->dwCount, 2u);
    EXPECT_EQ(cut->pData.size(), 8);
}

TEST(RawMetadataWalk, AnIfdTypedSubIfdPointerIsInline)
{
    TiffBuilder tiff;
    const int ifd0 = tiff.NewDir();
    const int sub = tiff.NewDir();
    tiff.AddLinks(ifd0, 330, {sub}, 13);
    tiff.Add(sub, 256, 4, 1, tiff.Long(64));
    EXPECT_EQ(Tags(Walk(tiff.Build()).capture.m_pExifTags.get()), (std::vector<int>{256}));
}

TEST(RawMetadataWalk, DirectoryLimitsEndTheChain)
{
    // Twelve chained directories: the walk stops after the tenth.
    TiffBuilder chain;
    for (int i = 0; i < 12; ++i) {
        const int dir = chain.NewDir();
        chain.Add(dir, std::uint16_t(100 + i), 3, 1, chain.Short(1));
        if (i > 0)
            chain.Chain(dir - 1, dir);
    }
    EXPECT_EQ(Walk(chain.Build()).capture.m_pExifTags->size(), 10u);

    // A directory that points back at itself: ten times, then done.
    TiffBuilder loop;
    const int self = loop.NewDir();
    loop.Add(self, 100, 3, 1, loop.Short(1));
    loop.Chain(self, self);
    EXPECT_EQ(Walk(loop.Build()).capture.m_pExifTags->size(), 10u);

    // 512 entries are read; 513 refuse the directory and end the chain.
    for (const int entries : {512, 513}) {
        TiffBuilder tiff;
        const int ifd0 = tiff.NewDir();
        const int ifd1 = tiff.NewDir();
        const int ifd2 = tiff.NewDir();
        tiff.Add(ifd0, 1, 3, 1, tiff.Short(1));
        for (int i = 0; i < entries; ++i)
            tiff.Add(ifd1, std::uint16_t(1000 + i), 3, 1, tiff.Short(1));
        tiff.Add(ifd2, 2, 3, 1, tiff.Short(1));
        tiff.Chain(ifd0, ifd1);
        tiff.Chain(ifd1, ifd2);
        const std::size_t expected = entries == 512 ? 1 + 512 + 1 : 1;
        EXPECT_EQ(Walk(tiff.Build()).capture.m_pExifTags->size(), expected) << entries;
    }
}

TEST(RawMetadataWalk, SubIfdsOfTheA100AtFullWidthAreNotWalked)
{
    // That camera's SubIFDs entry leads nowhere readable when its main
    // directory has the full sensor width.
    for (const std::uint32_t width : {3872u, 3880u}) {
        TiffBuilder tiff;
        const int ifd0 = tiff.NewDir();
        const int sub = tiff.NewDir();
        tiff.Add(ifd0, 256, 4, 1, tiff.Long(width));
        tiff.Add(ifd0, 272, 2, 10, TiffBuilder::Ascii("DSLR-A100"));
        tiff.AddLinks(ifd0, 330, {sub});
        tiff.Add(sub, 1234, 3, 1, tiff.Short(1));
        const std::vector<int> tags = Tags(Walk(tiff.Build()).capture.m_pExifTags.get());
        EXPECT_EQ(std::count(tags.begin(), tags.end(), 1234), width == 3872 ? 0 : 1) << width;
    }
}

TEST(RawMetadataWalk, GpsAndRepeatedExifDirectories)
{
    TiffBuilder tiff;
    const int ifd0 = tiff.NewDir();
    const int exif = tiff.NewDir();
    const int gps = tiff.NewDir();
    tiff.AddLinks(ifd0, 34665, {exif});
    tiff.AddLinks(ifd0, 34853, {gps});
    tiff.AddLinks(ifd0, 34665, {exif});
    tiff.Add(exif, 40961, 3, 1, tiff.Short(1));
    tiff.Add(gps, 0, 1, 4, QByteArray("\x02\x02\0\0", 4));
    tiff.Add(gps, 1, 2, 2, TiffBuilder::Ascii("N"));
    const Walked w = Walk(tiff.Build());
    // The same Exif directory is walked, and captured, each time it is named.
    EXPECT_EQ(Tags(w.capture.m_pExifTags.get()),
              (std::vector<int>{34665, 40961, 34853, 34665, 40961}));
    EXPECT_EQ(Tags(w.capture.m_pGpsTags.get()), (std::vector<int>{0, 1}));

    TiffBuilder empty;
    const int root = empty.NewDir();
    const int noGps = empty.NewDir();
    empty.AddLinks(root, 34853, {noGps});
    const Walked none = Walk(empty.Build());
    ASSERT_NE(none.capture.m_pGpsTags, nullptr);
    EXPECT_TRUE(none.capture.m_pGpsTags->empty());
}

TEST(RawMetadataWalk, MetadataCopies)
{
    TiffBuilder tiff;
    const int ifd0 = tiff.NewDir();
    const int exif = tiff.NewDir();
    tiff.Add(ifd0, 700, 1, 5, QByteArray("<old>"));
    tiff.Add(ifd0, 700, 1, 5, QByteArray("<new>"));
    // IPTC written as 17 LONG values: all 68 bytes are the record.
    QByteArray iptc(68, '\0');
    for (int i = 0; i < iptc.size(); ++i)
        iptc[i] = char(i + 1);
    tiff.Add(ifd0, 33723, 4, 17, iptc);
    tiff.AddLinks(ifd0, 34665, {exif});
    tiff.Add(ifd0, 34675, 7, 6, QByteArray("first!"));
    tiff.Add(ifd0, 50831, 7, 6, QByteArray("second"));
    const QByteArray note(300000, 'n');
    tiff.Add(exif, 37500, 7, std::uint32_t(note.size()), note);
    const Walked w = Walk(tiff.Build());
    EXPECT_EQ(w.capture.m_pXmp, QByteArray("<new>"));
    EXPECT_EQ(w.capture.m_pIptc, iptc);
    EXPECT_EQ(w.capture.m_pIcc, QByteArray("first!"));
    EXPECT_EQ(w.capture.m_pMakerNote.size(), 262144);
    // Each copied tag has its record as well; the maker note has none.
    EXPECT_EQ(Tags(w.capture.m_pExifTags.get()),
              (std::vector<int>{700, 700, 33723, 34665, 34675, 50831}));
}

TEST(RawMetadataWalk, PrivateDataAndOrderedSubDirectories)
{
    // DNGPrivateData points at a directory in a non-DNG file only.
    for (const bool dng : {false, true}) {
        TiffBuilder tiff;
        const int ifd0 = tiff.NewDir();
        const int priv = tiff.NewDir();
        if (dng)
            tiff.Add(ifd0, 50706, 1, 4, QByteArray("\x01\x04\0\0", 4));
        tiff.AddLinks(ifd0, 50740, {priv});
        tiff.Add(priv, 1234, 3, 1, tiff.Short(5));
        const std::vector<int> tags = Tags(Walk(tiff.Build()).capture.m_pExifTags.get());
        EXPECT_EQ(std::count(tags.begin(), tags.end(), 1234), dng ? 0 : 1) << dng;
    }

    // Tag 50459: a big-endian directory inside a little-endian file; the
    // entries after it are read little-endian again.
    QByteArray inner("MM\0\x2a\0\0\0\x08", 8);
    inner += QByteArray("\0\x01\x01\x00\0\x03\0\0\0\x01\0\x40\0\0", 14) + QByteArray(4, '\0');
    TiffBuilder tiff;
    const int ifd0 = tiff.NewDir();
    tiff.Add(ifd0, 50459, 7, std::uint32_t(inner.size()), inner);
    tiff.Add(ifd0, 50460, 3, 1, tiff.Short(0x1234));
    const Walked w = Walk(tiff.Build());
    EXPECT_EQ(Tags(w.capture.m_pExifTags.get()), (std::vector<int>{50459, 256, 50460}));
    EXPECT_EQ(w.capture.m_pExifTags->back().pData, Le16(0x1234));
    EXPECT_EQ(w.order, 0x4949);
}

// A CIFF heap: the records' data, then the table, then the table's offset.
struct CiffRecord
{
    std::uint16_t type;
    QByteArray data; // a sub-heap's bytes for types 0x28xx and 0x30xx
};

QByteArray CiffHeap(const std::vector<CiffRecord>& records)
{
    QByteArray heap;
    std::vector<std::uint32_t> offsets;
    for (const CiffRecord& r : records) {
        offsets.push_back(std::uint32_t(heap.size()));
        heap += r.data;
    }
    const std::uint32_t table = std::uint32_t(heap.size());
    heap += Le16(std::uint16_t(records.size()));
    for (std::size_t i = 0; i < records.size(); ++i)
        heap +=
            Le16(records[i].type) + Le32(std::uint32_t(records[i].data.size())) + Le32(offsets[i]);
    return heap + Le32(table);
}

QByteArray CrwFile(const QByteArray& heap)
{
    return QByteArray("II", 2) + Le32(26) + QByteArray("HEAPCCDR") + QByteArray(12, '\0') + heap;
}

TEST(RawMetadataWalk, CiffHeapRecordsAndSubHeaps)
{
    const QByteArray sub = CiffHeap({{0x0805, QByteArray(16, 'a')}, {0x1810, QByteArray(8, 'b')}});
    const QByteArray heap = CiffHeap({
        {0x080A, QByteArray("Canon\0Canon EOS D30\0", 20)},
        {0x300A, sub},
        {0x2007, QByteArray(2048, 'c')},
        {0x2008, QByteArray(2049, 'd')},
        {0x0032, QByteArray()},
        {0x102A, QByteArray(4, 'e')},
    });
    const Walked w = Walk(CrwFile(heap));
    // A sub-heap's records stand where the sub-heap does; the sub-heap itself
    // and records of no or more than 2,048 bytes give none.
    EXPECT_EQ(Tags(w.capture.m_pExifTags.get()),
              (std::vector<int>{0x080A, 0x0805, 0x1810, 0x2007, 0x102A}));
    for (const RawTagRecord& r : *w.capture.m_pExifTags) {
        EXPECT_EQ(r.wType, RAW_TYPE_CIFF);
        EXPECT_EQ(qsizetype(r.dwCount), r.pData.size());
    }
    EXPECT_EQ(Find(w.capture.m_pExifTags.get(), 0x2007)->pData.size(), 2048);
    EXPECT_EQ(w.make, "Canon");
    EXPECT_TRUE(w.foundCamera);
    EXPECT_EQ(w.order, 0x4949);
}

TEST(RawMetadataWalk, CiffHeapsCannotHoldThemselves)
{
    // A sub-heap record that spans its whole parent heap: the heap would
    // contain itself.
    QByteArray heap = CiffHeap({{0x0805, QByteArray(4, 'a')}, {0x300A, QByteArray(4, 'x')}});
    // Point the sub-heap at offset 0 with the parent's full length.
    const int table = heap.size() - 4 - (2 + 2 * 10);
    const QByteArray whole = Le32(std::uint32_t(heap.size())) + Le32(0);
    heap.replace(table + 2 + 10 + 2, 8, whole);
    Walked w = Walk(CrwFile(heap));
    EXPECT_EQ(Tags(w.capture.m_pExifTags.get()), (std::vector<int>{0x0805}));

    // Heaps nested deeper than the walk goes: no crash, the outer records stay.
    QByteArray nested = CiffHeap({{0x0805, QByteArray(4, 'z')}});
    for (int depth = 0; depth < 200; ++depth)
        nested = CiffHeap({{0x0805, QByteArray(4, 'z')}, {0x300A, nested}});
    w = Walk(CrwFile(nested));
    EXPECT_GE(w.capture.m_pExifTags->size(), 10u);
    EXPECT_LE(w.capture.m_pExifTags->size(), std::size_t(RawMetadataWalk::kMaxDepth));
}

// A Leaf MOS record of a big-endian file.
QByteArray MosRecord(const char* name, const QByteArray& data)
{
    QByteArray field(name);
    field.resize(40, '\0');
    return QByteArray("PKTS") + Be32(0) + field + Be32(std::uint32_t(data.size())) + data;
}

QByteArray LeafFile(const QByteArray& records)
{
    TiffBuilder tiff(false);
    const int ifd0 = tiff.NewDir();
    tiff.Add(ifd0, 34310, 7, std::uint32_t(records.size()), records);
    return tiff.Build();
}

TEST(RawMetadataWalk, MosRecordsBecomeTextPairs)
{
    const QByteArray records =
        MosRecord("Capt_Prof_serial", QByteArray("123\n")) +
        MosRecord("Bad_record", QByteArray("1\x01"
                                           "345678",
                                           8)) +
        MosRecord("JPEG_preview_data", QByteArray("jpeg")) +
        MosRecord("icc_camera_profile", QByteArray("profile-bytes")) +
        MosRecord("Parent", MosRecord("Child_one", QByteArray("value\0junk", 10)));
    const Walked w = Walk(LeafFile(records));
    ASSERT_NE(w.capture.m_pTextPairs, nullptr);
    const RawTextPairs expected = {
        {QStringLiteral("Capt Prof serial"), QStringLiteral("123 ")},
        // A parent's pair comes before its children's.
        {QStringLiteral("Parent"), QStringLiteral("PKTS")},
        {QStringLiteral("Child one"), QStringLiteral("value")},
    };
    EXPECT_EQ(*w.capture.m_pTextPairs, expected);
    EXPECT_EQ(w.capture.m_pIcc, QByteArray("profile-bytes"));
}

TEST(RawMetadataWalk, MosNestingAndLengthsAreBounded)
{
    QByteArray nested = MosRecord("Leaf_value", QByteArray("1"));
    for (int depth = 0; depth < 500; ++depth)
        nested = MosRecord("Level", nested);
    Walked w = Walk(LeafFile(nested));
    ASSERT_NE(w.capture.m_pTextPairs, nullptr);
    EXPECT_LE(w.capture.m_pTextPairs->size(), std::size_t(RawMetadataWalk::kMaxDepth));

    // A length far past the file: the record's data is what the file holds,
    // and the chain ends there.
    QByteArray huge = MosRecord("Long_text", QByteArray("abc"));
    huge.replace(4 + 4 + 40, 4, Be32(0x7FFFFFFF));
    w = Walk(LeafFile(huge + MosRecord("After", QByteArray("x"))));
    ASSERT_NE(w.capture.m_pTextPairs, nullptr);
    EXPECT_EQ(w.capture.m_pTextPairs->front().first, QStringLiteral("Long text"));
}

TEST(RawMetadataWalk, MrwBlocksLeadToTheirTiff)
{
    TiffBuilder tiff(false);
    const int ifd0 = tiff.NewDir();
    tiff.Add(ifd0, 271, 2, 8, TiffBuilder::Ascii("Minolta"));
    tiff.Add(ifd0, 274, 3, 1, tiff.Short(1));
    const QByteArray ttw = tiff.Build();
    const QByteArray blocks = QByteArray("\0PRD", 4) + Be32(8) + QByteArray(8, '\0') +
                              QByteArray("\0TTW", 4) + Be32(std::uint32_t(ttw.size())) + ttw;
    const QByteArray mrw = QByteArray("\0MRM", 4) + Be32(std::uint32_t(blocks.size())) + blocks;
    const Walked w = Walk(mrw);
    EXPECT_EQ(Tags(w.capture.m_pExifTags.get()), (std::vector<int>{271, 274}));
    EXPECT_TRUE(w.foundCamera);
    EXPECT_EQ(w.order, 0x4D4D);

    // A block length that would reach past the file ends the blocks.
    QByteArray broken = mrw;
    broken.replace(8 + 4, 4, Be32(0xFFFFFFF0u));
    EXPECT_TRUE(Walk(broken).capture.m_pExifTags->empty());
}

TEST(RawMetadataWalk, JpegHeadedFiles)
{
    TiffBuilder tiff;
    const int ifd0 = tiff.NewDir();
    tiff.Add(ifd0, 271, 2, 6, TiffBuilder::Ascii("Canon"));
    const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff.Build();
    const int length = int(exif.size()) + 2;
    QByteArray app1("\xFF\xE1", 2);
    app1 += char(length >> 8);
    app1 += char(length & 0xFF);
    app1 += exif;
    // Raw data right after the Exif segment: a camera RAW file in a JPEG head.
    const Walked raw = Walk(QByteArray("\xFF\xD8", 2) + app1 + QByteArray(16, '\x01'));
    EXPECT_EQ(Tags(raw.capture.m_pExifTags.get()), (std::vector<int>{271}));
    EXPECT_TRUE(raw.foundCamera);

    // An ordinary JPEG: only the fall-back walk reads it, and it names no RAW file.
    const QByteArray jpeg = QByteArray("\xFF\xD8", 2) + app1 + QByteArray("\xFF\xDA\0\x02", 4);
    const Walked plain = Walk(jpeg);
    EXPECT_EQ(Tags(plain.capture.m_pExifTags.get()), (std::vector<int>{271}));
    EXPECT_FALSE(plain.foundCamera);

    // A segment length below 2 would walk backwards: the walk ends.
    const Walked broken = Walk(QByteArray("\xFF\xD8\xFF\xE0\0\x01", 6) + QByteArray(8, '\0'));
    EXPECT_TRUE(broken.capture.m_pExifTags->empty());
}

TEST(RawMetadataWalk, CutSamplesGiveWhatCanBeRead)
{
    // Every RAW sample, cut anywhere: the walk reads what is there and never
    // past the end (run under the sanitizers too).
    const QStringList samples = {
        "CanonRaw.cr2", "CanonRaw.crw", "DNG.dng",       "FujiFilm.raf",
        "Minolta.mrw",  "Nikon.nef",    "Panasonic.rw2", "sony_alpha_a7iii_raw_image.ARW"};
    for (const QString& name : samples) {
        const QByteArray whole = ReadFile(DataPath(name));
        ASSERT_FALSE(whole.isEmpty()) << qPrintable(name);
        const std::size_t records = Walk(whole).capture.m_pExifTags->size();
        EXPECT_GT(records, 10u) << qPrintable(name);
        for (qsizetype cut = 0; cut < whole.size(); cut += 53) {
            // A copy of exactly the cut length, so that reading past it is seen.
            const QByteArray head(whole.constData(), cut);
            EXPECT_LE(Walk(head).capture.m_pExifTags->size(), records + 64) << qPrintable(name);
        }
    }
}

} // namespace
