/*
 * Checks the program's dialogs around Qt's file and font choosers: their titles, the file selected
 * at the start, the texts in the list, and the path, font and colour they hand back. Each dialog
 * holds an inner Qt dialog, and accepting or escaping that one also ends the outer one with IDOK
 * or IDCANCEL. Qt fills its file list in the background, so whatever depends on the listing is
 * waited for, while results are read at once after closing.
 */
#include "base/MessageBoxCodes.h"
#include "base/ui/OvFileDialog.h"
#include "base/ui/OvFontDialog.h"
#include "base/ui/QtTranslations.h"
#include "support/EventWait.h"
#include "support/ModalHelper.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <sys/time.h>

using testing_support::TempDir;
using testing_support::WriteFile;

TEST(OvFileDialog, SelectsTheInitialFileOnceEvenWithoutItsExtension)
{
    TempDir dir;
    for (const char* name : {"a.jpg", "Beach.JPG", "c.png"})
        ASSERT_TRUE(WriteFile(dir.File(QString::fromLatin1(name)), "x"));
    ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("sub")));
    // A second match in a subfolder: it would get selected if the search for the initial name ran
    // again after a change of folder.
    ASSERT_TRUE(WriteFile(dir.File(QStringLiteral("sub/beach.jpg")), "x"));

    // Both spellings must find "Beach.JPG": the first differs only in case, the second also lacks
    // the extension.
    for (const char* given : {"beach.jpg", "beach"}) {
        SCOPED_TRACE(given);
        // The first argument chooses opening (true) or saving (false), as the window titles show.
        // The filter is a chain of label and pattern pairs split by '|' and closed by "||".
        CovFileDialog dialog(true, QStringLiteral("jpg"), dir.File(QString::fromLatin1(given)),
                             QStringLiteral("图片|*.jpg;*.png|所有文件|*.*||"), nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Orvanta 打开图片"));
        dialog.show();
        // Gives the bare name of the file selected now, or an empty string when there is none, as
        // first() must not be called on an empty list.
        const auto selected = [&dialog] {
            const QStringList files = dialog.GetFileDialog()->selectedFiles();
            return files.isEmpty() ? QString() : QFileInfo(files.first()).fileName();
        };
        ASSERT_EQ_WITHIN(5000, dialog.GetFirstSelection(), QStringLiteral("Beach.JPG"));
        ASSERT_EQ_WITHIN(5000, selected(), QStringLiteral("Beach.JPG"));
        // The working folder was never listed: its list would come first and
        // hold the initial folder's back (seconds in a large folder).
        auto* model = dialog.GetFileDialog()->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        // If the temporary folder lies below the working folder, the model has to hold the way
        // down to it, so the row count would not be 0 even without a listing.
        if (!dir.Path().startsWith(QDir::currentPath())) {
            EXPECT_EQ(model->rowCount(model->index(QDir::currentPath())), 0);
        }
        // The list takes the keys, so that Enter opens the file.
        EXPECT_TRUE(qobject_cast<QAbstractItemView*>(dialog.GetFileDialog()->focusWidget()));
        // Another folder selects nothing.
        dialog.GetFileDialog()->setDirectory(dir.File(QStringLiteral("sub")));
        // Time for the new folder to be listed and for a wrong selection to show up.
        QTest::qWait(200);
        // The first selection is a record of what was chosen at the start, so it outlasts the
        // change of folder.
        EXPECT_EQ(dialog.GetFirstSelection(), QStringLiteral("Beach.JPG"));
        EXPECT_NE(selected(), QStringLiteral("beach.jpg"));
        dialog.reject();
    }
}

// "a.jpg" and "A.jpg" are two files: the initial name's own spelling is
// selected, whichever the list shows first.
TEST(OvFileDialog, SelectsTheInitialFileOfItsExactSpelling)
{
    // Needs a file system that tells upper from lower case, otherwise both writes would go to one
    // file.
    TempDir dir;
    for (const char* name : {"a.jpg", "A.jpg"})
        ASSERT_TRUE(WriteFile(dir.File(QString::fromLatin1(name)), "x"));
    // Trying both names means that in one of the rounds the wrong spelling is listed first.
    for (const char* given : {"a.jpg", "A.jpg"}) {
        SCOPED_TRACE(given);
        CovFileDialog dialog(true, QStringLiteral("jpg"), dir.File(QString::fromLatin1(given)),
                             QStringLiteral("图片|*.jpg||"), nullptr);
        dialog.show();
        ASSERT_EQ_WITHIN(5000, dialog.GetFirstSelection(), QString::fromLatin1(given));
        const QStringList files = dialog.GetFileDialog()->selectedFiles();
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(QFileInfo(files.first()).fileName(), QString::fromLatin1(given));
        dialog.reject();
    }
}

// Qt's file list speaks the program's Chinese whatever the environment's
// locale: a folder's type, a file's size and the dates.
TEST(OvFileDialog, TheListsTypesSizesAndDatesAreChinese)
{
    // Comes before the dialog is built, so that the translations are there when the list asks for
    // its texts.
    ASSERT_TRUE(InstallQtTranslations());
    TempDir dir;
    ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(WriteFile(dir.File(QStringLiteral("a.jpg")), "x"));
    const QDateTime when(QDate(2021, 3, 4), QTime(15, 6));
    // utimes takes the access time first and the modification time second. It runs after the files
    // are made, since writing them would set the times anew.
    const timeval times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
    for (const char* name : {"sub", "a.jpg"})
        ASSERT_EQ(::utimes(QFile::encodeName(dir.File(QString::fromLatin1(name))), times), 0);

    CovFileDialog dialog(true, QStringLiteral("jpg"), QString(), QStringLiteral("所有文件|*.*||"),
                         nullptr, dir.Path());
    dialog.GetFileDialog()->setViewMode(QFileDialog::Detail);
    dialog.show();
    auto* list = dialog.GetFileDialog()->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    // Finds the row by its name in column 0, so the sort order does not matter. The result is
    // empty while the row or its data has not arrived, which the wait below relies on. Columns 1,
    // 2 and 3 are size, type and date.
    const auto cell = [list](const QString& name, int column) {
        const QAbstractItemModel* model = list->model();
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
            if (model->index(row, 0, list->rootIndex()).data().toString() == name)
                return model->index(row, column, list->rootIndex()).data().toString();
        }
        return QString();
    };
    const QString date =
        QLocale(QLocale::Chinese, QLocale::China).toString(when, QLocale::ShortFormat);
    // The type comes from a worker of the list, after the names.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cell(QStringLiteral("sub"), 2).isEmpty(); }, 5000));
    EXPECT_EQ(cell(QStringLiteral("sub"), 2).toStdString(), "文件夹");
    EXPECT_EQ(cell(QStringLiteral("sub"), 3).toStdString(), date.toStdString());
    EXPECT_EQ(cell(QStringLiteral("a.jpg"), 3).toStdString(), date.toStdString());
    // The file holds the single character "x", hence one byte.
    EXPECT_EQ(cell(QStringLiteral("a.jpg"), 1).toStdString(), "1 字节");
    dialog.reject();
}

TEST(OvFileDialog, AcceptingGivesThePathAndABannerClickDoesNotClose)
{
    TempDir dir;
    CovFileDialog dialog(false, QStringLiteral("jpg"), dir.File(QStringLiteral("new.jpg")),
                         QStringLiteral("JPEG|*.jpg||"), nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Orvanta 保存图片"));
    dialog.show();
    // The message box closes on a double click at its icon; this dialog has to stay open.
    QTest::mouseDClick(&dialog, Qt::LeftButton, {}, QPoint(12, dialog.height() - 20));
    QTest::qWait(50);
    EXPECT_TRUE(dialog.isVisible());
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so through
    // the base class it still runs the file dialog's own version.
    static_cast<QDialog*>(dialog.GetFileDialog())->accept();
    EXPECT_EQ(dialog.result(), IDOK);
    // When saving, a file that does not exist yet is a valid answer.
    EXPECT_EQ(dialog.GetPathName(), dir.File(QStringLiteral("new.jpg")));
}

TEST(OvFileDialog, CancelGivesNothingAfterAFileWasSelected)
{
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File(QStringLiteral("a.jpg")), "x"));
    // Without an initial file name the last argument sets the starting folder.
    CovFileDialog dialog(true, QStringLiteral("jpg"), QString(), QStringLiteral("JPEG|*.jpg||"),
                         nullptr, dir.Path());
    // QFileInfo compares the files meant and not the path strings, so a symbolic link in the
    // temporary path does no harm.
    EXPECT_EQ(QFileInfo(dialog.GetFileDialog()->directory().absolutePath()), QFileInfo(dir.Path()));
    WhenModal([](QWidget* modal) {
        auto* own = qobject_cast<CovFileDialog*>(modal);
        ASSERT_NE(own, nullptr);
        // Selects a file first, so that an empty path afterwards proves that cancelling discards
        // the choice.
        own->GetFileDialog()->selectFile(QStringLiteral("a.jpg"));
        QTest::keyClick(own->GetFileDialog(), Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.GetPathName(), QString());
}

TEST(OvFontDialog, ChoosesAFontAndAColour)
{
    QFont initial(QStringLiteral("Liberation Sans"), 12);
    CovFontDialog dialog(initial, Qt::black, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Orvanta 选择字体和颜色"));
    dialog.show();
    // Set up before the click, which opens the chooser and returns once that is closed; the colour
    // can therefore be read right after it.
    WhenModal(
        [](QWidget* modal) {
            auto* chooser = qobject_cast<QColorDialog*>(modal);
            ASSERT_NE(chooser, nullptr);
            chooser->setCurrentColor(QColor(200, 10, 10));
            chooser->accept();
        },
        "the colour chooser");
    dialog.GetColorButton()->click();
    EXPECT_EQ(dialog.GetColor(), QColor(200, 10, 10));
    QFont bigger = initial;
    bigger.setPointSize(20);
    dialog.GetFontDialog()->setCurrentFont(bigger);
    // The font is taken over on accepting the inner dialog, which also closes the outer one. 20
    // points differ from the initial 12, so an unchanged font would be noticed.
    static_cast<QDialog*>(dialog.GetFontDialog())->accept();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.GetFont().pointSize(), 20);
}
