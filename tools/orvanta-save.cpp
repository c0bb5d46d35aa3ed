// Saves pictures in place the way the viewer's commands save them, and prints
// what each save did: one "file<tab>kind<tab>result[<tab>details]" line per
// picture. The exit status is 1 when a save failed (the file is then as it
// was), 2 for a usage error.
//
//   orvanta-save right | left | upright | filter NAME | minimise | date-shift DAYS |
//                strip-exif | strip-xmp  file...
//
// right and left turn by 90 degrees as the viewer shows the picture (upright
// by its orientation); upright makes the orientation permanent; filter runs
// an effect by its number (1-19) or its name; minimise re-encodes and keeps
// only a smaller file; date-shift moves the EXIF date taken by whole days
// (negative: back); strip-exif and strip-xmp remove what the delete dialog's
// "删除EXIF信息" and "删除XMP信息" remove ("nothing to strip" when the file
// held none of it, "refused" with the reason when its format cannot lose it).

#include "batch/PictureDelete.h"
#include "makernotes/MetadataDictionaries.h"
#include "metadata/PropertyItems.h"
#include "picture/ImageFilter.h"
#include "picture/MetadataWriteBack.h"
#include "picture/Picture.h"
#include "platform/OleDateTime.h"
#include "viewer/PictureEdits.h"

#include <QGuiApplication>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

int Usage()
{
    std::fputs("usage: orvanta-save right | left | upright | filter NAME | minimise | "
               "date-shift DAYS | strip-exif | strip-xmp  file...\n",
               stderr);
    return 2;
}

// An effect by its number or its name; 0 when there is none of either.
int FilterId(const QString& name)
{
    bool number = false;
    const int id = name.toInt(&number);
    if (number)
        return id >= CImageFilter::kFirstFilter && id <= CImageFilter::kLastFilter ? id : 0;
    for (int i = CImageFilter::kFirstFilter; i <= CImageFilter::kLastFilter; ++i)
        if (CImageFilter::GetFilterName(i) == name)
            return i;
    return 0;
}

// What one save came to: its result word and details, and whether it failed.
struct Report
{
    QString result;
    QString details;
    bool failed = false;
};

Report FromOutcome(const EditOutcome& out)
{
    Report r;
    switch (out.result) {
    case EditOutcome::Done:
        r.result = QStringLiteral("done");
        break;
    case EditOutcome::NotSmaller:
        r.result = QStringLiteral("not smaller");
        break;
    case EditOutcome::NotApplied:
        r.result = QStringLiteral("not applied");
        r.failed = true;
        break;
    case EditOutcome::LoadFailed:
        r.result = QStringLiteral("not loaded");
        r.failed = true;
        break;
    case EditOutcome::SaveFailed:
        r.result = QStringLiteral("save failed");
        r.failed = true;
        break;
    }
    QStringList details;
    if (out.status != StatusOk)
        details << QStringLiteral("status %1").arg(out.status);
    if (out.result == EditOutcome::Done && out.reencoded)
        details << QStringLiteral("re-encoded");
    if (out.oldSize || out.newSize)
        details << QStringLiteral("%1 -> %2 bytes").arg(out.oldSize).arg(out.newSize);
    r.details = details.join(QStringLiteral(", "));
    return r;
}

// The batch job's upright save: the stored pixels, turned by the orientation.
Report Upright(const QString& path)
{
    CPicture picture(path, 0, 0, false);
    if (picture.GetStatus() != CPicture::kLoaded)
        return {QStringLiteral("not loaded"), {}, true};
    bool reencoded = false;
    switch (picture.SaveUpright(&reencoded)) {
    case 0:
        return {QStringLiteral("done"), reencoded ? QStringLiteral("re-encoded") : QString(),
                false};
    case 2:
        return {QStringLiteral("upright already"), {}, false};
    case CPicture::kFileChanged:
        return {QStringLiteral("save failed"), QStringLiteral("file changed"), true};
    case CPicture::kPagesNotKept:
        return {QStringLiteral("save failed"), QStringLiteral("pages not kept"), true};
    case CPicture::kBlocksNotKept:
        return {QStringLiteral("save failed"), QStringLiteral("blocks not kept"), true};
    default:
        return {QStringLiteral("save failed"), {}, true};
    }
}

Report ShiftDate(const QString& path, int days)
{
    const bool later = days >= 0;
    if (!ShiftExifDateInFile(path, later, COleDateTimeSpan(double(later ? days : -days))))
        return {QStringLiteral("save failed"), QStringLiteral("no date taken shifted"), true};
    return {QStringLiteral("done"), {}, false};
}

Report Strip(const QString& path, bool exif)
{
    QString why;
    switch (StripPictureMetadata(path, exif, !exif, nullptr, &why)) {
    case StripOutcome::Stripped:
        return {QStringLiteral("done"), {}, false};
    case StripOutcome::NothingToStrip:
        return {QStringLiteral("nothing to strip"), {}, false};
    case StripOutcome::Refused:
        return {QStringLiteral("refused"), why, false};
    case StripOutcome::Failed:
        break;
    }
    return {QStringLiteral("save failed"), {}, true};
}

} // namespace

int main(int argc, char** argv)
{
    // A command line needs no display: the pictures are only decoded and saved.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return Usage();
    const QString kind = args.takeFirst();
    std::function<Report(const QString&)> save;
    QString label = kind;
    if (kind == QLatin1String("right") || kind == QLatin1String("left")) {
        const int angle = kind == QLatin1String("right") ? 90 : 270;
        // The viewer's default: pictures are shown upright by their orientation.
        save = [angle](const QString& path) {
            return FromOutcome(RotatePictureFile(path, angle, true));
        };
    } else if (kind == QLatin1String("upright")) {
        save = Upright;
    } else if (kind == QLatin1String("filter") && !args.isEmpty()) {
        const int id = FilterId(args.takeFirst());
        if (id == 0)
            return Usage();
        label = QStringLiteral("filter %1").arg(CImageFilter::GetFilterName(id));
        save = [id](const QString& path) {
            return FromOutcome(ApplyFilterToFile(path, id, nullptr, false));
        };
    } else if (kind == QLatin1String("minimise")) {
        save = [](const QString& path) { return FromOutcome(MinimizePictureFile(path, nullptr)); };
    } else if (kind == QLatin1String("date-shift") && !args.isEmpty()) {
        bool number = false;
        const int days = args.takeFirst().toInt(&number);
        if (!number)
            return Usage();
        label = QStringLiteral("date-shift %1").arg(days);
        save = [days](const QString& path) { return ShiftDate(path, days); };
    } else if (kind == QLatin1String("strip-exif") || kind == QLatin1String("strip-xmp")) {
        const bool exif = kind == QLatin1String("strip-exif");
        save = [exif](const QString& path) { return Strip(path, exif); };
    } else {
        return Usage();
    }
    if (args.isEmpty())
        return Usage();

    InitMetadataDictionaries();
    int failures = 0;
    for (const QString& path : args) {
        const Report r = save(path);
        QString line = path + u'\t' + label + u'\t' + r.result;
        if (!r.details.isEmpty())
            line += u'\t' + r.details;
        std::printf("%s\n", qUtf8Printable(line));
        std::fflush(stdout);
        if (r.failed)
            ++failures;
    }
    return failures ? 1 : 0;
}
