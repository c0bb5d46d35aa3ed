#include "batch/CombineOps.h"

#include "base/PathUtils.h"
#include "base/PhotoScope.h"
#include "batch/BatchProgress.h"
#include "batch/BatchRunner.h"
#include "batch/FileUndoStore.h"
#include "batch/FolderNames.h"
#include "batch/PhotoFileOps.h"
#include "batch/PictureDelete.h"
#include "batch/PictureJobs.h"
#include "browser/PhotoList.h"
#include "metadata/ExifInfo.h"
#include "picture/MetadataWriteBack.h"
#include "picture/Picture.h"
#include "platform/NativePath.h"
#include "platform/OleDateTime.h"
#include "platform/SafeWrite.h"

#include <QImageReader>
#include <QSet>

#include <algorithm>

namespace {

void SetRange(CBatchProgress* progress, int count)
{
    if (progress)
        progress->SetRange(count);
}

void Step(CBatchProgress* progress)
{
    if (progress)
        progress->Step();
}

bool InScope(const CPhotoList& list, int scope, int index)
{
    if (scope == SCOPE_CURRENT)
        return index == list.GetCurrent();
    if (scope == SCOPE_SELECTED)
        return list.GetMark(index) != 0;
    return true;
}

// The picture's own size: the header when Qt can read it, else a full decode
// (camera RAW files and the formats only our decoders know).
QSize PictureSize(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QSize header = reader.size();
    if (header.isValid() && !header.isEmpty())
        return header;
    CPicture picture;
    if (picture.Load(path, 0, 0, false) != CPicture::kLoaded)
        return {};
    return picture.GetFullSize();
}

// Splits an old name into the prefix's number and the rest: "x-012b" with the
// prefix "x-" gives 12 and "b". False when the name is not made that way.
bool SplitNumberedName(const QString& base, const QString& prefix, qint64* number, QString* rest)
{
    if (prefix.isEmpty() || !base.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    int end = int(prefix.size());
    while (end < base.size() && base[end] >= u'0' && base[end] <= u'9')
        ++end;
    const int count = end - int(prefix.size());
    // More digits than a number holds are read as no number at all.
    if (count == 0 || count > 18)
        return false;
    *number = base.mid(prefix.size(), count).toLongLong();
    *rest = base.mid(end);
    return true;
}

QString FormatNumber(qint64 number, int digits)
{
    return digits > 0 ? QStringLiteral("%1").arg(number, digits, 10, QLatin1Char('0'))
                      : QString::number(number);
}

} // namespace

QString MakeFolderPrefix(const QString& folder)
{
    return GetLastFolderName(folder) + u'-';
}

QStringList SequentialNames(const QStringList& baseNames, const QStringList& exts,
                            const QString& prefix, int step, int digits)
{
    QStringList result;
    QSet<QString> taken; // final file names, the extension in lower case
    qint64 next = 1;
    qint64 last = 0;
    QString prevBase;
    bool prevHasOld = false;
    qint64 prevOld = 0;
    step = std::max(1, step);
    for (int i = 0; i < baseNames.size(); ++i) {
        const QString& base = baseNames[i];
        const QString ext = i < exts.size() ? exts[i] : QString();
        qint64 old = 0;
        QString rest;
        const bool hasOld = SplitNumberedName(base, prefix, &old, &rest);
        qint64 number = 0;
        if (i > 0 && (base == prevBase || (hasOld && prevHasOld && old == prevOld)))
            number = last;
        else {
            number = next;
            next += step;
        }
        QString name = prefix + FormatNumber(number, digits) + rest;
        // Two old names that read as one number ("x-1" and "x-01") must not
        // become the same file.
        while (taken.contains(name + u'.' + ext.toLower())) {
            number = next;
            next += step;
            name = prefix + FormatNumber(number, digits) + rest;
        }
        taken.insert(name + u'.' + ext.toLower());
        result.append(name);
        last = number;
        prevBase = base;
        prevHasOld = hasOld;
        prevOld = old;
    }
    return result;
}

SequentialRenameResult SequentialRename(CPhotoList& list, const QString& prefix, int step,
                                        int digits, CBatchProgress* progress)
{
    // The list is 1-based; its names are read once, before the first rename.
    CPhotoList::Contents contents;
    contents.folder = list.GetFolder();
    for (int i = 1; i <= list.GetCount(); ++i) {
        contents.baseNames.append(list.GetBaseName(i));
        contents.exts.append(list.GetExt(i));
    }
    const int n = int(contents.baseNames.size());
    SequentialRenameResult result;
    result.total = n;
    const QStringList finals =
        SequentialNames(contents.baseNames, contents.exts, prefix, step, digits);
    // Without a journal a kill would leave every picture hidden: no file moves then.
    if (!JournalRunFolder(contents.folder, &result.stopped)) {
        result.failed = n;
        return result;
    }
    SetRange(progress, n * 2);
    CFolderNames names(contents.folder);
    const auto pathOf = [&](const QString& title, const QString& ext) -> QString {
        return contents.folder + u'/' + title + u'.' + ext;
    };
    const auto fail = [&](int i) {
        ++result.failed;
        result.failures << pathOf(contents.baseNames[i], contents.exts[i]);
    };

    // Pass 1: out of the way of every new name, under hidden interim names
    // that a later sweep puts back should this process end in between.
    QStringList interim(n);
    for (int i = 0; i < n; ++i) {
        const QString& ext = contents.exts[i];
        const QString wanted = platform::InterimTitle(contents.baseNames[i]);
        QString title;
        if (RenamePhotoFile(pathOf(contents.baseNames[i], ext), pathOf(wanted, ext), nullptr,
                            &title, nullptr, &names) == kRenameDone) {
            interim[i] = title;
            list.SetBaseName(i + 1, title);
        } else {
            fail(i);
        }
        Step(progress);
    }
    // Pass 2: to the final names; a picture that cannot take its name gets
    // its old one back rather than staying hidden.
    for (int i = 0; i < n; ++i) {
        if (!interim[i].isEmpty()) {
            const QString& ext = contents.exts[i];
            QString title;
            if (RenamePhotoFile(pathOf(interim[i], ext), pathOf(finals[i], ext), nullptr, &title,
                                nullptr, &names) == kRenameDone) {
                list.SetBaseName(i + 1, title);
                if (title == finals[i])
                    ++result.renamed;
                else
                    result.otherNames << QStringLiteral("%1 → %2").arg(
                        platform::DisplayName(contents.baseNames[i] + u'.' + ext),
                        platform::DisplayName(title + u'.' + ext));
            } else {
                if (RenamePhotoFile(pathOf(interim[i], ext), pathOf(contents.baseNames[i], ext),
                                    nullptr, &title, nullptr, &names) == kRenameDone)
                    list.SetBaseName(i + 1, title);
                fail(i);
            }
        }
        Step(progress);
    }
    return result;
}

QStringList ScopePaths(CPhotoList& list, int scope)
{
    return CBatchRunner::CollectPaths(scope, &list);
}

DeleteSmallResult DeleteSmallPictures(CPhotoList& list, int scope, int minSide,
                                      CFileUndoStore* undo, CUndoManager* edits,
                                      CBatchProgress* progress)
{
    DeleteSmallResult result;
    std::vector<int> indices;
    for (int i = 1; i <= list.GetCount(); ++i) {
        if (InScope(list, scope, i))
            indices.push_back(i);
    }
    result.total = int(indices.size());
    SetRange(progress, result.total);
    DeleteChoices choices;
    choices.deletePicture = true;
    // From the last down, so that the indices not yet visited stay valid.
    for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
        const QString path = list.GetFilePath(*it);
        const QSize size = PictureSize(path);
        if (!size.isValid() || size.isEmpty())
            result.unreadable.prepend(path);
        else if (std::max(size.width(), size.height()) < minSide) {
            const DeleteOutcome outcome = DeletePictureFiles(list, *it, choices, undo, edits);
            if (outcome == DeleteOutcome::Done || outcome == DeleteOutcome::PartlyDone)
                ++result.deleted;
            else
                result.failed.prepend(path);
        }
        Step(progress);
    }
    return result;
}

namespace {

// Before the original of a picture converted under another title goes, it
// takes that title with its sidecars and its copy, so that they stay with
// the converted picture (and never come to belong to the picture whose name
// made the title differ). False when the unit could not take it whole.
bool FollowConvertedTitle(CPhotoList& list, int index, const QString& title)
{
    if (list.GetBaseName(index) == title)
        return true;
    const QString path = list.GetFilePath(index);
    const QString renamed = list.GetFolder() + u'/' + title + GetFileExt(path);
    QString taken;
    if (RenamePhotoFile(path, renamed, nullptr, &taken) != kRenameDone)
        return false;
    if (taken != title) {
        RenamePhotoFile(list.GetFolder() + u'/' + taken + GetFileExt(path), path, nullptr, nullptr);
        return false;
    }
    list.SetBaseName(index, title);
    return true;
}

// Deletes the source of a conversion, while it is still the file that was
// converted, with its "PS" copy as one unit and one undo step taken under
// its own name, so that undo gives it back as it was named (its sidecars
// stay with the converted picture). False when it stays.
bool DeleteConvertedSource(CPhotoList& list, const CConvertJobStats::ConvertedSource& done,
                           CFileUndoStore* undo, CUndoManager* edits)
{
    // The list may have moved on while the workers ran: find the entry again.
    int index = 0;
    for (int i = list.GetCount(); i >= 1 && index == 0; --i)
        index = list.GetFilePath(i) == done.source ? i : 0;
    const platform::CKnownFile source{done.source, done.stamp};
    if (index == 0 || platform::CheckKnownFile(source) != platform::KnownFileState::Same)
        return false;
    const bool psCopy = !FindBackupFile(done.source).isEmpty();
    if (undo && !undo->BackupUnit(
                    GetFileFolder(done.source), GetFileName(done.source),
                    psCopy ? CFileUndoStore::kPictureAndPsCopy : CFileUndoStore::kPicture, {}))
        return false;
    const auto kept = [&] {
        if (undo)
            undo->DropNewest();
        return false;
    };
    if (!FollowConvertedTitle(list, index, GetFileTitle(done.jpeg)))
        return kept();
    // The rename gave the file a new change time; it is still the file converted.
    const platform::CKnownFile renamed = platform::CKnownFile::Of(list.GetFilePath(index));
    if (!renamed.stamp.IsSameFileAs(done.stamp))
        return kept();
    DeleteChoices choices;
    choices.deletePicture = true;
    // Its unedited copy is no copy of the converted picture: it goes with it.
    choices.deleteBackup = true;
    if (DeletePictureFiles(list, index, choices, nullptr, edits, &renamed) != DeleteOutcome::Done)
        return kept();
    return true;
}

} // namespace

ConvertResult ConvertListToJpeg(CPhotoList& list, int scope, int quality, bool deleteOriginal,
                                CFileUndoStore* undo, CUndoManager* edits, CBatchProgress* progress)
{
    ConvertResult result;
    const QStringList paths = ScopePaths(list, scope);
    result.total = int(paths.size());
    if (!paths.isEmpty())
        result.firstTitle = GetFileTitle(paths.first());

    // The workers record what they converted; the sources go afterwards,
    // here, through undo, never inside the workers.
    const CConvertJobStats stats(quality, deleteOriginal);
    CBatchRunner runner(progress);
    runner.SetItemFunc(&BatchConvertToJpegFile, &stats);
    result.run = runner.RunPaths(paths, nullptr);
    result.converted = int(stats.TotalConverted());
    result.failed = int(stats.TotalFailed());
    result.skipped = result.run.skipped;
    if (!deleteOriginal)
        return result;

    std::vector<CConvertJobStats::ConvertedSource> converted = stats.ConvertedSources();
    // In list order, from the last: the indices not yet visited stay valid.
    std::sort(converted.begin(), converted.end(), [&](const auto& a, const auto& b) {
        return paths.indexOf(a.source) > paths.indexOf(b.source);
    });
    for (const CConvertJobStats::ConvertedSource& done : converted) {
        if (!DeleteConvertedSource(list, done, undo, edits))
            result.notDeleted.prepend(done.source);
    }
    return result;
}

int ShiftExifTimes(const QStringList& paths, const COleDateTimeSpan& span, bool later,
                   const std::function<bool(const QString&)>& snapshot,
                   const std::function<void(const QString&)>& dropSnapshot,
                   CBatchProgress* progress)
{
    std::vector<platform::CKnownFile> files;
    for (const QString& path : paths)
        files.push_back(platform::CKnownFile::Of(path));
    return ShiftExifTimes(files, span, later, snapshot, dropSnapshot, progress);
}

int ShiftExifTimes(const std::vector<platform::CKnownFile>& files, const COleDateTimeSpan& span,
                   bool later, const std::function<bool(const QString&)>& snapshot,
                   const std::function<void(const QString&)>& dropSnapshot,
                   CBatchProgress* progress, QStringList* unsynced)
{
    SetRange(progress, int(files.size()));
    int adjusted = 0;
    for (const platform::CKnownFile& file : files) {
        if (!snapshot || snapshot(file.path)) {
            // What the file's own write left unsynced, not its undo copy's.
            platform::TakeUnsyncedWrite();
            if (ShiftExifDateInFile(file.path, later, span, &file.stamp)) {
                ++adjusted;
                if (platform::TakeUnsyncedWrite() && unsynced)
                    unsynced->append(file.path);
            } else if (snapshot && dropSnapshot)
                dropSnapshot(file.path);
        }
        Step(progress);
    }
    return adjusted;
}
