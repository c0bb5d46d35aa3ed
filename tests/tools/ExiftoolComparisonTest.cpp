/*
 * Reads the same pictures with orvanta-dump and with exiftool and judges field by field whether
 * the two agree. CompareFolder gathers our facts with one process for each picture and exiftool's
 * with two runs over all of them, one numeric and one as text; the bare file name joins the three.
 * Compare then applies the field's own rule and gives a Verdict, which is counted and, if the
 * sides disagree, kept as a Difference. One test holds the differences against kKnownDifferences
 * in both directions; the other prints the figures for a folder of the user's choice and does not
 * fail on differences.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <vector>

// The shooting facts orvanta-dump shows, compared field by field with what
// exiftool reads from the same pictures. A difference is either listed in
// kKnownDifferences with its reason or a fault.

namespace {

// Each name does three jobs: it is the key orvanta-dump prints before the tab, it picks the branch
// in Compare, and it is the field in kKnownDifferences. A name without a branch would count as a
// difference wherever the dump has a value.
const char* const kFields[] = {"make",        "model",        "exposure time", "aperture",
                               "iso",         "focal length", "date taken",    "gps position",
                               "orientation", "lens",         "picture size"};

// The tags exiftool is asked for, every copy of each with its group (-a -G1),
// as numbers (-n) and as exiftool formats them.
const QStringList kTags = {
    "-Make",          "-Model",       "-ExposureTime", "-ShutterSpeedValue", "-FNumber",
    "-ApertureValue", "-ISO",         "-FocalLength",  "-DateTimeOriginal",  "-GPSLatitude",
    "-GPSLongitude",  "-Orientation", "-ImageSize",    "-LensModel",         "-Lens",
    "-LensID",        "-LensType"};

// Where a tag has copies, the standard directories' copy is the one compared:
// the program reads those first as well.
const char* const kPreferredGroups[] = {"IFD0",     "ExifIFD",  "GPS",    "Composite",
                                        "XMP-exif", "XMP-tiff", "XMP-aux"};

// An entry is matched by picture and field alone. The reason is for the reader: no test compares
// it, nor the values it mentions, so an entry covers whatever the two sides say there.
struct KnownDifference
{
    const char* picture;
    const char* field;
    const char* reason;
};

// clang-format off
constexpr KnownDifference kKnownDifferences[] = {
    {"32-lens_data.jpeg", "lens", "the Nikon lens table (312 keys) lacks this later lens: the maker note's focal range and lens type stand in"},
    {"Canon.jpg", "lens", "the camera records no known lens type and no lens model: the program shows the Canon lens description (focal range, largest and smallest aperture), exiftool its own focal-range text"},
    {"CRW.CRW", "model", "RAW: make and model are the RAW decoder's names from its own camera table"},
    {"CRW.CRW", "aperture", "RAW: the RAW decoder's f-number (5.6) differs from the maker note's 5.66"},
    {"CRW.CRW", "lens", "lens type 251 is newer than the Canon lens table: the program shows the Canon lens description, exiftool its own focal-range text"},
    {"CRW.CRW", "picture size", "RAW: no pixels decoded by the dump; exiftool gives the sensor size"},
    {"OlympusE1.jpg", "lens", "the Olympus lens row is written with a \"Lens:\" prefix before the name, which the summary keeps"},
    {"Sony_alpha_a58.JPG", "lens", "lens id 52 named from the Minolta/Sony table of 121 ids; exiftool's later table names it \"Sony 70-300mm F4.5-5.6 G SSM (SAL70300G) or G SSM II or Tamron Lens\""},
    {"CanonRaw.cr2", "lens", "the camera records no known lens type and no lens model: the program shows the Canon lens description (focal range, largest and smallest aperture), exiftool its own focal-range text"},
    {"CanonRaw.cr2", "picture size", "RAW: no pixels decoded by the dump; exiftool gives the sensor size"},
    {"CanonRaw.crw", "model", "RAW: make and model are the RAW decoder's names from its own camera table"},
    {"CanonRaw.crw", "exposure time", "RAW: the RAW decoder's shutter time (1/60 s) differs from the maker note's 1/64 s"},
    {"CanonRaw.crw", "aperture", "RAW: the RAW decoder's f-number (3.5) differs from the maker note's 3.56"},
    {"CanonRaw.crw", "lens", "the camera records no known lens type and no lens model: the program shows the Canon lens description (focal range, largest and smallest aperture), exiftool its own focal-range text"},
    {"CanonRaw.crw", "picture size", "RAW: no pixels decoded by the dump; exiftool gives the sensor size"},
    {"DNG.dng", "lens", "exiftool writes the XMP lens range in its own format (\"18.0 - 55.0 mm\"); the program shows the packet's text"},
    {"DNG.dng", "picture size", "RAW: no pixels decoded by the dump; exiftool gives the sensor size"},
    {"FujiFilm.raf", "make", "RAW: make and model are the RAW decoder's names from its own camera table"},
    {"FujiFilm.raf", "model", "RAW: make and model are the RAW decoder's names from its own camera table"},
    {"FujiFilm.raf", "picture size", "RAW: no pixels decoded by the dump; exiftool gives the sensor size"},
    {"FujiFilm.raf", "lens", "exiftool names no lens; the program builds one from the maker note's focal lengths and apertures, a constant-aperture zoom (28-70mm F2.8) by its short focal length alone"},
    {"GPS.jpg", "focal length", "0 stands for unknown: the program shows no value"},
    {"gps-slong.jpg", "focal length", "0 stands for unknown: the program shows no value"},
    {"Kodak.jpg", "iso", "the ISO speed is only in the Kodak maker note, a maker outside the decoded list"},
    {"KyoceraRaw.raw", "make", "RAW: make and model are the RAW decoder's names from its own camera table"},
    {"KyoceraRaw.raw", "model", "RAW: make and model are the RAW decoder's names from its own camera table"},
    {"KyoceraRaw.raw", "lens", "the lens is named in the Kyocera RAW header, which the program does not read"},
    {"Minolta.mrw", "make", "RAW: make and model are the RAW decoder's names from its own camera table"},
    {"Minolta.mrw", "picture size", "RAW: no pixels decoded by the dump; exiftool gives the sensor size"},
    {"Nikon.nef", "make", "RAW: make and model are the RAW decoder's names from its own camera table"},
    {"Nikon.nef", "model", "RAW: make and model are the RAW decoder's names from its own camera table"},
    {"Nikon.nef", "picture size", "RAW: no pixels decoded by the dump; exiftool gives the sensor size"},
    {"Panasonic.rw2", "orientation", "Panasonic RAW: the main directory's orientation is kept as a maker-note row, its tags clashing with standard ones"},
    {"Panasonic.rw2", "picture size", "RAW: no pixels decoded by the dump; exiftool gives the sensor size"},
    {"canon-ixus.jpg", "iso", "the Canon camera settings record ISO 0, shown \"n/a\"; exiftool computes 65 from the base ISO and gain"},
    {"app13-multiple.jpg", "date taken", "a value only exiftool computes, from the IPTC date and time"},
    {"drawing.wmf", "picture size", "exiftool gives no size for a metafile"},
    {"icc-photoshop-iptc-xmp.jpg", "make", "the only make is XMP tiff:Make; the program shows the EXIF make"},
    {"nikon_z_9_high_efficiency_compressed_dx_cropped_max_overexposed.dng", "picture size", "RAW: no pixels decoded by the dump; exiftool gives the sensor size"},
    {"sony_alpha_a7iii_raw_image.ARW", "lens", "lens id 65535 (an E-mount lens) is \"T-Mount or Other Lens or no lens\" in the Minolta/Sony table; exiftool reads no maker note from the cut file"},
    {"sony_alpha_a7iii_raw_image.ARW", "aperture", "0 stands for unknown: the program shows no value"},
    {"sony_alpha_a7iii_raw_image.ARW", "focal length", "0 stands for unknown: the program shows no value"},
};
// clang-format on

// One side's value of a field; empty when it has none.
using Facts = std::map<QString, QString>;

// Runs the dump once for each picture and takes its output as lines of name, tab, value. The
// result is keyed by file name without the folder, the same key Exiftool uses.
std::map<QString, Facts> OurFacts(const QStringList& paths)
{
    std::map<QString, Facts> facts;
    for (const QString& path : paths) {
        QProcess dump;
        dump.setProgram(QStringLiteral(ORVANTA_BINARY_DIR "/tools/orvanta-dump"));
        dump.setArguments({"--fields", path});
        dump.start();
        // False when the program could not start as well as after a minute. The picture then gets
        // no entry, and CompareFolder, which walks these entries, leaves it out.
        if (!dump.waitForFinished(60000))
            continue;
        // Made before any line is read, so a picture for which the dump prints nothing still has
        // an entry, and what exiftool finds in it shows up as differences.
        Facts& f = facts[QFileInfo(path).fileName()];
        for (const QByteArray& line : dump.readAllStandardOutput().split('\n')) {
            // Only the first tab parts name from value, so a value may hold tabs itself. Lines
            // with no tab or an empty name are passed over.
            const qsizetype tab = line.indexOf('\t');
            if (tab > 0)
                f[QString::fromUtf8(line.left(tab))] = QString::fromUtf8(line.mid(tab + 1));
        }
    }
    return facts;
}

// One run for all the pictures, since starting exiftool for each would be slow. When it does not
// finish or its output is not a JSON array, the map is empty or lacks pictures, and CompareFolder
// goes on with empty objects.
std::map<QString, QJsonObject> Exiftool(const QStringList& paths, const QStringList& options)
{
    QProcess tool;
    tool.setProgram(QStringLiteral("exiftool"));
    // -j gives one JSON object for each file, with its path in SourceFile; -q twice silences
    // messages and warnings.
    tool.setArguments(QStringList{"-j", "-q", "-q"} + options + paths);
    tool.start();
    std::map<QString, QJsonObject> out;
    if (!tool.waitForFinished(120000))
        return out;
    for (const QJsonValue& v : QJsonDocument::fromJson(tool.readAllStandardOutput()).array()) {
        const QJsonObject o = v.toObject();
        out[QFileInfo(o.value("SourceFile").toString()).fileName()] = o;
    }
    return out;
}

// The copy of a tag from the first preferred group that has one, else the
// first copy of any group.
QJsonValue Pick(const QJsonObject& o, const QString& tag)
{
    // A name that already carries its group, such as "Composite:GPSLatitude", is looked up as it
    // stands, with no fallback to another group.
    if (tag.contains(u':'))
        return o.value(tag);
    for (const char* group : kPreferredGroups) {
        const QJsonValue v = o.value(QString::fromLatin1(group) + u':' + tag);
        if (!v.isUndefined())
            return v;
    }
    // QJsonObject keeps its keys sorted, so the first copy here is the first by group name, not by
    // place in the file. The colon in the match keeps "Lens" from finding a tag that merely ends
    // in those letters.
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (it.key().endsWith(u':' + tag))
            return it.value();
    }
    return {};
}

// Pick over several tags: the first one a preferred group has, else the first
// one any group has.
QJsonValue PickFirst(const QJsonObject& o, std::initializer_list<const char*> tags)
{
    // The group weighs more than the order of the tags: asked for FNumber and ApertureValue, an
    // ApertureValue in ExifIFD wins over an FNumber in XMP-exif.
    for (const char* group : kPreferredGroups)
        for (const char* tag : tags)
            if (const QJsonValue v = o.value(QString::fromLatin1(group) + u':' + tag);
                !v.isUndefined())
                return v;
    for (const char* tag : tags)
        if (const QJsonValue v = Pick(o, tag); !v.isUndefined())
            return v;
    return {};
}

// Takes a JSON number as it is and a string only when the whole of it reads as a number: "5.6"
// gives 5.6, while "1/60" and an empty text give nothing.
std::optional<double> Number(const QJsonValue& v)
{
    if (v.isDouble())
        return v.toDouble();
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// The same rule for the copy of the tag that Pick chooses.
std::optional<double> Number(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = Pick(o, key);
    if (v.isDouble())
        return v.toDouble();
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// Every decimal number in the text, in order: "6000x4000" gives 6000 and 4000. A minus right
// before a digit counts as a sign, so "18-55" gives 18 and -55.
std::vector<double> Numbers(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("-?[0-9]+(\\.[0-9]+)?"));
    std::vector<double> out;
    for (auto it = number.globalMatch(text); it.hasNext();)
        out.push_back(it.next().captured().toDouble());
    return out;
}

// Lets two dates be compared whatever separators they use: "2019:05:04 10:20:30" and "2019-05-04
// 10:20:30" both become 20190504102030.
QString Digits(const QString& text)
{
    QString out;
    for (QChar c : text)
        if (c.isDigit())
            out += c;
    return out;
}

// Degrees, minutes and seconds after a hemisphere word, as signed degrees.
std::optional<double> SignedDegrees(const QString& text)
{
    const std::vector<double> n = Numbers(text);
    // Anything but exactly three numbers is not a position in this form and yields no value, which
    // Compare takes as a disagreement.
    if (n.size() != 3)
        return std::nullopt;
    // 33 degrees, 51 minutes and 36 seconds are 33 + 0.85 + 0.01 = 33.86.
    const double value = n[0] + n[1] / 60 + n[2] / 3600;
    // The two words are Chinese for south latitude and west longitude; these hemispheres are
    // negative in exiftool's signed values, so 33.86 south becomes -33.86.
    return text.contains(u"南纬") || text.contains(u"西经") ? -value : value;
}

// What Compare found for one field of one picture. When compared is false, neither side had a
// value and the field is left out of the counts. ours and theirs are the texts shown in a report;
// theirs may be a number written out again.
struct Verdict
{
    bool compared = false;
    bool agrees = false;
    QString ours;
    QString theirs;
};

// Ours against exiftool's, each in the precision our format shows.
Verdict Compare(const QString& field, const QString& ours, const QJsonObject& num,
                const QJsonObject& text)
{
    Verdict v;
    v.ours = ours;
    // A missing value on either side never agrees. The extra 1e-9 absorbs floating-point error, so
    // that a difference of exactly the tolerance still passes, and a tolerance of 0 works for
    // whole numbers.
    auto near = [](std::optional<double> a, std::optional<double> b, double tolerance) {
        return a && b && std::fabs(*a - *b) <= tolerance + 1e-9;
    };
    // Our texts carry signs and units around the value; "f/5.6" gives 5.6.
    auto firstNumber = [](const QString& s) -> std::optional<double> {
        const std::vector<double> n = Numbers(s);
        return n.empty() ? std::nullopt : std::optional<double>(n[0]);
    };
    std::optional<double> theirs;
    if (field == "make" || field == "model") {
        // Going through a variant also turns a name that exiftool writes as a JSON number into
        // text. Only exiftool's side is trimmed, so a stray space in ours counts as a difference.
        const QString t = Pick(num, field == "make" ? "Make" : "Model").toVariant().toString();
        v.theirs = t.trimmed();
        v.agrees = ours == v.theirs;
    } else if (field == "exposure time") {
        // A time of 0.0166667 s gives 1 / t = 59.9999, within 0.5 of the 60 in "1/60". The test
        // for a time above 0 below keeps the division from meeting a zero.
        theirs = Number(PickFirst(num, {"ExposureTime", "ShutterSpeedValue"}));
        if (theirs)
            v.theirs = QString::number(*theirs);
        // "1/n": n is 1/t rounded to a whole number; else t with one decimal.
        if (ours.startsWith(u"1/") && theirs && *theirs > 0)
            v.agrees = near(firstNumber(ours.mid(2)), 1 / *theirs, 0.5);
        else
            v.agrees = near(firstNumber(ours), theirs, 0.05);
    } else if (field == "aperture") {
        theirs = Number(PickFirst(num, {"FNumber", "ApertureValue"}));
        if (theirs)
            v.theirs = QString::number(*theirs);
        // Half a step of one decimal: 5.6 against 5.64 agrees, 5.6 against 5.66 is 0.06 away and
        // does not, which is why CRW.CRW stands in the table.
        v.agrees = near(firstNumber(ours), theirs, 0.05);
    } else if (field == "iso") {
        // The standard ISO as a number; a maker's ISO number may be a code,
        // so its formatted text (the speed) stands in.
        theirs = num.contains("ExifIFD:ISO") ? Number(num, "ISO") : Number(text, "ISO");
        if (theirs)
            v.theirs = QString::number(*theirs);
        // Speeds must be equal; no rounding is allowed for.
        v.agrees = near(firstNumber(ours), theirs, 0);
    } else if (field == "focal length") {
        theirs = Number(num, "FocalLength");
        if (theirs)
            v.theirs = QString::number(*theirs);
        // Half a millimetre, so 6 agrees with 5.8.
        v.agrees = near(firstNumber(ours), theirs, 0.5);
    } else if (field == "date taken") {
        v.theirs = Pick(num, "DateTimeOriginal").toVariant().toString();
        // Fourteen digits reach from the year to the second, so fractions of a second and a time
        // zone after them do not matter. The test for an empty text keeps a missing date of ours
        // from matching a value of exiftool's that has no digits.
        v.agrees = !ours.isEmpty() && Digits(ours).left(14) == Digits(v.theirs).left(14);
    } else if (field == "gps position") {
        // The signed position exiftool composes from the values and their references.
        const auto lat = Number(num, "Composite:GPSLatitude");
        const auto lon = Number(num, "Composite:GPSLongitude");
        // With only one of the two coordinates, theirs stays empty and the position cannot agree.
        if (lat && lon)
            v.theirs = QString::number(*lat, 'f', 6) + ", " + QString::number(*lon, 'f', 6);
        // Latitude and longitude are parted by a comma and a space. The tolerance of 1e-5 degrees
        // is 0.036 of a second of arc.
        const QStringList parts = ours.split(QStringLiteral(", "));
        v.agrees = parts.size() == 2 && near(SignedDegrees(parts[0]), lat, 1e-5) &&
                   near(SignedDegrees(parts[1]), lon, 1e-5);
    } else if (field == "orientation") {
        theirs = Number(num, "Orientation");
        if (theirs)
            v.theirs = QString::number(*theirs);
        // With -n exiftool gives the orientation as its number, so the first number in our text
        // has to be that one.
        v.agrees = near(firstNumber(ours), theirs, 0);
    } else if (field == "lens") {
        // exiftool names a lens in several tags; ours may match any of them.
        for (const char* key : {"LensModel", "Lens", "LensID", "LensType"}) {
            // Read from the formatted set, because -n would turn lens names into bare ids.
            const QString t = Pick(text, key).toVariant().toString().trimmed();
            if (t.isEmpty())
                continue;
            // The first name found is kept for the report and gives way to the one that matches,
            // if any does.
            if (v.theirs.isEmpty())
                v.theirs = t;
            if (t.compare(ours, Qt::CaseInsensitive) == 0) {
                v.theirs = t;
                v.agrees = true;
            }
        }
    } else if (field == "picture size") {
        // Numbers reads the size whether an "x" or a space stands between width and height.
        const std::vector<double> t = Numbers(Pick(num, "ImageSize").toVariant().toString());
        const std::vector<double> o = Numbers(ours);
        if (t.size() == 2)
            v.theirs = QString::number(t[0]) + 'x' + QString::number(t[1]);
        // Both lists must be the same, width first, so a further number in our text would also be
        // a disagreement.
        v.agrees = t.size() == 2 && o == t;
    }
    // A value on one side alone is compared, and it disagrees: no rule above accepts an empty text
    // against a value.
    v.compared = !ours.isEmpty() || !v.theirs.isEmpty();
    if (ours.isEmpty() && v.theirs.isEmpty())
        v.agrees = true;
    return v;
}

struct Difference
{
    QString picture;
    QString field;
    Verdict verdict;
};

// A field has an entry in perField only after it was compared at least once, so readers of the map
// must expect one to be absent.
struct Comparison
{
    std::map<QString, std::pair<int, int>> perField; // agreeing, compared
    std::vector<Difference> differences;
};

// Every picture of the folder that exiftool reads as an image.
Comparison CompareFolder(const QString& folder)
{
    // Picks files by name, not by content: all but the suffixes md, icc and py and the names
    // starting with "hostile-". Subfolders are not entered. A file in which neither side finds
    // anything adds nothing to the result.
    QStringList paths;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        // The hostile pictures are made to claim what they do not hold.
        if (file.suffix().compare(u"md", Qt::CaseInsensitive) != 0 &&
            file.suffix().compare(u"icc", Qt::CaseInsensitive) != 0 &&
            file.suffix().compare(u"py", Qt::CaseInsensitive) != 0 &&
            !file.fileName().startsWith(u"hostile-"))
            paths << file.absoluteFilePath();
    }
    const auto ours = OurFacts(paths);
    // -a and -G1 keep every copy of a tag under a "Group:Tag" key, the form Pick and PickFirst
    // look for. The runs differ only in -n.
    const auto numeric = Exiftool(paths, QStringList{"-a", "-G1", "-n"} + kTags);
    const auto texts = Exiftool(paths, QStringList{"-a", "-G1"} + kTags);
    Comparison result;
    // Our entries lead. A picture exiftool did not report is compared with empty objects, so each
    // value we show for it becomes a difference.
    for (const auto& [picture, facts] : ours) {
        const auto num = numeric.find(picture);
        const auto text = texts.find(picture);
        for (const char* field : kFields) {
            const Verdict v = Compare(field, facts.count(field) ? facts.at(field) : QString(),
                                      num == numeric.end() ? QJsonObject() : num->second,
                                      text == texts.end() ? QJsonObject() : text->second);
            if (!v.compared)
                continue;
            // The first use of a field creates the pair as 0 and 0; the two names are references
            // into the map, so the counting below changes it in place.
            auto& [agreeing, compared] = result.perField[field];
            ++compared;
            if (v.agrees)
                ++agreeing;
            else
                result.differences.push_back({picture, field, v});
        }
    }
    return result;
}

// The four texts go in with one call to arg, which replaces all the places at once; chained calls
// would also replace a "%2" that happens to stand in a value.
std::string Describe(const Difference& d)
{
    return QString("%1 %2: ours \"%3\", exiftool \"%4\"")
        .arg(d.picture, d.field, d.verdict.ours, d.verdict.theirs)
        .toStdString();
}

// waitForFinished is also false when the program cannot be started, so a missing exiftool gives
// false here.
bool ExiftoolRuns()
{
    QProcess tool;
    tool.start(QStringLiteral("exiftool"), {"-ver"});
    return tool.waitForFinished(30000) && tool.exitCode() == 0;
}

} // namespace

TEST(ExiftoolComparison, TestPicturesDifferOnlyAsListed)
{
    // Without exiftool every value of ours would be reported as a difference, so the test stops
    // here.
    ASSERT_TRUE(ExiftoolRuns()) << "exiftool is part of the set-up";
    const Comparison c = CompareFolder(testing_support::DataPath(QString()));
    // Guards against a pass on next to nothing: more than 30 pictures must have had a make on at
    // least one side. If none had, at throws, which gtest reports as a failure too.
    ASSERT_GT(c.perField.at("make").second, 30);

    std::set<std::pair<std::string, std::string>> listed;
    for (const KnownDifference& k : kKnownDifferences)
        listed.insert({k.picture, k.field});
    // The pairs that did differ, gathered for the reverse check after the loop.
    std::set<std::pair<std::string, std::string>> met;
    for (const Difference& d : c.differences) {
        const std::pair<std::string, std::string> key{d.picture.toStdString(),
                                                      d.field.toStdString()};
        met.insert(key);
        // An EXPECT rather than an ASSERT, so that one run names all the unlisted differences.
        EXPECT_TRUE(listed.count(key)) << "unlisted difference: " << Describe(d);
    }
    // A listed difference that no longer occurs leaves the table.
    for (const auto& key : listed)
        EXPECT_TRUE(met.count(key)) << "listed but gone: " << key.first << ' ' << key.second;
}

// Over a folder of one's own (ORVANTA_COMPARE_DIR, the shared samples for one):
// prints the agreeing and compared counts per field and every difference.
TEST(ExiftoolComparison, FolderFigures)
{
    const QString folder = qEnvironmentVariable("ORVANTA_COMPARE_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "ORVANTA_COMPARE_DIR names no folder";
    ASSERT_TRUE(ExiftoolRuns());
    const Comparison c = CompareFolder(folder);
    for (const Difference& d : c.differences)
        std::printf("differs: %s\n", Describe(d).c_str());
    for (const char* field : kFields) {
        // Looked up with find because a field no picture has is absent; it is printed as 0 / 0.
        const auto it = c.perField.find(field);
        const auto [agreeing, compared] = it == c.perField.end() ? std::pair(0, 0) : it->second;
        std::printf("%-14s %3d / %3d\n", field, agreeing, compared);
    }
    // Fails only when nothing at all was compared, as with an empty folder or one whose files hold
    // none of the fields.
    EXPECT_FALSE(c.perField.empty());
}
