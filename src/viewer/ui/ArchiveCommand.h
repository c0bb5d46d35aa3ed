#pragma once

#include <QString>

class CViewerContext;

// The viewer's command that packs the marked pictures into a RAR archive
// beside them (Ctrl+Alt+R): true when the archive was made.
bool ArchiveMarkedPictures(CViewerContext& view);

// The messages of the two ways it fails that the user can mend.
QString ArchiverMissingText();
QString ArchiveFailedText();
