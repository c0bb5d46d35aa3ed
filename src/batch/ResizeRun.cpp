/*
 * Carries out a batch resize: it decides where the results go, makes one runner pass over the list
 * or one pass for each folder, and can pack the results into a RAR archive afterwards. RunResize
 * holds the whole order of work. It lists the sub-folders, settles the output folder, sets up a
 * single CBatchRunner, and calls RunOnePass, which turns the options into the item function and
 * its parameters. The runner and the size statistics live through all passes, so cancelling and
 * the summed counts cover the whole run. The remaining functions build names, folder lists and the
 * texts shown to the user.
 */
#include "batch/ResizeRun.h"

#include "batch/BatchProgress.h"
#include "batch/PhotoFileOps.h"
#include "batch/RarArchiver.h"
#include "browser/PhotoList.h"
#include "options/SupportedExtensions.h"
#include "picture/JpegQuality.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Gives a path one absolute spelling, without "." or ".." parts or doubled slashes, so that two
// ways of writing the same folder compare equal as strings. Links are not resolved.
QString CleanPath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Adds each folder before its own sub-folders, going down one branch fully before the next.
// Symbolic links are left out, so a link back to a parent cannot make the recursion endless. The
// entries of skip must already have gone through CleanPath.
void CollectInto(const QString& folder, const QStringList& skip, QStringList& out)
{
    QStringList names =
        QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return NaturalNameLess()(a, b); });
    for (const QString& name : names) {
        const QString path = JoinFolderPath(folder, name);
        // Skipping comes before both the append and the recursion, which is what leaves out
        // everything below a skipped folder too.
        if (skip.contains(CleanPath(path)))
            continue;
        out << path;
        CollectInto(path, skip, out);
    }
}

// One job over the given paths: long edge, file size or minimize.
CBatchResult RunOnePass(const ResizeRunOptions& options, CBatchRunner& runner,
                        const QStringList* paths, int scope, CPhotoList* list,
                        const QString& prefix, const CResizeJobStats& stats)
{
    // The runner gets the address of this local record. That holds because the pass ends inside
    // this function, before the record goes away.
    CResizeJobParams params;
    params.nWidth = options.longEdge;
    params.bKeepProportions = true;
    params.bOnlyShrink = options.onlyShrink;
    params.bKeepExif = options.keepExif;
    params.bLogoStrip = options.summaryStrip;
    params.logo.szLogo = options.signature;
    params.logo.bBelow = options.stripBelow;
    params.nEncoderQuality = QualityToEncoderValue(options.quality);
    // A negative limit becomes 0 before the unsigned cast; without the clamp, -1 would turn into
    // 4294967295.
    params.nMaxKB = std::uint32_t(std::max(0, options.sizeLimitK));
    params.strPrefix = prefix;
    // The order of the tests decides between modes: minimize wins over a size limit, and a size
    // limit wins over the plain long-edge resize.
    if (options.minimize)
        runner.SetItemFunc(&BatchRecompressFile, &stats);
    else if (options.sizeLimitOn)
        runner.SetItemFunc(&BatchResizeToFileSize, &params);
    else
        runner.SetItemFunc(&BatchResizeFile, &params);
    if (paths)
        return runner.RunPaths(*paths, nullptr);
    return runner.Run(scope, list);
}

// The pictures a run passed over because there was nothing to do: the
// skipped ones that another program did not change meanwhile.
QString SkippedWhy(const ResizeRunOptions& options, const CBatchResult& totals)
{
    const auto changed =
        std::count_if(totals.problems.begin(), totals.problems.end(),
                      [](const CBatchProblem& p) { return p.result == BatchItemResult::Changed; });
    // The pictures changed by another program are taken as part of the skipped count. With 5
    // skipped and 2 of them changed, 3 are left, and the text reads "3 张" followed by the reason.
    // When none were changed, the reason stands without a number.
    const int unneeded = totals.skipped - int(changed);
    if (unneeded <= 0)
        return {};
    QString why;
    if (options.minimize)
        why = QStringLiteral("无法更小，保持原样");
    else if (options.onlyShrink && !options.sizeLimitOn)
        why = QStringLiteral("长边小于%1像素，未缩放").arg(options.longEdge);
    else
        return {};
    return unneeded == totals.skipped ? why : QStringLiteral("%1 张%2").arg(unneeded).arg(why);
}

} // namespace

QString ResizeSummaryText(const ResizeRunResult& result)
{
    // Only the first line of the batch text is kept, so the summary stays on one line. The
    // archive's name goes before the folder's, and an in-place run adds neither.
    QString text = QStringLiteral("批量缩放：") +
                   BatchResultText(result.totals, 0, result.skippedWhy).section(u'\n', 0, 0);
    if (!result.archive.isEmpty())
        text += QStringLiteral("，已压缩为“%1”").arg(QFileInfo(result.archive).fileName());
    else if (!result.outputFolder.isEmpty())
        text += QStringLiteral("，保存在“%1”").arg(QFileInfo(result.outputFolder).fileName());
    return text;
}

QString DatedResizeName(const QDateTime& time)
{
    return QStringLiteral("批量缩放") + time.toString(QStringLiteral(" yyyyMMdd HHmmss"));
}

QStringList CollectSubFolders(const QString& root, const QStringList& skip)
{
    QStringList cleanSkip;
    for (const QString& s : skip)
        cleanSkip << CleanPath(s);
    QStringList out;
    CollectInto(root, cleanSkip, out);
    return out;
}

QString FlatFolderPrefix(const QString& relative)
{
    QString trimmed = relative;
    while (trimmed.startsWith(QLatin1Char('/')))
        trimmed.remove(0, 1);
    // The viewer's own folder has an empty relative path, so its pictures get no prefix and keep
    // their names.
    if (trimmed.isEmpty())
        return {};
    return QString(trimmed).replace(QLatin1Char('/'), QLatin1Char('_')) + QStringLiteral("__");
}

QStringList PicturesOfFolder(const QString& folder)
{
    CExtensionSet extensions;
    GetSupportedExtensions(extensions);
    const CScanMap scanned = ScanFolderFiles(folder, &extensions, nullptr);
    QStringList out;
    // One base name can carry several extensions, so a.jpg and a.png come out as two separate
    // paths.
    for (const auto& [base, exts] : scanned)
        for (const QString& ext : exts)
            out << JoinFolderPath(folder, base + QLatin1Char('.') + ext);
    return out;
}

// The list is used at once and must not be null, while progress and archiver may be. The two
// folder errors return before any picture is touched; ArchiveFailed returns with the totals and
// the output folder already filled in.
ResizeRunResult RunResize(const ResizeRunOptions& options, CPhotoList* list,
                          CBatchProgress* progress, const std::atomic<bool>* cancel,
                          const CRarArchiver* archiver)
{
    ResizeRunResult result;
    const QString viewerFolder = list->GetFolder();
    const bool directoryMode = options.scope == 3;
    // The folders are listed before the run makes its own folder inside.
    QStringList subFolders;
    if (directoryMode)
        subFolders = CollectSubFolders(viewerFolder);

    // Without an installed archiver the request to pack is dropped, and the run goes on as if it
    // had not been made.
    const bool packRar = options.packRar && archiver && archiver->IsInstalled();
    // Packing needs a folder holding just the results, so it overrides writing in place.
    bool overwrite = options.overwrite && !packRar;
    QString output;
    if (!overwrite) {
        // When packing, the chosen folder is not used here: the results go into the dated folder,
        // and the finished archive is moved to the chosen one at the end.
        if (options.chosenFolder && !packRar) {
            output = options.chosenPath;
            if (output.isEmpty() || !QFileInfo(output).isDir()) {
                result.error = ResizeRunError::NoChosenFolder;
                return result;
            }
        } else {
            output = JoinFolderPath(viewerFolder, DatedResizeName(options.now));
            // mkdir also fails when the folder already exists, so two runs within the same second
            // cannot share one dated folder.
            if (!QDir().mkdir(output)) {
                result.error = ResizeRunError::CannotCreateFolder;
                return result;
            }
        }
        // Choosing the viewer's own folder amounts to writing over the pictures, so the run is
        // treated as an in-place one.
        if (CleanPath(output) == CleanPath(viewerFolder))
            overwrite = true;
    }
    if (overwrite)
        output.clear();
    result.outputFolder = output;

    CBatchRunner runner(progress);
    runner.SetCancelFlag(cancel);
    runner.SetShownFile(options.shown);
    runner.SetOutputFolder(output);
    CResizeJobStats stats;
    stats.bKeepExif = options.keepExif;

    if (!directoryMode) {
        const QStringList paths = CBatchRunner::CollectPaths(options.scope, list);
        if (progress)
            progress->SetRange(int(paths.size()));
        result.totals.Add(RunOnePass(options, runner, nullptr, options.scope, list, {}, stats));
    } else {
        QStringList folders{viewerFolder};
        folders << subFolders;
        const QDir root(viewerFolder);
        for (const QString& folder : folders) {
            if (runner.IsCancelled())
                break;
            const QStringList pictures = PicturesOfFolder(folder);
            // Empty folders are passed over before the target is made, so the mirrored tree gets
            // no folder for them.
            if (pictures.isEmpty())
                continue;
            if (progress)
                progress->SetRange(int(pictures.size()));
            // relativeFilePath gives "." for the folder itself, which would become the prefix
            // ".__"; hence the empty string.
            const QString relative =
                folder == viewerFolder ? QString() : root.relativeFilePath(folder);
            QString prefix;
            if (overwrite) {
                runner.SetOutputFolder({});
            } else if (options.structure == 0) {
                // With the sub-folder "a/b", results go to "a/b" below the output folder. mkpath
                // also succeeds when that folder is already there.
                const QString target =
                    relative.isEmpty() ? output : JoinFolderPath(output, relative);
                if (!QDir().mkpath(target))
                    continue; // that sub-folder is passed over
                runner.SetOutputFolder(target);
            } else {
                runner.SetOutputFolder(output);
                prefix = FlatFolderPrefix(relative);
            }
            result.totals.Add(RunOnePass(options, runner, &pictures, 0, nullptr, prefix, stats));
        }
    }
    result.cancelled = runner.IsCancelled();
    result.sizes = stats.Sum();
    result.changedInPlace = overwrite && result.totals.done > 0;
    result.skippedWhy = SkippedWhy(options, result.totals);

    // A cancelled run is not packed; what it finished stays in the output folder.
    if (packRar && !result.cancelled) {
        const QString archive =
            JoinFolderPath(viewerFolder, DatedResizeName(options.now) + QStringLiteral(".rar"));
        if (!archiver->ArchiveFolder(output, archive, true)) {
            result.error = ResizeRunError::ArchiveFailed;
            return result;
        }
        result.archive = archive;
        result.outputFolder = viewerFolder;
        // Moving the archive is a last extra step. If it fails, the archive stays beside the
        // pictures, and the result still names that place.
        if (options.chosenFolder && QFileInfo(options.chosenPath).isDir()) {
            const QString moved = JoinFolderPath(options.chosenPath, QFileInfo(archive).fileName());
            if (platform::MoveFile(archive, moved, false)) {
                result.archive = moved;
                result.outputFolder = options.chosenPath;
            }
        }
    }
    return result;
}
