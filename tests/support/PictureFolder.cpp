/*
 * Fills a temporary folder with copied sample pictures, then points the photo list at that folder
 * and loads it; a test that adds files later with Copy or Picture calls Load again.
 */
#include "support/PictureFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace testing_support {

PictureFolder::PictureFolder(const QStringList& names, const QString& folderName)
    : m_folder(folderName.isEmpty() ? dir.Path() : dir.File(folderName))
{
    QDir().mkpath(m_folder);
    for (const QString& name : names) {
        const bool raw = name.endsWith(QStringLiteral(".CR2"));
        QDir().mkpath(QFileInfo(Path(name)).path());
        Copy(raw ? QStringLiteral("CanonRaw.cr2") : QStringLiteral("DSCN0010.jpg"), name);
    }
    if (!names.isEmpty()) {
        EXPECT_TRUE(Load());
    }
}

bool PictureFolder::Has(const QString& name) const
{
    return QFileInfo::exists(Path(name));
}

QStringList PictureFolder::Files() const
{
    return QDir(m_folder).entryList(QDir::Files, QDir::Name);
}

void PictureFolder::Copy(const QString& sample, const QString& name) const
{
    // TempDir::Copy gets a name relative to the temporary root, not to m_folder: for folder "Trip"
    // and name "a.jpg" that is "Trip/a.jpg".
    const QString inDir = QDir(dir.Path()).relativeFilePath(Path(name));
    EXPECT_FALSE(dir.Copy(DataPath(sample), inDir).isEmpty()) << name.toStdString();
}

void PictureFolder::Picture(const QString& name, QSize size, QColor fill) const
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(fill);
    EXPECT_TRUE(image.save(Path(name))) << name.toStdString();
}

bool PictureFolder::Load()
{
    list.SetPictureFilter();
    list.WatchFolder(m_folder);
    return list.Load();
}

} // namespace testing_support
