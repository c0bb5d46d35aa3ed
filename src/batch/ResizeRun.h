#pragma once

#include "batch/BatchRunner.h"
#include "batch/PictureJobs.h"
#include "platform/KnownFile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>

class CBatchProgress;
class CPhotoList;
class CRarArchiver;

// The choices of one batch resize: which pictures, how they shrink and where
// the results go.
struct ResizeRunOptions
{
    int scope = 0;         // 0 all, 1 current, 2 selected, 3 the folder and its sub-folders
    int structure = 0;     // with scope 3: 0 mirror the sub-folders, 1 one flat folder
    bool minimize = false; // at their own size, the smallest file
    int longEdge = 800;
    bool onlyShrink = true;
    bool sizeLimitOn = false;
    int sizeLimitK = 200;
    int quality = 80; // 0 .. 100, as the user sets it
    bool keepExif = true;
    bool summaryStrip = false;
    QString signature; // the strip's signature text
    bool stripBelow = true;
    bool overwrite = false;    // write over the pictures themselves
    bool chosenFolder = false; // into chosenPath, else into a new dated folder
    QString chosenPath;
    bool packRar = false;
    QDateTime now = QDateTime::currentDateTime(); // names the dated folder and archive
    // The current picture as the dialog showed it: written over only while
    // its path still holds that file.
    platform::CKnownFile shown;
};

// Why a run did not start, or how it ended.
enum class ResizeRunError
{
    None,
    NoChosenFolder,     // the chosen folder is not set or does not exist
    CannotCreateFolder, // the dated folder could not be made
    ArchiveFailed,
};

struct ResizeRunResult
{
    ResizeRunError error = ResizeRunError::None;
    CBatchResult totals;         // summed over every folder of the run
    CResizeJobStats::Slot sizes; // minimize mode: counts and bytes before and after
    QString outputFolder;        // where the results are; empty when written in place
    QString archive;             // the RAR archive made, if any
    bool cancelled = false;
    bool changedInPlace = false; // pictures were written over
    // Why the pictures skipped for having nothing to do were left as they
    // were (smaller than the long edge with "仅缩小", not smaller when
    // recompressed in place); empty when there were none.
    QString skippedWhy;
};

// What a finished run tells the user in one line: "批量缩放：完成 %1 张，
// 失败 %2 张，跳过 %3 张", why pictures were skipped, and where the results went.
QString ResizeSummaryText(const ResizeRunResult& result);

// "批量缩放 20261213 143900": the name of the folder (and, with ".rar", of the
// archive) a run made at that time writes into.
QString DatedResizeName(const QDateTime& time);
// Every folder below root, at any depth, in name order; the folders named
// in skip (and what is below them) left out.
QStringList CollectSubFolders(const QString& root, const QStringList& skip = {});
// The name prefix of a picture of a sub-folder put into one flat folder: the
// relative path with "_" for each "/", then "__" ("a/b" gives "a_b__").
QString FlatFolderPrefix(const QString& relative);
// The picture files of a folder the type options admit, in name order.
QStringList PicturesOfFolder(const QString& folder);

// Runs a batch resize over the list (whose folder is the viewer's) and, in
// directory mode, over every picture below that folder. Progress and status
// go to progress; cancel stops it before the next picture. The archiver is
// used only when packRar is set.
ResizeRunResult RunResize(const ResizeRunOptions& options, CPhotoList* list,
                          CBatchProgress* progress, const std::atomic<bool>* cancel,
                          const CRarArchiver* archiver);
