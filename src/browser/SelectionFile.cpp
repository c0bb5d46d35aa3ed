/*
 * Reads an INI-like text file into blocks of lines, answers section queries from them and writes
 * the whole file back after a change. Load decodes the bytes and cuts the text at its header
 * lines; FindBlock is the shared lookup by name, and WriteSection and DeleteSection edit m_blocks
 * and then call Save. Load has to come before a change, since Save replaces the file with whatever
 * m_blocks holds. The damaged flag that Load sets blocks both changes, so a file that could not be
 * decoded is not overwritten.
 */
#include "browser/SelectionFile.h"

#include "base/TextUtils.h"
#include "platform/NativePath.h"
#include "platform/SafeWrite.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// A section line: "[name]" with blanks allowed around it.
bool ReadHeader(const QString& line, QString& name)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'['))
        return false;
    const qsizetype close = trimmed.indexOf(u']');
    if (close < 0)
        return false;
    // Text after the first closing bracket is dropped: "[ a ] b" gives "a", and "[]" gives a
    // header with an empty name.
    name = trimmed.mid(1, close - 1).trimmed();
    return true;
}

std::optional<QString> DecodeText(const QByteArray& bytes)
{
    if (bytes.contains('\0'))
        return std::nullopt;
    // UTF-8 goes first because its strict byte patterns make a wrong match unlikely; GBK is tried
    // only after an error. Stateless makes a sequence cut off at the end count as an error too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return GbkToUnicode(bytes);
}

} // namespace

QString CSelectionFile::PathOf(const QString& folder)
{
    return folder.endsWith(u'/') ? folder + QStringLiteral("sel.ov")
                                 : folder + QStringLiteral("/sel.ov");
}

CSelectionFile::CSelectionFile(QString path) : m_path(std::move(path)) {}

bool CSelectionFile::Load()
{
    m_blocks.clear();
    m_damaged = false;
    QFile file(m_path);
    if (!platform::PathExists(m_path))
        return true;
    if (!platform::OpenFile(file, m_path, QIODevice::ReadOnly)) {
        m_damaged = true;
        return false;
    }
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const std::optional<QString> text = DecodeText(bytes);
    if (!text) {
        m_damaged = true;
        return false;
    }
    QStringList lines = text->split(u'\n');
    // "a\r\n" splits into "a\r" and an empty string. Without this the empty rest would be saved as
    // a line, and the file would grow by one at each rewrite.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // This headerless block takes the lines before the first section, so back() below has a block
    // to add to. FindBlock passes over it, even when asked for an empty name.
    m_blocks.push_back(Block{QString(), {}, false});
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        QString name;
        if (ReadHeader(line, name))
            m_blocks.push_back(Block{name, {}, true});
        else
            m_blocks.back().lines << line;
    }
    return true;
}

int CSelectionFile::FindBlock(const QString& name) const
{
    // With duplicate section names the first one is found, so reads and changes agree on it.
    for (std::size_t i = 0; i < m_blocks.size(); ++i)
        if (m_blocks[i].header && m_blocks[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

QStringList CSelectionFile::SectionNames() const
{
    QStringList names;
    for (const Block& block : m_blocks)
        if (block.header)
            names << block.name;
    return names;
}

bool CSelectionFile::HasSection(const QString& name) const
{
    return FindBlock(name) >= 0;
}

std::optional<QStringList> CSelectionFile::Section(const QString& name) const
{
    const int found = FindBlock(name);
    if (found < 0)
        return std::nullopt;
    QStringList lines;
    for (const QString& line : m_blocks[found].lines) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    return lines;
}

bool CSelectionFile::WriteSection(const QString& name, const QStringList& lines)
{
    if (m_damaged)
        return false;
    const int found = FindBlock(name);
    if (found >= 0) {
        // The match ignores case, so the header takes over the caller's spelling here.
        m_blocks[found].name = name;
        m_blocks[found].lines = lines;
    } else {
        m_blocks.push_back(Block{name, lines, true});
    }
    return Save();
}

bool CSelectionFile::DeleteSection(const QString& name)
{
    if (m_damaged)
        return false;
    const int found = FindBlock(name);
    if (found < 0)
        return false;
    m_blocks.erase(m_blocks.begin() + found);
    return Save();
}

bool CSelectionFile::Save() const
{
    QString text;
    for (const Block& block : m_blocks) {
        if (block.header)
            text += u'[' + block.name + QStringLiteral("]\r\n");
        for (const QString& line : block.lines)
            text += line + QStringLiteral("\r\n");
    }
    // The file is written as UTF-8 without a byte order mark, so one read as GBK changes its
    // encoding with the first save.
    const QByteArray bytes = text.toUtf8();
    return platform::WriteFileAtomic(m_path, {bytes});
}
