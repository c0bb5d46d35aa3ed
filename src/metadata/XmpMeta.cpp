#include "metadata/XmpMeta.h"

#include <exempi/xmp.h>

#include <atomic>
#include <mutex>

namespace {

// The option bit of a schema node (the toolkit's header names it in a macro
// without defining it).
constexpr uint32_t kXmpSchemaNode = 0x80000000UL;

std::mutex g_toolkitMutex;
std::atomic<bool> g_toolkitReady{false};

// A toolkit string that frees itself.
class XmpText
{
public:
    XmpText() : m_string(xmp_string_new()) {}
    ~XmpText() { xmp_string_free(m_string); }
    XmpText(const XmpText&) = delete;
    XmpText& operator=(const XmpText&) = delete;

    XmpStringPtr Get() const { return m_string; }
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

} // namespace

bool InitXmpToolkit()
{
    std::lock_guard lock(g_toolkitMutex);
    if (!g_toolkitReady)
        g_toolkitReady = xmp_init();
    return g_toolkitReady;
}

bool IsXmpToolkitReady()
{
    return g_toolkitReady;
}

void ShutdownXmpToolkit()
{
    std::lock_guard lock(g_toolkitMutex);
    if (g_toolkitReady.exchange(false))
        xmp_terminate();
}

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
    if (!g_toolkitReady || packet.empty())
        return nullptr;
    XmpPtr xmp = xmp_new_empty();
    if (!xmp)
        return nullptr;
    if (!xmp_parse(xmp, reinterpret_cast<const char*>(packet.data()), packet.size())) {
        xmp_free(xmp);
        return nullptr;
    }
    return std::unique_ptr<CXmpMeta>(new CXmpMeta(xmp));
}

CXmpMeta::~CXmpMeta()
{
    xmp_free(m_xmp);
}

void CXmpMeta::Walk(const std::function<void(const XmpNode&)>& visit) const
{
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
            node.key = xmp_namespace_prefix(nsText.c_str(), prefix.Get()) ? prefix.Text()
                                                                          : schema.Text();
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
