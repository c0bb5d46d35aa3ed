#pragma once

#include "browser/PhotoList.h"
#include "support/TestSupport.h"

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

namespace testing_support {

// A fresh temporary folder of real pictures and the photo list over it, the
// first picture current: the fixture of the tests of the dialogs and jobs
// that work on a folder's pictures.
class PictureFolder
{
public:
    // Copies of a camera JPEG under these names (a name ending in ".CR2":
    // of a Canon RAW file; a name with a folder in it makes that folder),
    // then the list over them. With a folder name the pictures lie in a
    // folder of that name (which the code under test may show or build
    // names from); with no names the folder stays empty and unlisted until
    // Load.
    explicit PictureFolder(const QStringList& names = {}, const QString& folderName = {});

    // The folder, and a file in it.
    QString Path() const { return m_folder; }
    QString Path(const QString& name) const { return m_folder + u'/' + name; }
    bool Has(const QString& name) const;
    // The names of the folder's files, in name order.
    QStringList Files() const;
    // A copy of a fixture of tests/data under that name.
    void Copy(const QString& sample, const QString& name) const;
    // A picture of one flat colour, in the format its extension names.
    void Picture(const QString& name, QSize size, QColor fill = Qt::gray) const;
    // Reads the folder into the list (after files were written into it).
    bool Load();

    TempDir dir;
    CPhotoList list;

private:
    QString m_folder;
};

} // namespace testing_support
