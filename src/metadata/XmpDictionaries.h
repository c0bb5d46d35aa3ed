#pragma once

// The XMP dictionaries: row labels of the XMP dump, the properties that stand
// in for missing EXIF values in the shooting summary, and the value kinds
// that turn enumerated values into words: constant tables sorted by the
// compiler, read from any thread with nothing built first.
//
// InitXmpDictionaries starts the XMP toolkit for the whole process (the start-up
// runs it; without it the first packet read starts the toolkit).
//
// Keys are lower-case property keys as CXmpMeta forms them from the toolkit's
// paths: "prefix:name", a structure field adding ":field" ("exif:flash:mode"),
// an array item "[n]" ("dc:subject[1]") and a qualifier "?prefix:name"
// ("dc:title[1]?xml:lang").

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

void InitXmpDictionaries();

// The label of a key without its first prefix and colon ("fnumber",
// "flash:mode", "derivedfrom:instanceid").
std::optional<QString> XmpLabel(QStringView labelKey);
// The summary-group key of a full lower-case key ("exif:fnumber" -> 11).
std::optional<std::uint32_t> XmpSummaryKey(QStringView path);
// FALSE when the packet certainly holds none of the summary properties (no
// word of it is the local name of one, see XmpMayNameAny): its parse would
// record nothing in the summary group.
bool XmpMayHoldSummary(std::span<const std::byte> packet);
// The value kind of a full lower-case key ("exif:flash:mode" -> 7).
std::optional<unsigned> XmpValueKind(QStringView path);

// The name of a dump row for a property key in its own case: the label of the
// key without its first prefix (looked up in lower case) when there is a
// non-empty one; for an array item or a qualifier whose own key has no label,
// the label of the property it belongs to followed by the rest of the key
// ("dc:subject[2]" -> "主题[2]"); otherwise the key itself.
QString XmpRowName(const QString& key);
