#pragma once

#include "platform/OleDateTime.h"

#include <QString>

class CExifInfo;

// The picture's date taken: from a quick metadata read, else from a full
// one. False (out untouched) when the file has no metadata, neither read
// gives a date taken, or its text does not read as a date.
bool ReadExifShootingTime(const QString& path, COleDateTime& out);
// The date taken of a metadata object as "%Y-%m-%d"; false with out emptied
// when it has none or it does not read as a date.
bool GetShootingDateText(const CExifInfo& info, QString& out);
