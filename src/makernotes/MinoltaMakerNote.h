#pragma once

// The decoders of the Minolta, Sony, Sigma, Panasonic and Leica maker notes.
// Each takes one entry of the note (its value readable only through the
// entry's bounded reader) and the picture's row sink; it returns true when the
// entry is dealt with (rows recorded, or none wanted) and false to leave the
// entry to the next decoder or to the walker's generic row.

#include "makernotes/MakerNoteEntry.h"

#include <QString>

#include <cstdint>

class CExifInfo;

// What these decoders need of the picture: its maker code and camera model, a
// place for rows, and the common integer reading of an entry's value.
class MakerRowSink
{
public:
    explicit MakerRowSink(CExifInfo& info) : m_info(info) {}

    // Records a maker-note row under key (the text is stored as it is).
    void Record(std::uint32_t key, const QString& text);
    std::uint32_t MakerCode() const;
    // The camera model as the picture's standard group holds it (not lower-cased).
    QString StandardModel() const;
    // The entry's first value as an integer, in the note's byte order.
    int IntValue(const MakerNoteEntry& entry) const;

private:
    CExifInfo& m_info;
};

// Tags 1 and 3 hold the camera-settings array as the walker found it.
bool DecodeMinoltaEntry(const MakerNoteEntry& entry, MakerRowSink& sink);
bool DecodeSonyEntry(const MakerNoteEntry& entry, MakerRowSink& sink);
bool DecodeSigmaEntry(const MakerNoteEntry& entry, MakerRowSink& sink);
bool DecodePanasonicEntry(const MakerNoteEntry& entry, MakerRowSink& sink);
