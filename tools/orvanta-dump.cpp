// Prints the metadata dumps of pictures to standard output: the full dump, the
// brief property list or the maker-note section, as the metadata dialog would
// show them. One row per line, name and value separated by a tab; a blank row
// is an empty line. --records prints what the RAW metadata walk captured of a
// camera RAW file, in walk order: one line per tag record (list, tag, type,
// count, the first value bytes), per text pair and per metadata copy.
// --fields prints the shooting facts the program shows, one "name<tab>value"
// line each (empty when it shows none): make, model, exposure time, aperture,
// ISO, focal length, date taken, GPS position, orientation, lens, picture size.
//
//   orvanta-dump [--full | --brief | --makernote | --records | --fields] [--quick] picture...

#include "base/Extensions.h"
#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"
#include "metadata/PropertyItems.h"
#include "metadata/xImageRAW.h"
#include "platform/LocalZone.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void PrintRows(const QStringList& names, const QStringList& values)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        QString line = names[i];
        if (!line.isEmpty() || !values[i].isEmpty())
            line += u'\t' + values[i];
        const QByteArray utf8 = line.toUtf8();
        std::fwrite(utf8.constData(), 1, std::size_t(utf8.size()), stdout);
        std::fputc('\n', stdout);
    }
}

int Usage()
{
    std::fputs("usage: orvanta-dump [--full | --brief | --makernote | --records | --fields] "
               "[--quick] picture...\n",
               stderr);
    return 2;
}

// Up to 16 value bytes in hexadecimal, "..." when there are more.
QByteArray HexStart(const QByteArray& bytes)
{
    QByteArray hex = bytes.left(16).toHex(' ');
    if (bytes.size() > 16)
        hex += " ...";
    return hex;
}

void PrintRecords(const CRawInfo& info)
{
    std::printf("byte order\t0x%04x\n", unsigned(info.m_wByteOrder));
    const auto list = [](const char* name, const RawTagList* records) {
        if (!records)
            return;
        for (const RawTagRecord& r : *records)
            std::printf("%s\t0x%04x\t%u\t%u\t%s\n", name, unsigned(r.wTag), unsigned(r.wType),
                        unsigned(r.dwCount), HexStart(r.pData).constData());
    };
    list("exif", info.m_pExifTags.get());
    list("gps", info.m_pGpsTags.get());
    if (info.m_pTextPairs)
        for (const RawTextPair& pair : *info.m_pTextPairs)
            std::printf("pair\t%s\t%s\n", qUtf8Printable(pair.first), qUtf8Printable(pair.second));
    const auto copy = [](const char* name, const QByteArray& bytes) {
        if (!bytes.isNull())
            std::printf("copy\t%s\t%lld\t%s\n", name, static_cast<long long>(bytes.size()),
                        HexStart(bytes).constData());
    };
    copy("makernote", info.m_pMakerNote);
    copy("icc", info.m_pIcc);
    copy("xmp", info.m_pXmp);
    copy("iptc", info.m_pIptc);
    std::printf("exposure time\t%g\nf-number\t%g\n", double(info.m_fExposureTime),
                double(info.m_fFNumber));
}

// The facts as the brief list and the summary show them: the summary fields,
// the shown standard tags and the picture's pixel size.
void PrintFields(CExifInfo& info)
{
    QString field[16];
    for (int i = 0; i < 16; ++i)
        info.GetSummaryField(field[i], i);
    const auto shown = [&info](std::uint32_t tag) {
        QString out;
        if (const QString* stored = info.FindText(GROUP_STANDARD, tag))
            info.FormatStdExifValue(out, tag, *stored);
        return out;
    };
    QString lens = field[12];
    if (lens.isEmpty() || lens.contains(u"Unknown")) {
        lens = field[13];
        if (!field[14].isEmpty())
            lens += u' ' + field[14];
    }
    QString gps;
    if (info.FindText(GROUP_STANDARD, 2) && info.FindText(GROUP_STANDARD, 4))
        gps = shown(2) + u", " + shown(4);
    QString date;
    info.GetDateTakenText(date, true);
    const QString* orientation = info.FindText(GROUP_STANDARD, 0x112);
    QString size;
    if (info.Image() && info.Image()->Width() > 0 && info.Image()->Height() > 0)
        size = QString::asprintf("%dx%d", info.Image()->Width(), info.Image()->Height());
    const std::pair<const char*, QString> rows[] = {
        {"make", shown(0x10F).trimmed()},
        {"model", field[0].trimmed()},
        {"exposure time", field[3]},
        {"aperture", field[4]},
        {"iso", field[10]},
        {"focal length", field[1]},
        {"date taken", date},
        {"gps position", gps},
        {"orientation", orientation ? *orientation : QString()},
        {"lens", lens.trimmed()},
        {"picture size", size},
    };
    for (const auto& [name, value] : rows)
        std::printf("%s\t%s\n", name, qUtf8Printable(value));
}

} // namespace

int main(int argc, char** argv)
{
    platform::ReadLocalZoneOnce();
    enum class Kind
    {
        Full,
        Brief,
        MakerNote,
        Records,
        Fields
    } kind = Kind::Full;
    bool quick = false;
    QStringList paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--full") == 0)
            kind = Kind::Full;
        else if (std::strcmp(argv[i], "--brief") == 0)
            kind = Kind::Brief;
        else if (std::strcmp(argv[i], "--makernote") == 0)
            kind = Kind::MakerNote;
        else if (std::strcmp(argv[i], "--records") == 0)
            kind = Kind::Records;
        else if (std::strcmp(argv[i], "--fields") == 0)
            kind = Kind::Fields;
        else if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (argv[i][0] == '-' && argv[i][1] == '-')
            return Usage();
        else
            paths << QString::fromLocal8Bit(argv[i]);
    }
    if (paths.isEmpty())
        return Usage();

    // The decoders only: a dump builds just the lens maps its pictures need.
    InitMetadataReaders();
    int failures = 0;
    for (const QString& path : paths) {
        if (paths.size() > 1)
            std::printf("==> %s <==\n", qUtf8Printable(path));
        // The metadata dialog shows the object the viewer built from its decoded
        // picture; --quick shows what the path constructor's quick mode reads.
        // A camera RAW file's metadata comes from its decoder's identification
        // and our walk, which do not need the pixels (so files whose image data
        // the decoder cannot read still show their records).
        const bool isRaw = IsRawFileName(path);
        CxImageRAW raw;
        const bool rawRead = isRaw && !quick && raw.LoadMetadata(path);
        if (kind == Kind::Records) {
            if (!rawRead) {
                std::fprintf(stderr, "orvanta-dump: no RAW records in %s\n", qUtf8Printable(path));
                ++failures;
                continue;
            }
            PrintRecords(raw.Info());
            continue;
        }
        CPropertyItems image;
        if (!isRaw)
            image.LoadFile(path);
        std::unique_ptr<CExifInfo> built =
            quick ? std::make_unique<CExifInfo>(path, true)
                  : std::make_unique<CExifInfo>(path, isRaw ? nullptr : &image,
                                                rawRead ? &raw : nullptr);
        CExifInfo& info = *built;
        if (!info.IsLoaded()) {
            std::fprintf(stderr, "orvanta-dump: cannot read %s\n", qUtf8Printable(path));
            ++failures;
            continue;
        }
        QStringList names, values;
        switch (kind) {
        case Kind::Full:
            info.GetFullDump(names, values);
            break;
        case Kind::Brief:
            info.GetBriefList(names, values);
            break;
        case Kind::Records:
            break;
        case Kind::Fields:
            PrintFields(info);
            continue;
        case Kind::MakerNote: {
            bool open = false;
            info.DumpMakerNote(names, values, info.MakerCode(), &open,
                               QString::fromUtf8("厂商标记"));
            break;
        }
        }
        PrintRows(names, values);
    }
    // Started once per picture: the tables' and the XMP toolkit's teardown
    // would only add to each run; nothing but standard output leaves it.
    std::fflush(stdout);
    std::_Exit(failures ? 1 : 0);
}
