#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The saved selections of a picture folder: "<folder>/sel.ov", an INI file
// whose sections are the selections' names and whose lines are the selected
// pictures' base names, without keys. Read and written whole, with no limit
// on the number or length of its lines; a file written on Windows in the
// "ANSI" code page (GBK) reads as well as one in UTF-8.
class CSelectionFile
{
public:
    // The file of the folder's saved selections.
    static QString PathOf(const QString& folder);

    explicit CSelectionFile(QString path);

    // Reads the file; a missing file is an empty one. False when it exists
    // but cannot be read or its text is damaged (not UTF-8 or GBK, or holding
    // NUL characters); it is then neither read nor written.
    bool Load();
    bool IsDamaged() const { return m_damaged; }

    QStringList SectionNames() const;
    // Names compare without regard to case.
    bool HasSection(const QString& name) const;
    // The section's lines, trimmed, empty lines left out; no value when there
    // is no such section.
    std::optional<QStringList> Section(const QString& name) const;
    // Replaces the section (or adds it at the end) and writes the file.
    bool WriteSection(const QString& name, const QStringList& lines);
    // Removes the section and writes the file; true when it was there.
    bool DeleteSection(const QString& name);

private:
    struct Block
    {
        QString name;      // empty for the lines before the first section
        QStringList lines; // as read, so that rewriting keeps what we do not use
        bool header = true;
    };
    int FindBlock(const QString& name) const;
    bool Save() const;

    QString m_path;
    std::vector<Block> m_blocks;
    bool m_damaged = false;
};
