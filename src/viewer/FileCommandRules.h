#pragma once

#include <QString>
#include <QStringList>

// Where the viewer's file commands put a duplicate or an inserted picture,
// and what they take as one.

// Where the duplicate of a picture goes, in its own folder. A formatted name
// keeps its date key and caption, gains "备份 " before the summary (unless the
// name says "备份" already) and takes the first free sequence number from its
// own on. Any other name gets the first free "-n" after its base: a name
// ending in "-" and a number counts on from that number (IMG_0005-3 ->
// IMG_0005-4), else from 1 (IMG_0005 -> IMG_0005-1).
QString DuplicateTarget(const QString& picturePath);

// Where a chosen file is inserted into folder: under its own name, or when
// that is taken the first free "name-i.ext", i from 1.
QString InsertTarget(const QString& folder, const QString& chosenPath);

// Whether the file decodes as a picture: replace and insert take no other
// file, whatever its name.
bool DecodesAsPicture(const QString& path);
