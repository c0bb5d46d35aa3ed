#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

// Every save kind of orvanta-save over every picture it can write (JPEG, TIFF,
// PNG) of the test pictures and, when it lies beside the checkout, of the
// sample set: what exiftool (-a -u -G1 -s -n) and exiv2 (-pa) read before and
// after agree, but for what the kind makes true, listed once in kMadeTrue.

namespace {

enum Kind : unsigned
{
    Right = 1,
    Left = 2,
    Upright = 4,
    Filter = 8,
    Minimise = 16,
    DateShift = 32,
};
constexpr unsigned kTurns = Right | Left | Upright;
constexpr unsigned kNewPixels = Right | Left | Upright | Filter | Minimise;

struct SaveKind
{
    Kind kind;
    QStringList args;
};

const SaveKind kKinds[] = {
    {Right, {"right"}},       {Left, {"left"}},
    {Upright, {"upright"}},   {Filter, {"filter", "增加对比度"}},
    {Minimise, {"minimise"}}, {DateShift, {"date-shift", "1"}},
};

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
    {"[IFD1] Orientation", kNewPixels, "thumbnail: made from the new pixels, it stands as they do"},
    {"Exif.Thumbnail.Orientation", kNewPixels, "thumbnail: made from the new pixels, it stands as they do"},
    {"MPImageLength", kNewPixels, "sizes: the new coding's length in the multi-picture index"},
    {"MPImageStart", kNewPixels, "sizes: where the later pictures stand behind the new coding"},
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

// exiftool's groups that describe the file and its coding rather than
// metadata it holds: name, size, times, the JPEG's coding, composites.
const char* const kFileGroups[] = {"ExifTool", "System", "File", "Composite"};

// The tag's name in a key: after "] " for exiftool, the last part for exiv2.
QString TagOf(const QString& key)
{
    const qsizetype bracket = key.indexOf(QLatin1String("] "));
    if (bracket >= 0)
        return key.mid(bracket + 2);
    return key.mid(key.lastIndexOf(u'.') + 1);
}

bool MadeTrueBy(const QString& key, Kind kind)
{
    const QString tag = TagOf(key);
    return std::any_of(std::begin(kMadeTrue), std::end(kMadeTrue), [&](const MadeTrue& m) {
        return (m.kinds & kind) && (tag == QLatin1String(m.tag) || key == QLatin1String(m.tag));
    });
}

// One dump of one file: each key (exiftool's "[Group] Tag", exiv2's key)
// with its values in order (a key can stand more than once).
using Dump = std::map<QString, QStringList>;
// A file's name -> its dump.
using Dumps = std::map<QString, Dump>;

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
        Run(QStringLiteral("exiftool"), QStringList{"-a", "-u", "-G1", "-s", "-n"} + paths);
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
        if (std::any_of(std::begin(kFileGroups), std::end(kFileGroups),
                        [&](const char* g) { return group == QLatin1String(g); }))
            continue;
        (*current)[u'[' + group + QStringLiteral("] ") + m.captured(2)] << m.captured(3);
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
                    dump[l.left(space)] << l.mid(space + 1);
            }
        }
    }
    return out;
}

// The keys whose values a save lost or changed (not those it made true).
QStringList Lost(const Dump& before, const Dump& after, Kind kind)
{
    QStringList lost;
    for (const auto& [key, values] : before) {
        if (MadeTrueBy(key, kind))
            continue;
        const auto it = after.find(key);
        QStringList left = it == after.end() ? QStringList() : it->second;
        for (const QString& v : values) {
            if (const qsizetype i = left.indexOf(v); i >= 0)
                left.removeAt(i);
            else
                lost << key + QStringLiteral(" = ") + v.left(60);
        }
    }
    return lost;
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
    std::map<QString, QStringList> lost; // file -> keys lost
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
        for (const QString& n : names) {
            QStringList lost;
            if (toolBefore.count(n))
                lost << Lost(toolBefore.at(n), toolAfter.count(n) ? toolAfter.at(n) : Dump(),
                             k.kind);
            if (exivBefore.count(n))
                lost << Lost(exivBefore.at(n), exivAfter.count(n) ? exivAfter.at(n) : Dump(),
                             k.kind);
            if (!lost.isEmpty())
                r.lost[n] = lost;
        }
    }
    return results;
}

void CheckFolder(const QString& folder, const char* name)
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
    CheckFolder(testing_support::DataPath(QString()), "tests/data");
}

TEST(SaveKeepsMetadata, SampleSet)
{
    if (!testing_support::HaveSampleSet())
        GTEST_SKIP() << "no sample set beside the checkout";
    ASSERT_TRUE(ToolsRun()) << "exiftool and exiv2 are part of the set-up";
    CheckFolder(testing_support::SampleSetDir(), "samples");
}
