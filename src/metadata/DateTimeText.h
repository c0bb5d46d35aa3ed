#pragma once

// The date-time texts of picture metadata: EXIF "2008:05:01 10:20:30" and
// the XMP forms. Every layer that reads a date taken reads it here.

#include "platform/OleDateTime.h"

#include <QString>

// A date-time text: EXIF "2008:05:01 10:20:30" (or with '/'), or XMP
// "2008-05-01T10:20:30+08:00" / "2008-05-01T10:20Z" (the XMP forms need a
// remainder after the last number read).
bool ScanDateTimeFields(const QString& text, int* year, int* month, int* day, int* hour,
                        int* minute, int* second);
// ScanDateTimeFields with a non-zero year, month and day, set into out.
bool ParseDateTime(const QString& text, COleDateTime& out);
