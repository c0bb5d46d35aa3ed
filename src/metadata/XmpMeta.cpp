/*
 * Reads XMP packets from memory through Exempi and hands out their contents as a sequence of
 * nodes. CXmpMeta::Parse makes sure the toolkit runs, mends the packet as text and lets Exempi
 * parse the result; Walk then steps through the tree and turns the toolkit's paths into keys. The
 * word search in XmpMayNameAny works on the raw bytes and needs no toolkit. The toolkit's state is
 * shared by the whole process and is changed only under g_toolkitMutex.
 */
#include "metadata/XmpMeta.h"

#include <QSet>
#include <QXmlStreamReader>

#include <exempi/xmp.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The option bit of a schema node (the toolkit's header names it in a macro
// without defining it).
constexpr uint32_t kXmpSchemaNode = 0x80000000UL;

// The toolkit starts with the first packet read (or an explicit start) and,
// once ended, stays ended until it is started explicitly again: a process
// that reads no packet never starts it.
enum class ToolkitState
{
    NotStarted,
    Ready,
    // Also the state after a failed xmp_init, so that later packets do not each retry the start.
    Ended
};

// Held across xmp_init and xmp_terminate, so a start and an end cannot overlap.
std::mutex g_toolkitMutex;
// Atomic because it is also read without the mutex, before each parse.
std::atomic<ToolkitState> g_toolkit{ToolkitState::NotStarted};

bool ToolkitReadyForPacket()
{
    switch (g_toolkit.load()) {
    case ToolkitState::Ready:
        return true;
    case ToolkitState::NotStarted:
        // Threads that arrive here together queue on the mutex in InitXmpToolkit; once one has
        // started the toolkit, the others find it Ready.
        return InitXmpToolkit();
    case ToolkitState::Ended:
        break;
    }
    return false;
}

// A toolkit string that frees itself.
class XmpText
{
public:
    XmpText() : m_string(xmp_string_new()) {}
    ~XmpText() { xmp_string_free(m_string); }
    XmpText(const XmpText&) = delete;
    XmpText& operator=(const XmpText&) = delete;

    XmpStringPtr Get() const { return m_string; }
    // Borrows the toolkit's buffer, so use it before the string is written again or freed.
    std::string_view View() const
    {
        const char* text = xmp_string_cstr(m_string);
        return text ? std::string_view(text, xmp_string_len(m_string)) : std::string_view();
    }
    QString Text() const
    {
        const std::string_view v = View();
        return QString::fromUtf8(v.data(), qsizetype(v.size()));
    }

private:
    XmpStringPtr m_string;
};

constexpr QStringView kRdfNamespace = u"http://www.w3.org/1999/02/22-rdf-syntax-ns#";

// A change to the packet's text: the characters [from, to) become text.
struct TextEdit
{
    // Both offsets refer to the text before any edit. Equal offsets insert; an empty text deletes.
    qsizetype from;
    qsizetype to;
    QString text;
};

} // namespace

// One pass of the reader collects edits, which are applied at the end, so the rest of the text
// stays as written. depth counts the open elements; properties are the elements one level below a
// description that itself lies directly in the RDF element.
QByteArray RepairXmpPacket(std::span<const std::byte> packet)
{
    const QByteArray bytes(reinterpret_cast<const char*>(packet.data()), qsizetype(packet.size()));
    // Offsets of the reader count characters of its input, so it reads a text.
    QString text = QString::fromUtf8(bytes);
    QXmlStreamReader reader(text);
    std::vector<TextEdit> edits;
    // Not cleared between descriptions, so a repeat in a later description is found too.
    QSet<QString> seen; // namespace + name of every top-level property met
    int rdfDepth = -1;
    int descriptionDepth = -1;
    int depth = 0;
    qsizetype tokenStart = 0;
    qsizetype skipFrom = -1;
    int skipDepth = -1;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        const qsizetype tokenEnd = reader.characterOffset();
        // The reader may have read past the start of a token before it knew
        // the one before had ended; a start tag begins at its own '<'.
        if (token == QXmlStreamReader::StartElement)
            tokenStart = text.lastIndexOf(u'<', tokenEnd - 1);
        if (token == QXmlStreamReader::StartElement && skipFrom < 0) {
            ++depth;
            const bool rdf = reader.namespaceUri() == kRdfNamespace;
            if (rdf && reader.name() == u"RDF" && rdfDepth < 0) {
                rdfDepth = depth;
            } else if (rdf && reader.name() == u"Description" && depth == rdfDepth + 1) {
                // depth is at least 1 here, so with rdfDepth at -1 the comparison with 0 cannot
                // match. A description nested deeper, as a property's value, is left alone.
                descriptionDepth = depth;
                const QXmlStreamAttributes attributes = reader.attributes();
                if (!attributes.hasAttribute(kRdfNamespace.toString(), QStringLiteral("about"))) {
                    const QStringView qualified = reader.qualifiedName();
                    QString about = QStringLiteral(" ");
                    if (!reader.prefix().isEmpty()) {
                        // The attribute borrows the element's own prefix, which is bound to the
                        // RDF namespace.
                        about += reader.prefix();
                        about += u':';
                    }
                    about += QStringLiteral("about=\"\"");
                    // Directly behind the element's name; searching from tokenStart keeps an
                    // earlier tag of the same name from being hit.
                    const qsizetype at = text.indexOf(qualified, tokenStart) + qualified.size();
                    edits.push_back({at, at, about});
                }
                // RDF lets simple properties be written as attributes. Once noted, they make a
                // later element of the same name the duplicate.
                for (const QXmlStreamAttribute& a : attributes)
                    if (a.namespaceUri() != kRdfNamespace && !a.namespaceUri().isEmpty())
                        seen.insert(a.namespaceUri().toString() + a.name());
            } else if (descriptionDepth >= 0 && depth == descriptionDepth + 1) {
                const QString key = reader.namespaceUri().toString() + reader.name();
                if (seen.contains(key)) {
                    // The end is not known yet, so the edit is recorded at the matching end tag.
                    // Until then start tags only raise depth.
                    skipFrom = tokenStart;
                    skipDepth = depth;
                } else {
                    seen.insert(key);
                }
            }
        } else if (token == QXmlStreamReader::StartElement) {
            ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            // depth is still that of the element being closed, so it is lowered only after these
            // comparisons.
            if (depth == skipDepth) {
                edits.push_back({skipFrom, tokenEnd, QString()});
                skipFrom = -1;
                skipDepth = -1;
            }
            if (depth == descriptionDepth)
                descriptionDepth = -1;
            if (depth == rdfDepth)
                rdfDepth = -1;
            --depth;
        }
        tokenStart = tokenEnd;
    }
    if (reader.hasError() || edits.empty())
        return bytes;
    // From the end, so that the offsets of earlier edits still hold.
    for (auto it = edits.rbegin(); it != edits.rend(); ++it)
        text.replace(it->from, it->to - it->from, it->text);
    return text.toUtf8();
}

// Collects letters and digits into a word and tests it at the next other byte that is not zero:
// "exif:FNumber" yields "exif", then "fnumber".
bool XmpMayNameAny(std::span<const std::byte> packet, std::span<const std::string_view> names)
{
    constexpr std::size_t kLongestWord = 63;
    // Lengths of the names, as bits: most words of a packet are passed over
    // by their length alone.
    std::uint64_t lengths = 0;
    // A name of 7 letters sets bit 7. Names that are empty or longer than 63 get no bit and cannot
    // match; a shift by 64 would be undefined.
    for (const std::string_view name : names)
        if (!name.empty() && name.size() <= kLongestWord)
            lengths |= std::uint64_t(1) << name.size();
    std::string word; // the word so far, lower-case (cut at kLongestWord + 1 letters)
    word.reserve(kLongestWord + 1);
    const auto wordIsName = [&] {
        const std::size_t n = word.size();
        const bool candidate = n != 0 && n <= kLongestWord && (lengths & (std::uint64_t(1) << n));
        const bool found = candidate && std::ranges::any_of(names, [&word](std::string_view name) {
                               return name == word;
                           });
        word.clear();
        return found;
    };
    for (const std::byte b : packet) {
        const auto c = static_cast<unsigned char>(b);
        // In UTF-16 a zero byte accompanies each ASCII letter; ending the word there would leave
        // single letters.
        if (c == 0)
            continue;
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter || (c >= '0' && c <= '9')) {
            // A longer word stops at 64 letters, which fails the length test, so its beginning is
            // not mistaken for a name.
            if (word.size() <= kLongestWord)
                word.push_back(letter ? char(c | 0x20) : char(c));
            continue;
        }
        if (wordIsName())
            return true;
    }
    // The last word may end with the packet, with no byte after it to trigger the test.
    return wordIsName();
}

// Unlike a packet read, an explicit call also tries again from Ended.
bool InitXmpToolkit()
{
    std::lock_guard lock(g_toolkitMutex);
    if (g_toolkit != ToolkitState::Ready)
        g_toolkit = xmp_init() ? ToolkitState::Ready : ToolkitState::Ended;
    return g_toolkit == ToolkitState::Ready;
}

bool IsXmpToolkitReady()
{
    return g_toolkit == ToolkitState::Ready;
}

void ShutdownXmpToolkit()
{
    std::lock_guard lock(g_toolkitMutex);
    // The exchange sets Ended and returns the old state, so xmp_terminate runs only after a
    // successful start, and a toolkit not yet started is kept from being started by a later
    // packet.
    if (g_toolkit.exchange(ToolkitState::Ended) == ToolkitState::Ready)
        xmp_terminate();
}

// Takes the path step by step: "xmpMM:History[1]/stEvt:action" keeps its first step and then gains
// ":action".
QString XmpKeyFromPath(std::string_view path)
{
    QString key;
    key.reserve(qsizetype(path.size()));
    bool first = true;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        std::string_view step = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (first) {
            key += QString::fromUtf8(step.data(), qsizetype(step.size()));
            first = false;
        } else if (!step.empty() && step.front() == '?') {
            key += QString::fromUtf8(step.data(), qsizetype(step.size()));
        } else {
            const std::size_t colon = step.find(':');
            if (colon != std::string_view::npos)
                step.remove_prefix(colon + 1);
            key += u':';
            key += QString::fromUtf8(step.data(), qsizetype(step.size()));
        }
    }
    return key;
}

std::unique_ptr<CXmpMeta> CXmpMeta::Parse(std::span<const std::byte> packet)
{
    // The empty test comes first, so an empty packet does not start the toolkit.
    if (packet.empty() || !ToolkitReadyForPacket())
        return nullptr;
    const QByteArray mended = RepairXmpPacket(packet);
    XmpPtr xmp = xmp_new_empty();
    if (!xmp)
        return nullptr;
    // No object owns xmp yet, so a failed parse has to free it here.
    if (!xmp_parse(xmp, mended.constData(), std::size_t(mended.size()))) {
        xmp_free(xmp);
        return nullptr;
    }
    // The constructor is private and so out of reach for std::make_unique.
    return std::unique_ptr<CXmpMeta>(new CXmpMeta(xmp));
}

CXmpMeta::~CXmpMeta()
{
    xmp_free(m_xmp);
}

// The same node object is refilled for each step, so visit must copy what it wants to keep.
void CXmpMeta::Walk(const std::function<void(const XmpNode&)>& visit) const
{
    // Null for schema and property asks for the whole tree.
    XmpIteratorPtr iterator = xmp_iterator_new(m_xmp, nullptr, nullptr, XMP_ITER_PROPERTIES);
    if (!iterator)
        return;
    XmpText schema;
    XmpText name;
    XmpText value;
    XmpText prefix;
    uint32_t options = 0;
    XmpNode node;
    while (xmp_iterator_next(iterator, schema.Get(), name.Get(), value.Get(), &options)) {
        if (options & kXmpSchemaNode) {
            node.kind = XmpNode::Schema;
            const std::string_view ns = schema.View();
            const std::string nsText(ns);
            // A namespace without a registered prefix serves as its own key.
            node.key =
                xmp_namespace_prefix(nsText.c_str(), prefix.Get()) ? prefix.Text() : schema.Text();
            node.value = schema.Text();
        } else {
            node.kind = XMP_IS_PROP_SIMPLE(options) ? XmpNode::Simple : XmpNode::Container;
            node.key = XmpKeyFromPath(name.View());
            node.value = value.Text();
        }
        visit(node);
    }
    xmp_iterator_free(iterator);
}
