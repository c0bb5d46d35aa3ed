/*
 * Drives CCheckListCtrl with real temporary files and checks what a user would see and what gets
 * written back. Each test hands Start a folder with parallel lists of names and extensions, waits
 * until the list is no longer busy, and only then reads rows through the model. Pictures are known
 * by their 1-based place in those lists, which stays fixed while rows are dropped or sorted.
 * Clicks and keys are simulated, so a notice that a key brings up must have its catcher armed
 * beforehand. Checks live in the control until SaveChecks copies them to the caller's marks.
 */
#include "browser/ui/CheckListCtrl.h"

#include "base/ui/MessageDlg.h"
#include "support/EventWait.h"
#include "support/ModalHelper.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QTest>

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// A folder of empty picture files and the names the photo list would hold.
struct Pictures
{
    // Owns the files on disk, so the struct has to outlive the list that reads them.
    TempDir dir;
    // Parallel to exts: names[i] and exts[i] are one picture, which the control calls index i + 1.
    QStringList names;
    QStringList exts;

    // With onDisk false the name is listed but no file is written, which imitates a picture
    // deleted after the folder was read.
    void Add(const QString& name, bool onDisk = true)
    {
        if (onDisk) {
            EXPECT_TRUE(WriteFile(dir.File(name + QStringLiteral(".jpg")), "x"));
        }
        names << name;
        exts << QStringLiteral("jpg");
    }
};

// The texts of a column, top to bottom.
QStringList Column(const CCheckListCtrl& list, int column)
{
    QStringList texts;
    for (int row = 0; row < list.GetRowCount(); ++row)
        texts << list.Model()->index(row, column).data().toString();
    return texts;
}

// Start returns while the fill is still under way, so rows, checks and the current index are read
// only after this wait.
void WaitFilled(const CCheckListCtrl& list)
{
    ASSERT_TRUE_WITHIN(10000, !list.IsBusy());
}

// A notice the code under test is about to show: its text, then closed.
QString* CatchNotice()
{
    // On the heap because the callback writes to it after this function has returned; the caller
    // deletes it. It stays empty if no matching label turns up.
    auto* text = new QString;
    WhenModal(
        [text](QWidget* modal) {
            if (auto* box = qobject_cast<CMessageDlg*>(modal)) {
                // A message box may hold several labels; the full-width exclamation mark picks out
                // the one with the notice.
                for (QLabel* label : box->findChildren<QLabel*>())
                    if (label->text().contains(u'！'))
                        *text = label->text();
            }
            // Closes the modal whatever its type, since the key click that opened it does not
            // return while it is up.
            testing_support::CloseModal(modal);
        },
        "a notice");
    return text;
}

} // namespace

TEST(CheckListCtrl, ALargeFolderCountsUpInStepsOf13)
{
    Pictures p;
    // Zero-padded to four digits, so index 500 is IMG_0500, the name expected at the end of the
    // closing status text.
    for (int i = 1; i <= 1000; ++i)
        p.Add(QStringLiteral("IMG_%1").arg(i, 4, 10, QChar(u'0')));
    CCheckListCtrl list;
    QLabel status;
    list.SetStatusLabel(&status);
    QStringList shown;
    QObject::connect(&list, &CCheckListCtrl::StatusShown,
                     [&](const QString& text) { shown << text; });
    bool filled = false;
    int current = 500;
    list.Start(p.dir.Path(), false, p.names, p.exts, nullptr, &current, [&] { filled = true; });
    // Start hands the work to its worker and returns at once.
    EXPECT_TRUE(list.IsBusy());
    EXPECT_EQ(list.GetRowCount(), 0);
    WaitFilled(list);
    EXPECT_TRUE(filled);
    ASSERT_EQ(list.GetRowCount(), 1000);

    QStringList expected;
    // Gives 1, 14, 27 and so on up to 989, which is 77 texts; the next step, 1002, would pass the
    // total.
    for (int n = 1; n <= 1000; n += 13)
        expected << QStringLiteral("总共 %1 张").arg(n);
    // At least one more text must follow the 77 counts: the closing summary. Others may come
    // between, so only the start and the end are compared.
    ASSERT_GE(shown.size(), expected.size() + 1);
    EXPECT_EQ(shown.mid(0, expected.size()), expected);
    EXPECT_EQ(shown.last(), QStringLiteral("总共1000张，无选中图片     IMG_0500"));
    EXPECT_EQ(status.text(), shown.last());
    EXPECT_EQ(list.GetCurrentIndex(), 500);
}

TEST(CheckListCtrl, DeletedPicturesHaveNoRowAndOthersKeepTheirIndex)
{
    Pictures p;
    p.Add(QStringLiteral("a"));
    p.Add(QStringLiteral("b"), false);
    p.Add(QStringLiteral("c"));
    CCheckListCtrl list;
    int current = 3;
    list.Start(p.dir.Path(), false, p.names, p.exts, nullptr, &current, {});
    WaitFilled(list);
    EXPECT_EQ(Column(list, 0), (QStringList{"a", "c"}));
    // The second row still carries 3, c's place in the names handed over, although b has no row.
    EXPECT_EQ(list.Model()->index(1, 0).data(Qt::UserRole).toInt(), 3);
    EXPECT_EQ(list.GetCurrentIndex(), 3);
}

TEST(CheckListCtrl, ASecondClickOnAColumnSortsDescending)
{
    Pictures p;
    for (const char* name : {"p2", "p10", "p1"})
        p.Add(QString::fromLatin1(name));
    CCheckListCtrl list;
    list.resize(500, 300);
    list.show();
    int current = 1;
    list.Start(p.dir.Path(), false, p.names, p.exts, nullptr, &current, {});
    WaitFilled(list);
    QHeaderView* header = list.header();
    const QPoint first(header->sectionViewportPosition(0) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, first);
    // Digits compare by value: p2 comes before p10, where plain text order would put p10 first.
    EXPECT_EQ(Column(list, 0), (QStringList{"p1", "p2", "p10"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(Column(list, 0), (QStringList{"p10", "p2", "p1"}));
    // The selection stays on its picture.
    EXPECT_EQ(list.GetCurrentIndex(), 1);
}

TEST(CheckListCtrl, MostlyUndatedNamesGetTheirOwnHeadings)
{
    Pictures p;
    p.Add(QStringLiteral("（西湖：断桥+0001）"));
    p.Add(QStringLiteral("（西湖：雷峰塔+0002）"));
    p.Add(QStringLiteral("2008-05-01+0003"));
    CCheckListCtrl list;
    int current = 1;
    list.Start(p.dir.Path(), true, p.names, p.exts, nullptr, &current, {});
    WaitFilled(list);
    EXPECT_EQ(list.Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("类别"));
    EXPECT_EQ(list.Model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("描述"));
    // The first two descriptions are the text between the full-width colon and the plus sign; the
    // dated name has no colon and shows all that precedes its plus.
    EXPECT_EQ(Column(list, 1), (QStringList{"断桥", "雷峰塔", "2008-05-01"}));
}

TEST(CheckListCtrl, KeysCheckRowsAndChecksSurviveAViewSwitch)
{
    Pictures p;
    for (int i = 1; i <= 6; ++i)
        p.Add(QStringLiteral("2008-05-01+%1").arg(i, 4, 10, QChar(u'0')));
    // marks[i] belongs to index i + 1, so the second picture starts out checked.
    std::vector<unsigned> marks = {0, 1, 0, 0, 0, 0};
    CCheckListCtrl list;
    list.resize(500, 300);
    list.show();
    int current = 1;
    list.Start(p.dir.Path(), false, p.names, p.exts, &marks, &current, {});
    WaitFilled(list);
    EXPECT_EQ(list.GetCheckedCount(), 1);

    // Ctrl+Shift+comma with no range started: its notice, nothing checked.
    QString* notice = CatchNotice();
    // Shift turns the comma key into the less-than sign, so Ctrl+Shift+comma is sent as Key_Less.
    QTest::keyClick(&list, Qt::Key_Less, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(*notice, QStringLiteral("请首先设定批量选择首张照片(快捷键Ctrl+,)！"));
    delete notice;
    EXPECT_EQ(list.GetCheckedCount(), 1);

    // A range from the third row to the fifth, then Space on the sixth.
    list.SelectRow(3);
    QTest::keyClick(&list, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(list.IsRangeOpen());
    list.SelectRow(5);
    QTest::keyClick(&list, Qt::Key_Less, Qt::ControlModifier | Qt::ShiftModifier);
    list.SelectRow(6);
    QTest::keyClick(&list, Qt::Key_Space);
    // Index 2 from the marks, 3 to 5 from the range with both ends included, and 6 from Space.
    EXPECT_EQ(list.GetCheckedCount(), 5);
    // Alt+Home goes to the first checked row.
    QTest::keyClick(&list, Qt::Key_Home, Qt::AltModifier);
    EXPECT_EQ(list.GetCurrentIndex(), 2);

    list.SetFormatted(true);
    EXPECT_EQ(list.GetCheckedCount(), 5);
    EXPECT_EQ(Column(list, 2)[0], QStringLiteral("0001"));
    // The marks change only when the checks are saved.
    EXPECT_EQ(marks, (std::vector<unsigned>{0, 1, 0, 0, 0, 0}));
    list.SaveChecks();
    EXPECT_EQ(marks, (std::vector<unsigned>{0, 1, 1, 1, 1, 1}));

    QTest::keyClick(&list, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(list.GetCheckedCount(), 0);
}

// A long name does not push the other columns out of sight, and two files
// whose names read alike show their extensions, in both views.
TEST(CheckListCtrl, EveryColumnStaysInViewAndLookAlikeNamesShowTheirExtensions)
{
    TempDir dir;
    // 163 characters, far wider than the 420-pixel list could show in full.
    const QString longName = QStringLiteral("旅行") + QString(160, u'x') + QStringLiteral("终");
    const QStringList names = {QStringLiteral("CanonRaw"), QStringLiteral("CanonRaw"), longName,
                               QStringLiteral("short")};
    const QStringList exts = {QStringLiteral("cr2"), QStringLiteral("crw"), QStringLiteral("jpg"),
                              QStringLiteral("jpg")};
    for (int i = 0; i < names.size(); ++i)
        ASSERT_TRUE(WriteFile(dir.File(names[i] + u'.' + exts[i]), "x"));
    for (const bool formatted : {true, false}) {
        SCOPED_TRACE(formatted ? "formatted view" : "file view");
        CCheckListCtrl list;
        list.resize(420, 300);
        list.show();
        int current = 1;
        list.Start(dir.Path(), formatted, names, exts, nullptr, &current, {});
        WaitFilled(list);
        // Only the two CanonRaw files share a name, so only they gain an extension.
        EXPECT_EQ(Column(list, 0),
                  (QStringList{QStringLiteral("CanonRaw.cr2"), QStringLiteral("CanonRaw.crw"),
                               longName, QStringLiteral("short")}));
        int total = 0;
        for (int column = 0; column < list.Model()->columnCount(); ++column) {
            EXPECT_GT(list.columnWidth(column), 0) << column;
            total += list.columnWidth(column);
        }
        // A sum within the viewport means no column has to be scrolled to.
        EXPECT_LE(total, list.viewport()->width());
        // Made narrower, the name column gives way again.
        list.resize(360, 300);
        // Lets pending layout work finish, so the widths measured next belong to the new size.
        QApplication::processEvents();
        int narrower = 0;
        for (int column = 0; column < list.Model()->columnCount(); ++column)
            narrower += list.columnWidth(column);
        EXPECT_LE(narrower, list.viewport()->width());
    }
}
