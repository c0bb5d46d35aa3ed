#pragma once

// Finds the maker note of a sample picture in the file's own bytes (JPEG,
// TIFF-based RAW, RAF, MRW, RW2, and the copy a DNG keeps in its private
// data), with the Make, Model, byte order and date taken that the metadata
// engine would have read before it hands the note over.

#include <QByteArray>
#include <QString>

#include <cstdint>

struct SampleMakerNote
{
    QByteArray note;
    QString make;
    QString model;
    QString dateTaken;
    std::uint16_t byteOrder = 0;
};

// False when no maker note was found.
bool FindSampleMakerNote(const QByteArray& file, SampleMakerNote& out);
