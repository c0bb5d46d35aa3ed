#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTransform>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

// Every save kind of orvanta-save over every picture it can write (JPEG, TIFF,
// PNG) of the test pictures and, when it lies beside the checkout, of the
// sample set: each kind saves as many files as it always did, what exiftool
// (-a -u -G0:1 -s -n) and exiv2 (-pa) read before and after agree but for
// what the kind makes true (listed once in kMadeTrue and kGroupsMadeTrue), no
// warning of theirs (exiftool's -validate, exiv2's) appears only after the
// save, and a kind that must not change the pixels leaves them as they were.

namespace {

enum Kind : unsigned
{
    Right = 1,
    Left = 2,
    Upright = 4,
    Filter = 8,
    Minimise = 16,
    DateShift = 32,
    StripExif = 64,
    StripXmp = 128,
};
constexpr unsigned kTurns = Right | Left | Upright;
constexpr unsigned kNewPixels = Right | Left | Upright | Filter | Minimise;
// Kinds that never touch the pixels; a turn back to the stored pixels
// (orientation 6 turned left, 8 turned right) does not either.
constexpr unsigned kSamePixels = DateShift | StripExif | StripXmp;

struct SaveKind
{
    Kind kind;
    QStringList args;
    // How many files it saves ("done") of the test pictures and of the sample set.
    int savedInData;
    int savedInSamples;
};

// What is not saved: upright only what lies on its side, filter not a YCbCr
// TIFF file, minimise only what comes out smaller, date-shift only what has
// a date taken, strip-exif nothing from a file without EXIF nor from a TIFF
// file of several pages, strip-xmp only JPEG files with XMP.
// clang-format off
const SaveKind kKinds[] = {
    {Right, {"right"}, 63, 45},
    {Left, {"left"}, 63, 45},
    {Upright, {"upright"}, 3, 1},
    {Filter, {"filter", "增加对比度"}, 62, 45},
    {Minimise, {"minimise"}, 15, 10},
    {DateShift, {"date-shift", "1"}, 35, 32},
    {StripExif, {"strip-exif"}, 51, 37},
    {StripXmp, {"strip-xmp"}, 11, 8},
};
// clang-format on

// What a save kind makes true, by the tag's name in either tool's dump
// (exiftool's tag name, the last part of exiv2's key) or by the whole key.
struct MadeTrue
{
    const char* tag;
    unsigned kinds;
    const char* why;
};

// clang-format off
constexpr MadeTrue kMadeTrue[] = {
    {"Orientation", kTurns, "orientation: the turned pixels stand upright"},
    {"ImageWidth", kTurns, "sizes: a turn swaps the sides"},
    {"ImageHeight", kTurns, "sizes: a turn swaps the sides"},
    {"ImageLength", kTurns, "sizes: a turn swaps the sides"},
    {"ExifImageWidth", kNewPixels, "sizes: the pixels saved, turned or not"},
    {"ExifImageHeight", kNewPixels, "sizes: the pixels saved, turned or not"},
    {"PixelXDimension", kNewPixels, "sizes: the pixels saved, turned or not"},
    {"PixelYDimension", kNewPixels, "sizes: the pixels saved, turned or not"},
    {"XResolution", kTurns, "sizes: a turn swaps the resolutions across and down"},
    {"YResolution", kTurns, "sizes: a turn swaps the resolutions across and down"},
    {"StripOffsets", kNewPixels, "sizes: new pixels are new strips"},
    {"StripByteCounts", kNewPixels, "sizes: new pixels are new strips"},
    {"RowsPerStrip", kNewPixels, "sizes: new pixels are new strips"},
    {"YCbCrSubSampling", kNewPixels, "sizes: new strips hold a chroma sample for every pixel"},
    {"ExifTag", kNewPixels, "sizes: where a directory stands in a file written anew"},
    {"GPSTag", kNewPixels, "sizes: where a directory stands in a file written anew"},
    {"InteroperabilityTag", kNewPixels, "sizes: where a directory stands in a file written anew"},
    {"ThumbnailImage", kNewPixels, "thumbnail: made from the new pixels"},
    {"[EXIF:IFD1] Orientation", kNewPixels, "thumbnail: made from the new pixels, it stands as they do"},
    {"Exif.Thumbnail.Orientation", kNewPixels, "thumbnail: made from the new pixels, it stands as they do"},
    {"MPImageLength", kNewPixels | StripExif | StripXmp, "sizes: the first picture's length in the multi-picture index"},
    {"MPImageStart", kNewPixels | StripExif | StripXmp, "sizes: where the later pictures stand behind the first"},
    {"ThumbnailOffset", kNewPixels, "thumbnail: made from the new pixels"},
    {"ThumbnailLength", kNewPixels, "thumbnail: made from the new pixels"},
    {"JPEGInterchangeFormat", kNewPixels, "thumbnail: made from the new pixels"},
    {"JPEGInterchangeFormatLength", kNewPixels, "thumbnail: made from the new pixels"},
    {"Software", kNewPixels, "Software: the program that saved the pixels"},
    {"ModifyDate", kNewPixels, "ModifyDate: when the pixels were saved"},
    {"DateTime", kNewPixels, "ModifyDate: when the pixels were saved"},
    {"ColorMap", Filter, "the effect's colours: a palette picture's new entries"},
    {"Palette", Filter, "the effect's colours: a palette picture's new entries"},
    {"DateTimeOriginal", DateShift, "the date taken the kind moves"},
};
// clang-format on

// What a strip kind takes away whole: keys that start so (exiftool's
// family-0 groups, exiv2's families); those of a group that is all the
// kind's own are gone from a file it saved.
struct GroupMadeTrue
{
    const char* prefix;
    unsigned kinds;
    bool gone;
};
constexpr GroupMadeTrue kGroupsMadeTrue[] = {
    {"[EXIF:", StripExif, true},
    // In the EXIF block, and elsewhere too (Canon's CIFF in APP0, PrintIM in APP6).
    {"[MakerNotes:", StripExif, false},
    {"[PrintIM", StripExif, false},
    {"Exif.", StripExif, false},
    {"[XMP:", StripXmp, true},
    {"Xmp.", StripXmp, false},
};

// exiftool's family-0 groups that describe the file and its coding rather
// than metadata it holds: name, size, times, the JPEG's coding, composites.
const char* const kFileGroups[] = {"ExifTool", "File", "Composite"};

// The tag's name in a key: after "] " for exiftool, the last part for exiv2.
QString TagOf(const QString& key)
{
    const qsizetype bracket = key.indexOf(QLatin1String("] "));
    if (bracket >= 0)
        return key.mid(bracket + 2);
    return key.mid(key.lastIndexOf(u'.') + 1);
}

bool TakenWhole(const QString& key, unsigned kinds)
{
    return std::any_of(std::begin(kGroupsMadeTrue), std::end(kGroupsMadeTrue),
                       [&](const GroupMadeTrue& g) {
                           return (g.kinds & kinds) && key.startsWith(QLatin1String(g.prefix));
                       });
}

bool MadeTrueBy(const QString& key, Kind kind)
{
    const QString tag = TagOf(key);
    return TakenWhole(key, kind) ||
           std::any_of(std::begin(kMadeTrue), std::end(kMadeTrue), [&](const MadeTrue& m) {
               return (m.kinds & kind) &&
                      (tag == QLatin1String(m.tag) || key == QLatin1String(m.tag));
           });
}

// One dump of one file: each key (exiftool's "[Group] Tag", exiv2's key)
// with its values in order (a key can stand more than once), and the
// warnings of the tool's reading (exiftool's validation, exiv2's messages).
struct Dump
{
    std::map<QString, QStringList> tags;
    QStringList warnings;
};
// A file's name -> its dump.
using Dumps = std::map<QString, Dump>;

// A warning with its numbers taken out: an entry's index or an offset may
// move in a file written anew and say the same.
QString WarningText(const QString& text)
{
    static const QRegularExpression numbers(QStringLiteral("0x[0-9a-fA-F]+|\\d+"));
    return QString(text).replace(numbers, QStringLiteral("#"));
}

QByteArray Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(600000))
        return {};
    return p.readAllStandardOutput();
}

Dumps ExiftoolDumps(const QStringList& paths)
{
    Dumps out;
    const QByteArray text =
        Run(QStringLiteral("exiftool"),
            QStringList{"-a", "-u", "-G0:1", "-s", "-n", "-validate", "-all", "-warning"} + paths);
    static const QRegularExpression line(QStringLiteral("^\\[([^\\]]+)\\]\\s+(\\S+)\\s*: ?(.*)$"));
    // One file alone gets no "========" line.
    Dump* current = paths.size() == 1 ? &out[QFileInfo(paths[0]).fileName()] : nullptr;
    for (const QByteArray& raw : text.split('\n')) {
        const QString l = QString::fromUtf8(raw);
        if (l.startsWith(QLatin1String("======== "))) {
            current = &out[QFileInfo(l.mid(9)).fileName()];
            continue;
        }
        const auto m = line.match(l);
        if (!current || !m.hasMatch())
            continue;
        const QString group = m.captured(1);
        const QString family0 = group.section(u':', 0, 0);
        if (family0 == QLatin1String("ExifTool") && m.captured(2) == QLatin1String("Warning"))
            current->warnings << WarningText(m.captured(3));
        if (std::any_of(std::begin(kFileGroups), std::end(kFileGroups),
                        [&](const char* g) { return family0 == QLatin1String(g); }))
            continue;
        current->tags[u'[' + group + QStringLiteral("] ") + m.captured(2)] << m.captured(3);
    }
    return out;
}

// exiv2 reads one file a run: three runs at a time.
Dumps Exiv2Dumps(const QStringList& paths)
{
    constexpr qsizetype kAtOnce = 3;
    Dumps out;
    for (qsizetype first = 0; first < paths.size(); first += kAtOnce) {
        std::vector<std::unique_ptr<QProcess>> runs;
        for (qsizetype i = first; i < std::min(first + kAtOnce, paths.size()); ++i) {
            runs.push_back(std::make_unique<QProcess>());
            runs.back()->start(QStringLiteral("exiv2"), {"-pa", paths[i]});
        }
        for (qsizetype i = first; i < first + qsizetype(runs.size()); ++i) {
            QProcess& run = *runs[std::size_t(i - first)];
            run.waitForFinished(600000);
            Dump& dump = out[QFileInfo(paths[i]).fileName()];
            for (const QByteArray& raw : run.readAllStandardOutput().split('\n')) {
                const QString l = QString::fromUtf8(raw).simplified();
                const qsizetype space = l.indexOf(u' ');
                if (space > 0)
                    dump.tags[l.left(space)] << l.mid(space + 1);
            }
            for (const QByteArray& raw : run.readAllStandardError().split('\n'))
                if (!raw.trimmed().isEmpty())
                    dump.warnings << WarningText(QString::fromUtf8(raw).simplified());
        }
    }
    return out;
}

// The keys whose values a save lost or changed (not those it made true), and
// the warnings that only the saved file gives.
QStringList Lost(const Dump& before, const Dump& after, Kind kind)
{
    QStringList lost;
    for (const auto& [key, values] : before.tags) {
        if (MadeTrueBy(key, kind))
            continue;
        const auto it = after.tags.find(key);
        QStringList left = it == after.tags.end() ? QStringList() : it->second;
        for (const QString& v : values) {
            if (const qsizetype i = left.indexOf(v); i >= 0)
                left.removeAt(i);
            else
                lost << key + QStringLiteral(" = ") + v.left(60);
        }
    }
    QStringList had = before.warnings;
    for (const QString& w : after.warnings) {
        if (const qsizetype i = had.indexOf(w); i >= 0)
            had.removeAt(i);
        else
            lost << QStringLiteral("new warning: ") + w.left(100);
    }
    return lost;
}

// What a strip kind was to take and the saved file still holds.
QStringList NotTaken(const Dump& after, Kind kind)
{
    QStringList left;
    for (const auto& [key, values] : after.tags)
        for (const GroupMadeTrue& g : kGroupsMadeTrue)
            if (g.gone && (g.kinds & kind) && key.startsWith(QLatin1String(g.prefix)))
                left << key;
    return left;
}

// The stored pixels (no orientation applied) of the first picture of a file.
QImage StoredPixels(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

// The kind must leave this file's pixels as they were.
bool KeepsPixels(Kind kind, const Dump& before)
{
    if (kind & kSamePixels)
        return true;
    const auto orientation = before.tags.find(QStringLiteral("[EXIF:IFD0] Orientation"));
    const QString value = orientation == before.tags.end() || orientation->second.isEmpty()
                              ? QString()
                              : orientation->second.first();
    return (kind == Left && value == QLatin1String("6")) ||
           (kind == Right && value == QLatin1String("8"));
}

bool Savable(const QFileInfo& file)
{
    static const QStringList kSuffixes = {"jpg", "jpeg", "jpe", "tif", "tiff", "png"};
    // The hostile pictures are made to claim what they do not hold.
    return kSuffixes.contains(file.suffix().toLower()) && !file.fileName().startsWith("hostile-");
}

struct KindResult
{
    int files = 0;
    int saved = 0;
    std::map<QString, QStringList> lost; // file -> keys lost, pixels changed
};

std::map<Kind, KindResult> RunFolder(const QString& folder)
{
    QStringList names;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        if (Savable(f))
            names << f.fileName();
    std::map<Kind, KindResult> results;
    testing_support::TempDir original;
    QStringList originals;
    for (const QString& n : names)
        originals << original.Copy(QDir(folder).filePath(n));
    const Dumps toolBefore = ExiftoolDumps(originals);
    const Dumps exivBefore = Exiv2Dumps(originals);
    // Both tools read the pictures at all: a command line they misread would
    // leave nothing to lose.
    for (const Dumps* dumps : {&toolBefore, &exivBefore}) {
        std::size_t keys = 0;
        for (const auto& [file, dump] : *dumps)
            keys += dump.tags.size();
        EXPECT_GT(keys, std::size_t(10 * names.size()));
    }

    for (const SaveKind& k : kKinds) {
        testing_support::TempDir dir;
        QStringList copies;
        for (const QString& n : names)
            copies << dir.Copy(QDir(folder).filePath(n));
        KindResult& r = results[k.kind];
        r.files = int(copies.size());
        const QByteArray said =
            Run(QStringLiteral(ORVANTA_BINARY_DIR "/tools/orvanta-save"), k.args + copies);
        r.saved = int(said.count("\tdone"));
        const Dumps toolAfter = ExiftoolDumps(copies);
        const Dumps exivAfter = Exiv2Dumps(copies);
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString& n = names[i];
            const Dump tool = toolBefore.count(n) ? toolBefore.at(n) : Dump();
            const Dump toolSaved = toolAfter.count(n) ? toolAfter.at(n) : Dump();
            QStringList lost = Lost(tool, toolSaved, k.kind);
            if (exivBefore.count(n))
                lost << Lost(exivBefore.at(n), exivAfter.count(n) ? exivAfter.at(n) : Dump(),
                             k.kind);
            const QByteArray doneLine =
                (copies[i] + u'\t' + k.args.join(u' ') + QStringLiteral("\tdone")).toUtf8();
            const bool saved = said.contains(doneLine);
            // What a strip takes is gone: EXIF from a JPEG or PNG (a TIFF
            // file's IFD0 keeps its pixels' entries), XMP from a JPEG (the
            // delete dialog's "删除XMP信息" reads no other).
            const QString suffix = QFileInfo(n).suffix().toLower();
            const bool tiff = suffix.startsWith(QLatin1String("tif"));
            const bool png = suffix == QLatin1String("png");
            if (saved && ((k.kind == StripExif && !tiff) || (k.kind == StripXmp && !tiff && !png)))
                for (const QString& key : NotTaken(toolSaved, k.kind))
                    lost << QStringLiteral("still there: ") + key;
            if (KeepsPixels(k.kind, tool) && StoredPixels(originals[i]) != StoredPixels(copies[i]))
                lost << QStringLiteral("pixels changed");
            if (!lost.isEmpty())
                r.lost[n] = lost;
        }
    }
    return results;
}

void CheckFolder(const QString& folder, const char* name, int SaveKind::*expected)
{
    QElapsedTimer timer;
    timer.start();
    const std::map<Kind, KindResult> results = RunFolder(folder);
    std::printf("%s: kind | files | saved | files with losses | tags lost\n", name);
    for (const SaveKind& k : kKinds) {
        const KindResult& r = results.at(k.kind);
        int tags = 0;
        for (const auto& [file, keys] : r.lost)
            tags += int(keys.size());
        std::printf("%s | %d | %d | %d | %d\n", qUtf8Printable(k.args.join(' ')), r.files, r.saved,
                    int(r.lost.size()), tags);
        EXPECT_EQ(r.saved, k.*expected) << k.args.join(' ').toStdString();
        for (const auto& [file, keys] : r.lost)
            ADD_FAILURE() << k.args.join(' ').toStdString() << " " << file.toStdString() << " lost "
                          << keys.size() << ": " << keys.mid(0, 8).join("; ").toStdString();
    }
    std::printf("%s: %.1f s\n", name, timer.elapsed() / 1000.0);
}

bool ToolsRun()
{
    return !Run(QStringLiteral("exiftool"), {"-ver"}).isEmpty() &&
           !Run(QStringLiteral("exiv2"), {"--version"}).isEmpty();
}

} // namespace

TEST(SaveKeepsMetadata, TestPictures)
{
    ASSERT_TRUE(ToolsRun()) << "exiftool and exiv2 are part of the set-up";
    CheckFolder(testing_support::DataPath(QString()), "tests/data", &SaveKind::savedInData);
}

TEST(SaveKeepsMetadata, SampleSet)
{
    if (!testing_support::HaveSampleSet())
        GTEST_SKIP() << "no sample set beside the checkout";
    ASSERT_TRUE(ToolsRun()) << "exiftool and exiv2 are part of the set-up";
    CheckFolder(testing_support::SampleSetDir(), "samples", &SaveKind::savedInSamples);
}

// exiftool gives up on a directory whose first entry is malformed: IFD0's
// bad entry must stay behind good ones, or GPS and the maker note, which
// IFD0 links to, are lost to it.
TEST(SaveKeepsMetadata, ABadEntryInIfd0StaysWhereItWas)
{
    ASSERT_TRUE(ToolsRun()) << "exiftool and exiv2 are part of the set-up";
    const QString fixture = testing_support::DataPath(QStringLiteral("ifd0-bad-entry.jpg"));
    const auto reads = [](const Dump& dump, const char* prefix) {
        return std::any_of(dump.tags.begin(), dump.tags.end(),
                           [&](const auto& tag) { return tag.first.startsWith(prefix); });
    };
    ASSERT_TRUE(reads(ExiftoolDumps({fixture}).begin()->second, "[EXIF:GPS]"));
    for (const SaveKind& k : kKinds) {
        if (k.kind == StripExif)
            continue; // takes them on purpose
        SCOPED_TRACE(k.args.join(' ').toStdString());
        testing_support::TempDir dir;
        const QString copy = dir.Copy(fixture);
        const QByteArray said = ::Run(QStringLiteral(ORVANTA_BINARY_DIR "/tools/orvanta-save"),
                                      k.args + QStringList{copy});
        // It lies upright already and is no smaller re-encoded.
        if (k.kind != Upright && k.kind != Minimise) {
            EXPECT_TRUE(said.contains("\tdone")) << said.toStdString();
        }
        const Dumps after = ExiftoolDumps({copy});
        ASSERT_EQ(after.size(), 1u);
        EXPECT_TRUE(reads(after.begin()->second, "[EXIF:GPS]"));
        EXPECT_TRUE(reads(after.begin()->second, "[MakerNotes:"));
    }
}

namespace {

// A picture as an EXIF-aware reader shows it: Qt's reader applies the
// orientation by its own transforms.
QImage ShownPixels(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// The largest difference of a channel between two pictures of one size.
int LargestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            largest = std::max({largest, std::abs(qRed(p[x]) - qRed(q[x])),
                                std::abs(qGreen(p[x]) - qGreen(q[x])),
                                std::abs(qBlue(p[x]) - qBlue(q[x]))});
    }
    return largest;
}

QString OrientationOf(const QString& path)
{
    return QString::fromUtf8(
               Run(QStringLiteral("exiftool"), {"-s3", "-n", "-IFD0:Orientation", path}))
        .trimmed();
}

} // namespace

// Every orientation, each turn and turns in a row: what a reader shows after
// the saves is what it showed before, turned by the angles asked. A picture
// of whole blocks turns losslessly (its pixels only move); one that is not
// keeps a mirror in its orientation, and only what has no mirror to keep is
// encoded anew. One picture a test: each runs some 120 exiftool processes.
class EveryOrientation : public testing::TestWithParam<const char*>
{
};

TEST_P(EveryOrientation, TurnsAsReadersShowIt)
{
    ASSERT_TRUE(ToolsRun()) << "exiftool and exiv2 are part of the set-up";
    struct Sequence
    {
        QStringList kinds;
        int angle; // clockwise, of what the reader shows
    };
    const Sequence sequences[] = {
        {{"right"}, 90},
        {{"left"}, 270},
        {{"right", "left"}, 0},
        {{"left", "left"}, 180},
        {{"right", "right", "right", "right"}, 0},
        {{"upright"}, 0},
        {{"right", "upright"}, 90},
    };
    const char* const picture = GetParam();
    const bool wholeBlocks = QLatin1String(picture) != QLatin1String("NikonD70.jpg");
    const QString suffix = u'.' + QFileInfo(QLatin1String(picture)).suffix();
    for (int orientation = 1; orientation <= 8; ++orientation) {
        testing_support::TempDir dir;
        const QString model = dir.Copy(testing_support::DataPath(picture), "model" + suffix);
        ::Run(QStringLiteral("exiftool"),
              {"-q", "-overwrite_original", "-n",
               QStringLiteral("-IFD0:Orientation=%1").arg(orientation), model});
        ASSERT_EQ(OrientationOf(model), QString::number(orientation));
        const QImage before = ShownPixels(model);
        for (const Sequence& s : sequences) {
            SCOPED_TRACE(QStringLiteral("%1 orientation %2: %3")
                             .arg(QLatin1String(picture))
                             .arg(orientation)
                             .arg(s.kinds.join(u' '))
                             .toStdString());
            const QString copy = dir.Copy(model, s.kinds.join(u'-') + suffix);
            bool reencoded = false;
            for (const QString& kind : s.kinds) {
                // A turn of what a mirror shows keeps the mirror losslessly:
                // in the pixels where they allow it, else in the orientation.
                const QString now = OrientationOf(copy);
                const bool mirrored = now == QLatin1String("2") || now == QLatin1String("4") ||
                                      now == QLatin1String("5") || now == QLatin1String("7");
                const QByteArray said =
                    ::Run(QStringLiteral(ORVANTA_BINARY_DIR "/tools/orvanta-save"), {kind, copy});
                EXPECT_TRUE(said.contains("\tdone") ||
                            (kind == QLatin1String("upright") && said.contains("upright already")))
                    << said.toStdString();
                const bool stepReencoded = said.contains("re-encoded");
                if (mirrored && kind != QLatin1String("upright")) {
                    EXPECT_FALSE(stepReencoded)
                        << kind.toStdString() << " from " << now.toStdString();
                }
                reencoded = reencoded || stepReencoded;
            }
            const QImage expected =
                before.transformed(QTransform().rotate(s.angle), Qt::FastTransformation);
            const QImage after = ShownPixels(copy);
            ASSERT_EQ(after.size(), expected.size());
            // Moved DCT blocks decode within a step of chroma rounding; a
            // new encoding within what JPEG loses.
            EXPECT_LE(LargestDifference(after, expected), reencoded ? 48 : 3);
            if (wholeBlocks) {
                EXPECT_FALSE(reencoded);
            }
            if (s.kinds.contains(QStringLiteral("upright"))) {
                EXPECT_EQ(OrientationOf(copy), QStringLiteral("1"));
            }
        }
    }
}

// 64 x 48 of 16 x 16 blocks, 71 x 47 of no whole number of them, and a
// TIFF file whose samples always move losslessly.
INSTANTIATE_TEST_SUITE_P(SaveKeepsMetadata, EveryOrientation,
                         testing::Values("orientation6.jpg", "NikonD70.jpg", "olympus-note.tif"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// Two other readers agree on a mirrored picture turned: exiftool names the
// orientation kept, ImageMagick's auto-orient shows what Qt's reader shows.
TEST(SaveKeepsMetadata, OtherReadersShowAMirroredTurnAlike)
{
    ASSERT_TRUE(ToolsRun()) << "exiftool and exiv2 are part of the set-up";
    ASSERT_FALSE(::Run(QStringLiteral("convert"), {"-version"}).isEmpty())
        << "ImageMagick is part of the set-up";
    struct Case
    {
        const char* picture;
        int orientation;
        const char* kind;
        const char* orientationAfter;
    };
    const Case cases[] = {
        {"NikonD70.jpg", 5, "right", "2"}, // no whole blocks: the mirror stays in the tag
        {"NikonD70.jpg", 7, "left", "2"},
        {"NikonD70.jpg", 2, "left", "1"},      // a transpose moves no block off its edge
        {"orientation6.jpg", 7, "right", "1"}, // whole blocks: the pixels move
        {"orientation6.jpg", 4, "left", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                         .arg(QLatin1String(c.picture))
                         .arg(c.orientation)
                         .arg(QLatin1String(c.kind))
                         .toStdString());
        testing_support::TempDir dir;
        const QString copy = dir.Copy(testing_support::DataPath(c.picture), "picture.jpg");
        ::Run(QStringLiteral("exiftool"),
              {"-q", "-overwrite_original", "-n",
               QStringLiteral("-IFD0:Orientation=%1").arg(c.orientation), copy});
        const QImage before = ShownPixels(copy);
        const QByteArray said =
            ::Run(QStringLiteral(ORVANTA_BINARY_DIR "/tools/orvanta-save"), {c.kind, copy});
        ASSERT_TRUE(said.contains("\tdone")) << said.toStdString();
        EXPECT_EQ(OrientationOf(copy), QLatin1String(c.orientationAfter));
        const QString shown = QDir(dir.Path()).filePath("shown.png");
        ::Run(QStringLiteral("convert"), {copy, "-auto-orient", shown});
        const QImage magick = QImage(shown).convertToFormat(QImage::Format_RGB32);
        const int angle = QLatin1String(c.kind) == QLatin1String("right") ? 90 : 270;
        EXPECT_LE(LargestDifference(magick, before.transformed(QTransform().rotate(angle))), 3);
        EXPECT_LE(LargestDifference(magick, ShownPixels(copy)), 3);
    }
}

// An Olympus note whose thumbnail lies outside it, at a file offset: every
// save kind that writes the TIFF file again keeps the thumbnail's bytes where
// the note points, and both tools read them without a warning.
TEST(SaveKeepsMetadata, AMakerNoteBlockOutsideTheNoteIsCarried)
{
    ASSERT_TRUE(ToolsRun()) << "exiftool and exiv2 are part of the set-up";
    const QString fixture =
        testing_support::DataPath(QStringLiteral("olympus-thumbnail-outside.tif"));
    const auto thumbnail = [](const QString& path) {
        return ::Run(QStringLiteral("exiftool"), {"-b", "-Olympus:ThumbnailImage", path});
    };
    const QByteArray original = thumbnail(fixture);
    ASSERT_EQ(original.size(), 6702);
    ASSERT_TRUE(original.startsWith("\xFF\xD8"));
    for (const SaveKind& k : kKinds) {
        if (k.kind == StripExif || k.kind == Upright || k.kind == StripXmp)
            continue; // the note goes with the EXIF; nothing to turn; no XMP
        SCOPED_TRACE(k.args.join(' ').toStdString());
        testing_support::TempDir dir;
        const QString copy = dir.Copy(fixture);
        const QByteArray said = ::Run(QStringLiteral(ORVANTA_BINARY_DIR "/tools/orvanta-save"),
                                      k.args + QStringList{copy});
        if (!said.contains("\tdone"))
            continue; // minimise: not smaller
        EXPECT_NE(ExiftoolDumps({copy}).begin()->second.tags.size(), 0u);
        EXPECT_EQ(thumbnail(copy), original);
        const Dump exiv = Exiv2Dumps({copy}).begin()->second;
        EXPECT_TRUE(exiv.warnings.isEmpty()) << exiv.warnings.join("; ").toStdString();
        EXPECT_EQ(exiv.tags.count(QStringLiteral("Exif.Olympus.ThumbnailImage")), 1u);
    }
}

// The same note pointing its thumbnail over the file's header: no file written
// anew can keep the block there, so every kind that would write one refuses,
// says so, and leaves the file as it was.
TEST(SaveKeepsMetadata, ABlockThatCannotStayWhereItIsPointedToIsARefusal)
{
    testing_support::TempDir dir;
    const QString path = dir.Copy(
        testing_support::DataPath(QStringLiteral("olympus-thumbnail-outside.tif")), "over.tif");
    QByteArray bytes = testing_support::ReadFile(path);
    // ThumbnailImage, UNDEFINED, 6702 bytes: its offset now 4.
    const QByteArray entry("\x00\x01\x07\x00\x2E\x1A\x00\x00", 8);
    const qsizetype at = bytes.indexOf(entry);
    ASSERT_GT(at, 0);
    bytes.replace(at + 8, 4, QByteArray("\x04\x00\x00\x00", 4));
    ASSERT_TRUE(testing_support::WriteFile(path, bytes));
    for (const char* kind : {"right", "filter", "minimise"}) {
        SCOPED_TRACE(kind);
        const QStringList args = QLatin1String(kind) == QLatin1String("filter")
                                     ? QStringList{kind, QStringLiteral("增加对比度"), path}
                                     : QStringList{kind, path};
        const QByteArray said =
            ::Run(QStringLiteral(ORVANTA_BINARY_DIR "/tools/orvanta-save"), args);
        EXPECT_TRUE(said.contains("\tsave failed")) << said.toStdString();
        EXPECT_TRUE(said.contains("status 103")) << said.toStdString();
        EXPECT_EQ(testing_support::ReadFile(path), bytes);
    }
}

namespace {

// Every maker-note value of each file, binary blocks whole (exiftool's JSON
// gives them in base64), by file name.
std::map<QString, QJsonObject> MakerNoteValues(const QStringList& paths)
{
    std::map<QString, QJsonObject> out;
    const QByteArray json =
        Run(QStringLiteral("exiftool"),
            QStringList{"-j", "-b", "-a", "-u", "-G1", "-MakerNotes:all"} + paths);
    for (const QJsonValue& file : QJsonDocument::fromJson(json).array()) {
        QJsonObject values = file.toObject();
        const QString name =
            QFileInfo(values.take(QStringLiteral("SourceFile")).toString()).fileName();
        out[name] = values;
    }
    return out;
}

} // namespace

// Every TIFF file of the test pictures and the sample set: each save kind that
// writes it again keeps every maker-note value, blocks wherever they lie
// byte for byte.
TEST(SaveKeepsMetadata, EveryTiffKeepsTheBlocksItsMakerNotePointsTo)
{
    ASSERT_TRUE(ToolsRun()) << "exiftool and exiv2 are part of the set-up";
    QStringList sources;
    QStringList folders{testing_support::DataPath(QString())};
    if (testing_support::HaveSampleSet())
        folders << testing_support::SampleSetDir();
    for (const QString& folder : folders)
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
            if (f.suffix().toLower().startsWith(QLatin1String("tif")) && Savable(f))
                sources << f.absoluteFilePath();
    const std::map<QString, QJsonObject> before = MakerNoteValues(sources);
    std::size_t notes = 0;
    for (const auto& [name, values] : before)
        notes += values.isEmpty() ? 0 : 1;
    ASSERT_GE(notes, 4u) << "the maker notes of the TIFF fixtures were not read";
    for (const SaveKind& k : kKinds) {
        if (k.kind == StripExif)
            continue; // takes the note on purpose
        SCOPED_TRACE(k.args.join(' ').toStdString());
        testing_support::TempDir dir;
        QStringList copies;
        for (const QString& source : sources)
            copies << dir.Copy(source);
        const QByteArray said =
            ::Run(QStringLiteral(ORVANTA_BINARY_DIR "/tools/orvanta-save"), k.args + copies);
        const std::map<QString, QJsonObject> after = MakerNoteValues(copies);
        for (const auto& [name, values] : before) {
            const auto saved = after.find(name);
            ASSERT_NE(saved, after.end()) << name.toStdString();
            for (auto it = values.begin(); it != values.end(); ++it)
                EXPECT_TRUE(saved->second.value(it.key()) == it.value())
                    << name.toStdString() << " " << it.key().toStdString() << " changed";
        }
    }
}
