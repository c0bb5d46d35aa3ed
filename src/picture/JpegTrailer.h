#pragma once

#include <QByteArray>

#include <cstddef>
#include <optional>

// What a JPEG file holds after its picture: the bytes behind the EOI that
// closes the picture's last scan, such as a motion photo's video or the
// further pictures of a multi-picture (MPF) file. A save of the picture in
// place puts them back behind the new picture.

// The end of the picture (one past its EOI); nothing when the bytes are no
// JPEG or the picture has no EOI.
std::optional<std::size_t> JpegPictureEnd(const QByteArray& jpeg);

// The bytes after the picture; empty when there are none or the picture has
// no end.
QByteArray JpegTrailer(const QByteArray& jpeg);

// The source's trailer, to go behind the losslessly turned picture made from
// it (turned: its head and scan, ending with EOI). A multi-picture index
// (MPF, in an APP2 segment the turn kept) counts its further pictures'
// offsets from its own header: in turned they move by what the picture in
// front of them grew or shrank, and the first picture's size becomes the new
// one.
QByteArray TrailerForTurned(QByteArray& turned, const QByteArray& source);

// The same behind a new picture whose head (its segments, with the MPF index
// the save kept) is head and which ends pictureEnd bytes into the new file.
QByteArray TrailerBehind(QByteArray& head, std::size_t pictureEnd, const QByteArray& source);

// Takes the multi-picture index out of a head whose picture goes without the
// pictures behind it (a copy elsewhere): it would point past the file's end.
// False when there is none.
bool RemoveMpfIndex(QByteArray& head);
