#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

// Builds the bytes of small TIFF structures for tests: a header and
// directories whose entries carry their values inline or in a data area
// behind each directory, in either byte order. Entries may point at other
// directories (Exif, GPS, SubIFDs) and directories may be chained.
class TiffBuilder
{
public:
    explicit TiffBuilder(bool littleEndian = true) : m_little(littleEndian) {}

    // A new, empty directory; returns its number.
    int NewDir()
    {
        m_dirs.push_back({});
        return int(m_dirs.size()) - 1;
    }
    // An entry with its value bytes (already in the builder's byte order).
    void Add(int dir, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
             const QByteArray& value)
    {
        m_dirs[dir].entries.push_back({tag, type, count, value, {}, false});
    }
    // An entry whose stated count and value field are given as they are (for
    // counts that do not match any bytes).
    void AddRaw(int dir, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                std::uint32_t field)
    {
        m_dirs[dir].entries.push_back({tag, type, count, Long(field), {}, true});
    }
    // An entry holding the offsets of other directories (LONG, or IFD 13).
    void AddLinks(int dir, std::uint16_t tag, const std::vector<int>& targets,
                  std::uint16_t type = 4)
    {
        m_dirs[dir].entries.push_back(
            {tag, type, std::uint32_t(targets.size()), QByteArray(), targets, false});
    }
    void Chain(int dir, int next) { m_dirs[dir].next = next; }

    QByteArray Short(std::uint16_t v) const { return Bytes(v, 2); }
    QByteArray Long(std::uint32_t v) const { return Bytes(v, 4); }
    QByteArray Rational(std::uint32_t n, std::uint32_t d) const { return Long(n) + Long(d); }
    static QByteArray Ascii(const char* text) { return QByteArray(text) + '\0'; }

    // The header, then the directories in their numbering; the first is IFD0.
    // Offsets count from the header's first byte.
    QByteArray Build() const
    {
        std::vector<std::uint32_t> at(m_dirs.size());
        std::uint32_t pos = 8;
        for (std::size_t d = 0; d < m_dirs.size(); ++d) {
            at[d] = pos;
            pos += 2 + 12 * std::uint32_t(m_dirs[d].entries.size()) + 4;
            for (const Entry& e : m_dirs[d].entries)
                if (!e.raw && e.links.empty() && e.value.size() > 4)
                    pos += std::uint32_t((e.value.size() + 1) & ~1);
                else if (e.links.size() > 1)
                    pos += 4 * std::uint32_t(e.links.size());
        }
        QByteArray out = m_little ? QByteArray("II*\0", 4) : QByteArray("MM\0*", 4);
        out += Long(m_dirs.empty() ? 0 : at[0]);
        for (std::size_t d = 0; d < m_dirs.size(); ++d) {
            const Dir& dir = m_dirs[d];
            QByteArray data;
            std::uint32_t dataAt = at[d] + 2 + 12 * std::uint32_t(dir.entries.size()) + 4;
            out += Short(std::uint16_t(dir.entries.size()));
            for (const Entry& e : dir.entries) {
                out += Short(e.tag) + Short(e.type) + Long(e.count);
                QByteArray value = e.value;
                if (!e.links.empty()) {
                    value.clear();
                    for (int target : e.links)
                        value += Long(at[target]);
                }
                if (e.raw || value.size() <= 4) {
                    out += value.leftJustified(4, '\0');
                } else {
                    out += Long(dataAt + std::uint32_t(data.size()));
                    data += value;
                    if (value.size() & 1)
                        data += '\0';
                }
            }
            out += Long(dir.next >= 0 ? at[dir.next] : 0);
            out += data;
        }
        return out;
    }

private:
    struct Entry
    {
        std::uint16_t tag;
        std::uint16_t type;
        std::uint32_t count;
        QByteArray value;
        std::vector<int> links;
        bool raw;
    };
    struct Dir
    {
        std::vector<Entry> entries;
        int next = -1;
    };

    QByteArray Bytes(std::uint32_t v, int n) const
    {
        QByteArray b(n, '\0');
        for (int i = 0; i < n; ++i)
            b[m_little ? i : n - 1 - i] = char((v >> (8 * i)) & 0xFF);
        return b;
    }

    bool m_little;
    std::vector<Dir> m_dirs;
};
