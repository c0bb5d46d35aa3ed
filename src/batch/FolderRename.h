#pragma once

#include "batch/BatchProgress.h"
#include "platform/OleDateTime.h"

#include <QString>
#include <QStringList>

class CPhotoList;

// The parameters of renaming a folder by shooting time.
struct CRenameParams
{
    CPhotoList* list = nullptr; // the folder shown; re-read afterwards
    bool useShootingTime = true;
    COleDateTime manualTime; // for pictures without a shooting time, or all of them
    bool useSummary = false;
    bool useDetail = false;
    QString summary;
    QString detail;
};

// What a folder rename did.
struct CRenameReport
{
    int renamed = 0; // picture files under their new names
    int failed = 0;  // picture files that kept their old names because a rename failed
    bool cancelled = false;
    // False when a caption rewrite refused to start (RefusedCaptionText).
    bool accepted = true;
    QStringList failures; // one text per failed rename
    // A notice for the user before the renamed folder is shown ("all pictures
    // renamed by shooting time"), or empty.
    QString notice;
};

// Renames the JPEG and camera RAW pictures of the list's folder by shooting
// time (the rules of the formatted names: a day key, a number in steps of
// 8500 / n, and a caption). A folder whose names are all formatted only gets
// its captions rewritten. Each rename is checked: a picture whose rename
// fails, and every picture when the run is cancelled, stays under its old
// name with its caption, and the failures are counted and worded in report.
// Afterwards the list is re-read with the renamed pictures that were
// selected selected again.
void RenameFolderByDate(const CRenameParams& params, CBatchProgress* progress,
                        CRenameReport* report);

// Rewrites the captions of formatted names: the list's selected pictures, or
// all with wholeFolder. A new summary or detail replaces the old one when its
// use flag is set. Refuses (false, nothing renamed) when a chosen picture is
// not formatted.
bool RewriteCaptions(CPhotoList& list, CBatchProgress* progress, bool useSummary, bool useDetail,
                     const QString& summary, const QString& detail, bool wholeFolder,
                     CRenameReport* report);
// The notice of a refused caption rewrite.
QString RefusedCaptionText();

// Replaces every occurrence of wrong (case-sensitive) by replacement in the
// names of the list's pictures in scope (0 all, 1 current, 2 selected): in
// the caption of a dated formatted name, else in the whole title. Returns
// how many pictures were renamed; failures go to report.
int ReplaceNameText(CPhotoList& list, int scope, const QString& wrong, const QString& replacement,
                    CRenameReport* report);
// The message after a replacement of count pictures.
QString ReplaceResultText(int count);
