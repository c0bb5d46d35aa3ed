// Prints the metadata dumps of pictures to standard output: the full dump, the
// brief property list or the maker-note section, as the metadata dialog would
// show them. One row per line, name and value separated by a tab; a blank row
// is an empty line.
//
//   orvanta-dump [--full | --brief | --makernote] [--quick] picture...

#include "metadata/ExifInfo.h"
#include "metadata/PropertyItems.h"
#include "metadata/TagDictionaries.h"

#include <QString>
#include <QStringList>

#include <cstdio>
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
    std::fputs("usage: orvanta-dump [--full | --brief | --makernote] [--quick] picture...\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    enum class Kind
    {
        Full,
        Brief,
        MakerNote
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
        else if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (argv[i][0] == '-' && argv[i][1] == '-')
            return Usage();
        else
            paths << QString::fromLocal8Bit(argv[i]);
    }
    if (paths.isEmpty())
        return Usage();

    InitMetadataDictionaries();
    int failures = 0;
    for (const QString& path : paths) {
        if (paths.size() > 1)
            std::printf("==> %s <==\n", qUtf8Printable(path));
        // The metadata dialog shows the object the viewer built from its decoded
        // picture; --quick shows what the path constructor's quick mode reads.
        CPropertyItems image;
        image.LoadFile(path);
        std::unique_ptr<CExifInfo> built = quick
                                               ? std::make_unique<CExifInfo>(path, true)
                                               : std::make_unique<CExifInfo>(path, &image, nullptr);
        CExifInfo& info = *built;
        if (!info.m_bLoaded) {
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
        case Kind::MakerNote: {
            bool open = false;
            info.DumpMakerNote(names, values, info.m_nMakerCode, &open,
                               QString::fromUtf8("厂商标记"));
            break;
        }
        }
        PrintRows(names, values);
    }
    std::fflush(stdout);
    return failures ? 1 : 0;
}
