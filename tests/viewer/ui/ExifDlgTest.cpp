/*
 * Drives the metadata dialog over one sample JPEG and compares what it shows with what the
 * metadata object itself returns. The fixture loads the picture and its metadata once per test,
 * and each test builds its own dialog on them, with or without the picture. The brief or full
 * choice lives in the profile and copied rows go to the clipboard, so both are cleared before a
 * test starts. Tests that send keys or grab pixels show the dialog and wait until it is exposed.
 */
#include "viewer/ui/ExifDlg.h"
#include "makernotes/MetadataDictionaries.h"
#include "metadata/ExifInfo.h"
#include "metadata/ui/ExifListCtrl.h"
#include "picture/Picture.h"
#include "platform/Beep.h"
#include "platform/Profile.h"
#include "support/TestSupport.h"
#include "viewer/ui/PictureBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using testing_support::DataPath;

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the global
// namespace, where QString is declared. Without it a failed comparison would not print readable
// text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

class ExifDlgTest : public ::testing::Test
{
protected:
    // The comma operator runs the dictionary setup before the picture is constructed, and so
    // before the metadata is read from it.
    ExifDlgTest()
        : picture((InitMetadataDictionaries(), DataPath("XMP.jpg"))),
          info(DataPath("XMP.jpg"), &picture.GetPropertyItems(), nullptr)
    {}

    // A choice left in the profile by an earlier test would decide which list the dialog starts
    // with.
    void SetUp() override
    {
        CProfile::Remove(QStringLiteral("ExifBrief"));
        QApplication::clipboard()->clear();
    }

    // Reads one column of the top-level rows from top to bottom, so the result can be compared
    // directly with the lists from the metadata object.
    static QStringList Column(const CExifListCtrl* list, int column)
    {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts << list->topLevelItem(i)->text(column);
        return texts;
    }

    // The labels carry their control id in decimal as object name; an id without a label gives
    // null.
    static QLabel* Static(const CExifDlg& dlg, int id)
    {
        return dlg.findChild<QLabel*>(QString::number(id));
    }

    // Must stay declared before info: members are built in this order, and info is given the
    // address of this picture's property items.
    CPicture picture;
    CExifInfo info;
};

TEST_F(ExifDlgTest, StartsBriefWhenTheProfileHasNoChoiceAndRemembersTheToggle)
{
    QStringList briefNames, briefValues, fullNames, fullValues;
    info.GetBriefList(briefNames, briefValues);
    info.GetFullDump(fullNames, fullValues);
    {
        CExifDlg dlg(nullptr, &info, nullptr);
        EXPECT_TRUE(dlg.BriefCheck()->isChecked());
        EXPECT_EQ(Column(dlg.List(), 0), briefNames);
        EXPECT_EQ(Column(dlg.List(), 1), briefValues);
        QTest::mouseClick(dlg.BriefCheck(), Qt::LeftButton);
        EXPECT_FALSE(dlg.BriefCheck()->isChecked());
        EXPECT_EQ(Column(dlg.List(), 0), fullNames);
        EXPECT_EQ(Column(dlg.List(), 1), fullValues);
        dlg.accept();
    }
    // The default of -1 tells a missing entry from a stored 0, so this proves that closing the
    // dialog wrote the choice.
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("ExifBrief"), -1), 0);
    {
        CExifDlg dlg(nullptr, &info, nullptr);
        EXPECT_FALSE(dlg.BriefCheck()->isChecked());
        EXPECT_EQ(Column(dlg.List(), 1), fullValues);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        // Ctrl+E toggles; a plain E does nothing.
        QTest::keyClick(dlg.List(), Qt::Key_E);
        EXPECT_FALSE(dlg.BriefCheck()->isChecked());
        QTest::keyClick(dlg.List(), Qt::Key_E, Qt::ControlModifier);
        EXPECT_TRUE(dlg.BriefCheck()->isChecked());
        EXPECT_EQ(Column(dlg.List(), 1), briefValues);
        // Leaving by reject stores the toggle as well: the entry goes from 0 to 1 below.
        dlg.reject();
    }
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("ExifBrief"), -1), 1);
}

TEST_F(ExifDlgTest, WithoutAPictureListsWhatIsReadAndStaysAnOrdinaryWindow)
{
    CExifDlg dlg(nullptr, &info, nullptr);
    EXPECT_EQ(dlg.windowTitle(), u"Orvanta 4.4d EXIF/XMP/IPTC/GPS/ICC浏览");
    EXPECT_EQ(dlg.GetTitle(), u"Orvanta EXIF/XMP/IPTC/GPS/ICC属性");
    EXPECT_EQ(dlg.PictureBox(), nullptr);
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(Static(dlg, kIdExifHeading)->text(), u"Orvanta 4.4d 支持解析：");
    EXPECT_FALSE(Static(dlg, kIdExifReadsText)->isHidden());
    EXPECT_FALSE(Static(dlg, kIdExifMakersText)->isHidden());
    const QString target = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (!target.isEmpty()) {
        dlg.show();
        QTest::mouseClick(dlg.BriefCheck(), Qt::LeftButton);
        dlg.grab().save(target + u"/exif-dialog-full.png");
    }
}

TEST_F(ExifDlgTest, WithAPictureShowsItsThumbnailAndHistogramOnTop)
{
    // Passing the picture as the third argument is what brings the thumbnail and the stay-on-top
    // flag, and hides the explanatory labels.
    CExifDlg dlg(nullptr, &info, &picture);
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
    ASSERT_NE(dlg.PictureBox(), nullptr);
    EXPECT_EQ(dlg.PictureBox()->objectName(), u"exifView");
    EXPECT_EQ(dlg.PictureBox()->geometry(), CExifDlg::ThumbRect());
    EXPECT_TRUE(dlg.PictureBox()->HasPicture());
    EXPECT_GT(picture.GetHistogram().dwMaxGrey, 0u);
    for (int id : {kIdExifHeading, kIdExifReadsText, kIdExifMakersText})
        EXPECT_TRUE(Static(dlg, id)->isHidden()) << id;

    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const QImage shot = dlg.grab().toImage();
    // The most frequent grey value (white: 255) has a bar of the plot's full height.
    const QRect hist = CExifDlg::HistogramRect();
    int fullBars = 0;
    // A column counts only if it has the bar colour both 5 pixels below the top and 5 above the
    // bottom of the plot; the result of && adds 1 or 0.
    for (int x = hist.left(); x <= hist.right(); ++x)
        fullBars += shot.pixel(x, hist.top() + 5) == 0xFFA9A9A9u &&
                    shot.pixel(x, hist.bottom() - 5) == 0xFFA9A9A9u;
    EXPECT_GE(fullBars, 1);
    const QString target = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (!target.isEmpty())
        shot.save(target + u"/exif-dialog.png");
}

TEST_F(ExifDlgTest, CopyPutsRowsOnTheClipboard)
{
    CExifDlg dlg(nullptr, &info, nullptr);
    QTest::mouseClick(dlg.BriefCheck(), Qt::LeftButton); // the full dump, with sections
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    CExifListCtrl* list = dlg.List();
    const ExifRows& rows = list->Rows();
    ASSERT_GT(rows.Count(), 10);

    // Nothing selected: every row, and a beep.
    list->clearSelection();
    // The counter is not reset here, so the test compares against its value before the key press.
    const int beeps = platform::BeepCount();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(platform::BeepCount(), beeps + 1);
    const QString all = QApplication::clipboard()->text();
    EXPECT_TRUE(all.startsWith(u"*** 图片文件信息 ***\r\n\r\n")) << all.left(40).toStdString();
    // One line end per row, blank rows included, shows that no row was left out.
    EXPECT_EQ(all.count(u"\r\n"), rows.Count());

    // A named row and a section title row, selected.
    const int named = int(rows.names.indexOf(u"编码过程"));
    const int section = int(rows.values.indexOf(u"*** XMP标记 ***"));
    ASSERT_GE(named, 0);
    ASSERT_GE(section, 0);
    // The section is selected first but comes out last, so the copied order is not the order of
    // selection. The title is also copied alone, without the tabs and colon that join a name to
    // its value.
    list->topLevelItem(section)->setSelected(true);
    list->topLevelItem(named)->setSelected(true);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              u"编码过程\t:\t" + rows.values[named] + u"\r\n*** XMP标记 ***\r\n");

    // The context menu offers the selection first when there is one.
    std::unique_ptr<QMenu> menu(list->CreateContextMenu(nullptr));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[1]->text(), u"拷贝选择信息至剪贴板    Ctrl+C");
    EXPECT_TRUE(menu->actions()[1]->isEnabled());
    list->clearSelection();
    menu.reset(list->CreateContextMenu(nullptr));
    EXPECT_EQ(menu->actions()[0]->text(), u"拷贝所有信息至剪贴板    Ctrl+C");
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
    // Emptied first, so that the comparison below can only succeed if the menu action itself fills
    // the clipboard again.
    QApplication::clipboard()->clear();
    menu->actions()[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), all);
}

TEST_F(ExifDlgTest, ArrowsScrollTheListWithoutMovingTheSelection)
{
    CExifDlg dlg(nullptr, &info, nullptr);
    QTest::mouseClick(dlg.BriefCheck(), Qt::LeftButton);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    CExifListCtrl* list = dlg.List();
    // Row 1 becomes current and selected; the checks at the end rely on it staying so through all
    // the scrolling.
    list->setCurrentItem(list->topLevelItem(1));
    QScrollBar* bar = list->verticalScrollBar();
    // The range must exceed the two steps down, or value 2 could not be told from the end of the
    // list.
    ASSERT_GT(bar->maximum(), 3);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    // The bar counts rows: two presses from 0 give 2, and Up from the maximum gives one less.
    EXPECT_EQ(bar->value(), 2);
    EXPECT_EQ(list->currentItem(), list->topLevelItem(1));
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(bar->value(), bar->maximum() - 1);
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(list->SelectedRows(), std::vector<int>{1});
}

} // namespace
