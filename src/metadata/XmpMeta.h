#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

struct _Xmp;

// Starts the XMP toolkit for the whole process. FALSE when it cannot start:
// the program then runs without XMP (no packet parses). A call while it runs
// does nothing. The first packet parsed starts it when nothing has started or
// ended it before, so a process that reads no packet never loads it.
bool InitXmpToolkit();
bool IsXmpToolkitReady();
// Ends the toolkit (the application object's destructor, at exit). No packet
// parses afterwards, until InitXmpToolkit starts it again.
void ShutdownXmpToolkit();

// One node of a parsed XMP tree, as the walk hands it over.
struct XmpNode
{
    enum Kind
    {
        Schema,    // key: the namespace prefix with its colon ("dc:"); value: the namespace
        Simple,    // a property with a value of its own
        Container, // a structure or an array (no value; its fields or items follow)
    };
    Kind kind = Simple;
    QString key;   // the property key in its own case (see XmpKeyFromPath)
    QString value; // UTF-8 text of the packet
};

// The key of a property from the toolkit's path: the first step as it is
// ("exif:Flash", "dc:subject[1]"), a structure field as ":" and the field's
// name without its prefix ("exif:Flash/exif:Mode" -> "exif:Flash:Mode"), a
// qualifier as "?" and its qualified name ("dc:title[1]/?xml:lang" ->
// "dc:title[1]?xml:lang"); array indexes stay as written.
QString XmpKeyFromPath(std::string_view path);

// A packet the toolkit would reject, mended: a property given twice keeps its
// first value, and an rdf:Description without rdf:about gets an empty one (old
// cameras and programs wrote both). The packet unchanged when it needs no
// mending or is not well-formed XML.
QByteArray RepairXmpPacket(std::span<const std::byte> packet);

// FALSE only when no property of the packet can carry one of the given local
// names (lower-case ASCII letters and digits, compared without case): TRUE as
// soon as one of them stands in the packet as a whole word of ASCII letters and
// digits. Zero bytes are passed over, so a packet in UTF-16 or UTF-32 is read
// as well as one in UTF-8. A TRUE may be a false alarm; a FALSE is certain,
// since an XML name is always written out in full and ends at a character that
// is no letter or digit.
bool XmpMayNameAny(std::span<const std::byte> packet, std::span<const std::string_view> names);

// A parsed XMP packet (the toolkit's meta object).
class CXmpMeta
{
public:
    // Parses a packet from memory, mended first (RepairXmpPacket); null when
    // the toolkit is not running, the packet is empty or the toolkit rejects it.
    static std::unique_ptr<CXmpMeta> Parse(std::span<const std::byte> packet);
    ~CXmpMeta();

    CXmpMeta(const CXmpMeta&) = delete;
    CXmpMeta& operator=(const CXmpMeta&) = delete;

    // Every schema node, each followed by its properties, depth first.
    void Walk(const std::function<void(const XmpNode&)>& visit) const;

private:
    explicit CXmpMeta(_Xmp* xmp) : m_xmp(xmp) {}

    _Xmp* m_xmp;
};
