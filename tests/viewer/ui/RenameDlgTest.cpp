/*
 * Drives the rename dialog through its real controls on copies of sample pictures and checks what
 * is left on disk, in the profile and in the dialog. Each test first stores the settings the
 * dialog starts from, then fills a folder and loads its photo list, then opens the dialog without
 * blocking so that its controls can be read and clicked. Message boxes and child dialogs are
 * modal, so the handler that answers one is installed before the step that opens it. Formatted
 * names have the form day+number（summary：detail） with a four-digit number, and list positions
 * count from 1. The dialog holds a pointer to the folder's list, so the folder is declared first
 * and outlives it.
 */
#include "viewer/ui/RenameDlg.h"
#include "base/MessageBoxCodes.h"
#include "base/ui/DlgItem.h"
#include "base/ui/MessageDlg.h"
#include "batch/ui/FileConflictDlg.h"
#include "browser/PhotoList.h"
#include "browser/ui/CheckListCtrl.h"
#include "platform/Profile.h"
#include "support/ModalHelper.h"
#include "support/PictureFolder.h"
#include "support/TestSupport.h"
#include "viewer/ui/JumpDlg.h"
#include "viewer/ui/PictureBox.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;

// GoogleTest finds PrintTo by argument-dependent lookup, so it is declared here at global scope,
// where QString lives. Inside the unnamed namespace below it would not be found, and failed
// comparisons would not print through it.
void PrintTo(const QString& text, std::ostream* out);

namespace {

// Decodes a UTF-8 literal, for the names and dialog texts that hold Chinese characters or
// full-width brackets.
QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The shooting time passed to the dialog by the tests that need one; formatted names take only its
// day, 2008-10-22.
const COleDateTime kShot(2008, 10, 22, 16, 28, 39);

// A folder of pictures under the given names in a photo list.
struct Folder : testing_support::PictureFolder
{
    // Each pair is the sample to copy and the name it gets in the folder, so one sample can stand
    // under several names.
    explicit Folder(const std::vector<std::pair<QString, QString>>& files)
    {
        for (const auto& [sample, name] : files)
            Copy(sample, name);
        // Loads after all the copies, so that the list holds each of them. A constructor cannot
        // use ASSERT_TRUE, which returns from the function, hence EXPECT_TRUE.
        EXPECT_TRUE(Load());
    }
};

// Three pictures of formatted names and one that is to be named after them.
std::vector<std::pair<QString, QString>> ThreeNamedAndOneNot()
{
    // In the list these stand at 1 to 4 in the order written, with "zz 1" sorted last. The numbers
    // 0100, 0200 and 0300 leave gaps, so a number fitted between two neighbours shows which pair
    // was used: 150 for the first two, 250 for the next.
    return {{QStringLiteral("Canon.jpg"), U("2009-03-01+0100（海：a）.jpg")},
            {QStringLiteral("Nikon.jpg"), U("2009-03-01+0200（海：b）.jpg")},
            {QStringLiteral("DSCN0010.jpg"), U("2009-03-01+0300（山：c）.jpg")},
            {QStringLiteral("BlueSquare.jpg"), QStringLiteral("zz 1.jpg")}};
}

// Sets every remembered value the tests depend on, so that none of them sees what an earlier one
// left behind. It has to run before the dialog is built. With 1 and a shooting time the dialog
// opens on that time; with 0 and none it works from the day stored here, 2009-03-01.
void StoreProfile(int dateChoice)
{
    CProfile::WriteInt(QStringLiteral("RenameDateChoice"), dateChoice);
    CProfile::WriteInt(QStringLiteral("RenameYear"), 2009);
    CProfile::WriteInt(QStringLiteral("RenameMonth"), 3);
    CProfile::WriteInt(QStringLiteral("RenameDay"), 1);
    // The number proposed for the stored day is this plus 50, so the tests that stay on that day
    // start at 50.
    CProfile::WriteInt(QStringLiteral("RenameSn"), 0);
    CProfile::WriteInt(QStringLiteral("RenameTimeType"), 3);
    // A successful rename stores its summary under this key, as the first test checks; left in
    // place, it would turn up in the names of the next test.
    CProfile::WriteString(QStringLiteral("RenameLastSummary"), QString());
    CProfile::WriteString(QStringLiteral("RenameLastDetail"), QString());
    // This choice is set through a static call and not through a profile key, so writing the
    // profile alone would not reset it between tests.
    CRenameForm::SetRememberedUseDate(true);
}

// Opens the dialog on the picture with this title, given without its extension; the picture has to
// be a jpg that is already in the list. An empty shot stands for a picture without a shooting
// time, and formatted set to false opens the dialog for a free name.
std::unique_ptr<CRenameDlg> OpenOn(Folder& folder, const QString& title,
                                   std::optional<COleDateTime> shot, bool formatted = true)
{
    EXPECT_TRUE(folder.list.FindEntry(title, QStringLiteral("jpg")));
    auto dialog = std::make_unique<CRenameDlg>(nullptr, &folder.list, formatted, folder.dir.Path(),
                                               title, QStringLiteral("jpg"), shot);
    // Shown with show() and not exec(), so control comes back to the test while the dialog is
    // open. Waiting for exposure lets the window appear before keys and clicks are sent to it.
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    return dialog;
}

// Gives null when the control is missing or is not a T, and callers use the result at once, so T
// must be the control's own class or a base of it.
template <typename T> T* Item(const CRenameDlg& dialog, int id)
{
    return qobject_cast<T*>(dialog.GetDlgItem(id));
}

// What a message box said, filled in by AnswerBox. The handler keeps a reference to it, so it must
// live until the box has been answered. Nothing clears shown again, so each expected box gets a
// new Box.
struct Box
{
    QString caption;
    QString text;
    bool shown = false;
};

// Answers the next message box and keeps what it said.
void AnswerBox(Box& box)
{
    // Only installs the handler; the box itself comes from a later step of the test. Callers then
    // wait on shown before they compare the texts.
    WhenModal(
        [&box](QWidget* modal) {
            box.shown = true;
            box.caption = GetDlgItemText(FindDlgItem(modal, kIdMessageCaption));
            box.text = GetDlgItemText(FindDlgItem(modal, kIdMessageText));
            // Closing comes last, after the caption and text have been read from the box's
            // controls.
            qobject_cast<QDialog*>(modal)->reject();
        },
        "the message box");
}

void ClickOk(CRenameDlg& dialog)
{
    Item<QPushButton>(dialog, IDOK)->click();
}

} // namespace

TEST(RenameDlg, OpensOnACameraNameByItsShootingDayAndRenamesIt)
{
    StoreProfile(1);
    // The second file is a copy of the same picture under a .wav name. It stands for a companion
    // file, which has to take the new title together with the picture.
    Folder folder({{QStringLiteral("DSCN0010.jpg"), QStringLiteral("DSCN0010.jpg")},
                   {QStringLiteral("DSCN0010.jpg"), QStringLiteral("DSCN0010.wav")}});
    auto dialog = OpenOn(folder, QStringLiteral("DSCN0010"), kShot);
    EXPECT_EQ(Item<QDateEdit>(*dialog, kIdRenameDate)->date(), QDate(2008, 10, 22));
    // The date comes from the shooting time here, so it cannot be edited by hand.
    EXPECT_FALSE(Item<QDateEdit>(*dialog, kIdRenameDate)->isEnabled());
    EXPECT_TRUE(Item<QRadioButton>(*dialog, kIdRenameDay)->isChecked());
    EXPECT_TRUE(Item<QRadioButton>(*dialog, kIdRenameShooting)->isChecked());
    EXPECT_EQ(Item<QSpinBox>(*dialog, kIdRenameNumber)->value(), 100);
    // The camera's own name is not offered as the detail, whereas a name such as "zz 1" is, as the
    // preview test sees after its reset.
    EXPECT_EQ(Item<QPlainTextEdit>(*dialog, kIdRenameDetail)->toPlainText(), QString());
    EXPECT_EQ(dialog->windowTitle(), U("Orvanta 重命名"));

    QString renamed;
    dialog->SetRenamedHandler([&renamed](const QString& title) { renamed = title; });
    Item<QLineEdit>(*dialog, kIdRenameSummary)->setText(U("海边"));
    ClickOk(*dialog);
    EXPECT_EQ(dialog->result(), IDOK);
    // The handler gets the new title without its extension. The detail was left empty, but the
    // full-width colon after the summary stays in the name.
    EXPECT_EQ(renamed, U("2008-10-22+0100（海边：）"));
    EXPECT_EQ(folder.dir.Entries(), QStringList({U("2008-10-22+0100（海边：）.jpg"),
                                                 U("2008-10-22+0100（海边：）.wav")}));
    // The number just used replaces the stored 0, and the summary is kept as well.
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("RenameSn"), 0), 100);
    EXPECT_EQ(CProfile::GetString(QStringLiteral("RenameLastSummary")), U("海边"));
}

TEST(RenameDlg, RefusalsKeepTheDialogAndTheFile)
{
    StoreProfile(0);
    Folder folder({{QStringLiteral("DSCN0010.jpg"), QStringLiteral("DSCN0010.jpg")},
                   {QStringLiteral("Canon.jpg"), U("2009-03-01+0050（a：b）.jpg")}});
    auto dialog = OpenOn(folder, QStringLiteral("DSCN0010"), std::nullopt);
    // The stored day already has 0050: the dialog proposed RenameSn + 50 = 50.
    EXPECT_EQ(Item<QSpinBox>(*dialog, kIdRenameNumber)->value(), 50);
    // The clash is about the day and number, not the whole name: the existing file has the caption
    // a：b and the new name would have none, yet both stand at 2009-03-01+0050.
    Box clash;
    AnswerBox(clash);
    ClickOk(*dialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clash.shown; }));
    EXPECT_EQ(clash.caption, U("重命名错误"));
    EXPECT_EQ(clash.text,
              U("您命名的图片与以下图片具有相同的时间点！\n\t2009-03-01+0050（a：b）.jpg"
                "\n请重新选择图片时间或者序号！"));
    EXPECT_TRUE(dialog->isVisible());

    // Moves off the taken number 50, so that the next refusal can only come from the "?" in the
    // summary.
    Item<QSpinBox>(*dialog, kIdRenameNumber)->setValue(60);
    QTest::keyClicks(Item<QLineEdit>(*dialog, kIdRenameSummary), QStringLiteral("a?b"));
    Box forbidden;
    AnswerBox(forbidden);
    ClickOk(*dialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return forbidden.shown; }));
    EXPECT_EQ(forbidden.text, U("文件名中不能包含以下字符串：\n\t\\ / : * ? \" < > |"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(QFileInfo::exists(folder.dir.File(QStringLiteral("DSCN0010.jpg"))));
}

// Choosing the shooting time for a picture that has none shows a notice, after which the dialog
// falls back to the manual date: the stored day is back and can be edited.
TEST(RenameDlg, ShootingTimeChosenWithoutOneShowsTheNotice)
{
    StoreProfile(0);
    Folder folder({{QStringLiteral("BlueSquare.jpg"), QStringLiteral("BlueSquare.jpg")}});
    auto dialog = OpenOn(folder, QStringLiteral("BlueSquare"), std::nullopt);
    Box notice;
    AnswerBox(notice);
    Item<QRadioButton>(*dialog, kIdRenameShooting)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice.shown; }));
    EXPECT_EQ(notice.caption, U("请注意！"));
    EXPECT_EQ(notice.text, U("本图片不存在Exif信息，只能手工指定图片时间！"));
    EXPECT_TRUE(Item<QRadioButton>(*dialog, kIdRenameManual)->isChecked());
    EXPECT_EQ(Item<QDateEdit>(*dialog, kIdRenameDate)->date(), QDate(2009, 3, 1));
    EXPECT_TRUE(Item<QDateEdit>(*dialog, kIdRenameDate)->isEnabled());
}

TEST(RenameDlg, ScopeSelectedWithEverythingSelectedRenamesTheFolder)
{
    StoreProfile(1);
    Folder folder({{QStringLiteral("DSCN0010.jpg"), QStringLiteral("DSCN0010.jpg")},
                   {QStringLiteral("Canon.jpg"), QStringLiteral("IMG_0001.jpg")},
                   {QStringLiteral("Nikon.jpg"), QStringLiteral("DSC_0007.jpg")}});
    // Marked before the dialog opens, because it picks its starting scope from the marks at that
    // moment.
    folder.list.SetAllMarks(1);
    auto dialog = OpenOn(folder, QStringLiteral("DSCN0010"), kShot);
    // The current picture is one of several marked: the dialog opens on them.
    EXPECT_TRUE(Item<QRadioButton>(*dialog, kIdScopeSelected)->isChecked());
    EXPECT_FALSE(Item<QCheckBox>(*dialog, kIdRenameFormatted)->isEnabled());
    // The same button has another label when several pictures are renamed: the Exif time then
    // comes first by preference.
    EXPECT_EQ(Item<QRadioButton>(*dialog, kIdRenameShooting)->text(), U("Exif时间优先"));
    // The stored summary is empty, and with the detail switched off too there is nothing to put in
    // brackets, so the new names end after the number.
    Item<QCheckBox>(*dialog, kIdRenameUseDetail)->click();
    int refreshed = 0;
    dialog->SetRefreshHandler([&refreshed] { ++refreshed; });
    ClickOk(*dialog);
    EXPECT_EQ(dialog->result(), IDOK);
    // One refresh for the whole batch, not one for each of the three files. The pictures were
    // taken on three different days, so each of them can have number 0050 without a clash.
    EXPECT_EQ(refreshed, 1);
    // Renamed as the whole folder (the caption rewrite would have refused
    // the camera names): by shooting day, without a caption.
    EXPECT_EQ(folder.dir.Entries(), QStringList({QStringLiteral("2001-08-01+0050.jpg"),
                                                 QStringLiteral("2003-12-04+0050.jpg"),
                                                 QStringLiteral("2008-10-22+0050.jpg")}));
    // The marks have to survive the renaming, although every marked file now has another name.
    EXPECT_EQ(folder.list.GetSelectedCount(), 3);
}

TEST(RenameDlg, WrongTextReplacement)
{
    StoreProfile(1);
    Folder folder({{QStringLiteral("Canon.jpg"), U("2009-03-01+0010（海边：日落日落）.jpg")},
                   {QStringLiteral("Nikon.jpg"), U("2009-03-01+0020（山：日出）.jpg")}});
    auto dialog = OpenOn(folder, U("2009-03-01+0010（海边：日落日落）"), std::nullopt);
    // In this mode OK replaces text inside existing names. The day and number stay as they are,
    // which is why the number field is disabled.
    Item<QCheckBox>(*dialog, kIdRenameWrongMode)->click();
    EXPECT_TRUE(Item<QLineEdit>(*dialog, kIdRenameWrong)->isEnabled());
    EXPECT_FALSE(Item<QSpinBox>(*dialog, kIdRenameNumber)->isEnabled());
    // OK with nothing to search for is refused with a message, and the dialog stays open for the
    // second attempt below.
    Box empty;
    AnswerBox(empty);
    ClickOk(*dialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return empty.shown; }));
    EXPECT_EQ(empty.text, U("请填写需要替换的错误信息文字！"));

    // Widens the replacement to both pictures, so that the one without the text is shown to be
    // left alone and not counted.
    Item<QRadioButton>(*dialog, kIdScopeAll)->click();
    Item<QLineEdit>(*dialog, kIdRenameWrong)->setText(U("日落"));
    Item<QLineEdit>(*dialog, kIdRenameReplacement)->setText(U("晚霞"));
    Box result;
    AnswerBox(result);
    ClickOk(*dialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.shown; }));
    EXPECT_EQ(result.caption, QStringLiteral("ok"));
    // Counts pictures, not occurrences: 日落 stands twice in the first name and both are replaced,
    // which makes one picture. The second name has 日出 and does not match.
    EXPECT_EQ(result.text, U("1张图片信息被成功替换！"));
    EXPECT_EQ(folder.dir.Entries(), QStringList({U("2009-03-01+0010（海边：晚霞晚霞）.jpg"),
                                                 U("2009-03-01+0020（山：日出）.jpg")}));
}

TEST(RenameDlg, ReferencePreviewsShowAndMoveTheNeighbours)
{
    StoreProfile(0);
    Folder folder(ThreeNamedAndOneNot());
    auto dialog = OpenOn(folder, QStringLiteral("zz 1"), std::nullopt);
    EXPECT_TRUE(Item<QCheckBox>(*dialog, kIdRenameReference)->isChecked());
    // The neighbours are not set as soon as the dialog opens; until then the first one is 0, which
    // is no valid position.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->GetNeighbours().first != 0; }));
    // The pair starts as the picture before the one being renamed and that picture itself: c at 3
    // and "zz 1" at 4.
    EXPECT_EQ(dialog->GetNeighbours().first, 3);
    EXPECT_EQ(dialog->GetNeighbours().second, 4);
    ASSERT_NE(dialog->GetPreview(1), nullptr);
    EXPECT_TRUE(dialog->GetPreview(1)->HasPicture());
    EXPECT_EQ(GetDlgItemText(dialog->GetDlgItem(kIdRenameInfo1)), U("2009-03-01+0300（山：c）"));

    // Ctrl+PageUp moves the pair back and fits the name between them.
    QTest::keyClick(Item<QLineEdit>(*dialog, kIdRenameSummary), Qt::Key_PageUp,
                    Qt::ControlModifier);
    EXPECT_EQ(dialog->GetNeighbours().first, 2);
    EXPECT_EQ(dialog->GetNeighbours().second, 3);
    // Half way between the numbers of b and c: (200 + 300) / 2 = 250.
    EXPECT_EQ(Item<QSpinBox>(*dialog, kIdRenameNumber)->value(), 250);
    EXPECT_EQ(GetDlgItemText(dialog->GetDlgItem(kIdRenameInfo2)), U("2009-03-01+0300（山：c）"));
    QTest::keyClick(Item<QLineEdit>(*dialog, kIdRenameSummary), Qt::Key_PageUp,
                    Qt::ControlModifier);
    EXPECT_EQ(dialog->GetNeighbours().first, 1);
    // Now between a and b: (100 + 200) / 2 = 150. Both have the summary 海, and the field takes it
    // over.
    EXPECT_EQ(Item<QSpinBox>(*dialog, kIdRenameNumber)->value(), 150);
    EXPECT_EQ(Item<QLineEdit>(*dialog, kIdRenameSummary)->text(), U("海"));
    // At the first picture only the beep.
    QTest::keyClick(Item<QLineEdit>(*dialog, kIdRenameSummary), Qt::Key_PageUp,
                    Qt::ControlModifier);
    EXPECT_EQ(dialog->GetNeighbours().first, 1);

    // Ctrl+Down: just after the earlier reference.
    QTest::keyClick(Item<QLineEdit>(*dialog, kIdRenameSummary), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Item<QSpinBox>(*dialog, kIdRenameNumber)->value(), 150);
    // The number cannot tell the two commands apart here, since 150 is both half way to 0200 and
    // 50 after 0100. The detail "a", taken from the earlier reference, can.
    EXPECT_EQ(Item<QPlainTextEdit>(*dialog, kIdRenameDetail)->toPlainText(), QStringLiteral("a"));
    // Reset puts back what the user had.
    Item<QPushButton>(*dialog, kIdRenameReset)->click();
    // 50 is the number first proposed from the stored 0, and the detail is the picture's old name
    // again.
    EXPECT_EQ(Item<QSpinBox>(*dialog, kIdRenameNumber)->value(), 50);
    EXPECT_EQ(Item<QPlainTextEdit>(*dialog, kIdRenameDetail)->toPlainText(),
              QStringLiteral("zz 1"));
}

// The list read again while the dialog is open (another program adds a
// picture between the neighbours): the pair is the two pictures shown, found
// again by name, and a name is fitted between them, never between the
// pictures that came to stand at their old places.
TEST(RenameDlg, TheNeighboursAreFoundAgainByNameAfterTheListIsRead)
{
    StoreProfile(0);
    Folder folder(ThreeNamedAndOneNot());
    auto dialog = OpenOn(folder, QStringLiteral("zz 1"), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->GetNeighbours().first != 0; }));
    ASSERT_EQ(dialog->GetNeighbours().first, 3);
    // Sorts between b and c, so the list becomes a, b, x, c, "zz 1" and the pair shown moves from
    // 3 and 4 to 4 and 5.
    folder.Copy(QStringLiteral("Canon.jpg"), U("2009-03-01+0250（山：x）.jpg"));
    ASSERT_EQ(folder.list.Refresh(), 1);

    // Ctrl+PageUp: one back from c and zz 1, now at 4 and 5.
    QTest::keyClick(Item<QLineEdit>(*dialog, kIdRenameSummary), Qt::Key_PageUp,
                    Qt::ControlModifier);
    // Had the old positions 3 and 4 been used, one step back would have given 2 and 3, that is b
    // and x.
    EXPECT_EQ(dialog->GetNeighbours().first, 3);
    EXPECT_EQ(dialog->GetNeighbours().second, 4);
    EXPECT_EQ(GetDlgItemText(dialog->GetDlgItem(kIdRenameInfo1)), U("2009-03-01+0250（山：x）"));
    EXPECT_EQ(GetDlgItemText(dialog->GetDlgItem(kIdRenameInfo2)), U("2009-03-01+0300（山：c）"));
    // Half way between x and c: (250 + 300) / 2 = 275.
    EXPECT_EQ(Item<QSpinBox>(*dialog, kIdRenameNumber)->value(), 275);

    // The jump dialog's choice, b, after a picture came before it while the
    // dialog was open.
    WhenModalIs("CJumpDlg", [&folder](QWidget* modal) {
        auto* jump = static_cast<CJumpDlg*>(modal);
        // The jump dialog fills its list after it has opened, so a row can be selected only once
        // that is done.
        ASSERT_TRUE(QTest::qWaitFor([jump] { return jump->IsFilled(); }));
        // Row 2 is b at this moment. The copy below sorts before a and pushes b to 3, so a choice
        // kept as a position would end up on a.
        jump->GetList()->SelectRow(2);
        folder.Copy(QStringLiteral("Canon.jpg"), U("2009-03-01+0050（海：w）.jpg"));
        ASSERT_EQ(folder.list.Refresh(), 1);
        jump->OnOK();
    });
    QTest::mouseDClick(dialog->GetPreview(2), Qt::LeftButton);
    // The list is now w, a, b, x, c, "zz 1": b is found at 3, and the earlier neighbour is a at 2.
    EXPECT_EQ(dialog->GetNeighbours().second, 3);
    EXPECT_EQ(GetDlgItemText(dialog->GetDlgItem(kIdRenameInfo2)), U("2009-03-01+0200（海：b）"));
    EXPECT_EQ(GetDlgItemText(dialog->GetDlgItem(kIdRenameInfo1)), U("2009-03-01+0100（海：a）"));
}

// A double click on a preview opens the jump dialog on that neighbour; the
// picture chosen there takes its place and the name is fitted to the pair.
TEST(RenameDlg, DoubleClickOnAPreviewChoosesItsNeighbourInTheJumpDialog)
{
    StoreProfile(0);
    Folder folder(ThreeNamedAndOneNot());
    auto dialog = OpenOn(folder, QStringLiteral("zz 1"), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->GetNeighbours().first != 0; }));
    ASSERT_EQ(dialog->GetNeighbours().second, 4);
    int shownOn = 0;
    WhenModalIs("CJumpDlg", [&shownOn](QWidget* modal) {
        auto* jump = static_cast<CJumpDlg*>(modal);
        ASSERT_TRUE(QTest::qWaitFor([jump] { return jump->IsFilled(); }));
        // Read before another row is selected, to catch the position the jump dialog opened on.
        shownOn = jump->GetList()->GetCurrentIndex();
        jump->GetList()->SelectRow(2);
        jump->OnOK();
    });
    QTest::mouseDClick(dialog->GetPreview(2), Qt::LeftButton);
    // The jump dialog opened on the later neighbour; picture 2 took its place.
    EXPECT_EQ(shownOn, 4);
    // Choosing a new later neighbour moves the earlier one too, from 3 to the picture directly
    // before the choice, so the pair stays adjacent.
    EXPECT_EQ(dialog->GetNeighbours().first, 1);
    EXPECT_EQ(dialog->GetNeighbours().second, 2);
    EXPECT_EQ(GetDlgItemText(dialog->GetDlgItem(kIdRenameInfo2)), U("2009-03-01+0200（海：b）"));
    EXPECT_EQ(Item<QSpinBox>(*dialog, kIdRenameNumber)->value(), 150);
    EXPECT_EQ(Item<QLineEdit>(*dialog, kIdRenameSummary)->text(), U("海"));
}

// A free name another file holds is asked about in the file-conflict dialog
// in its automatic-rename mode: "自动重命名" takes the next free name, its
// "取消" keeps the file and the dialog as they were.
TEST(RenameDlg, AFreeNameThatIsTakenAsksInTheConflictDialog)
{
    StoreProfile(1);
    Folder folder({{QStringLiteral("DSCN0010.jpg"), QStringLiteral("DSCN0010.jpg")},
                   {QStringLiteral("BlueSquare.jpg"), QStringLiteral("sky.jpg")}});
    // The declining button comes first because that pass leaves the folder untouched; the second
    // pass renames DSCN0010.jpg, after which the dialog could not be opened on it again. In this
    // mode the overwrite button is the one that declines.
    for (const int button : {kIdConflictOverwrite, kIdConflictRename}) {
        auto dialog = OpenOn(folder, QStringLiteral("DSCN0010"), kShot, false);
        Item<QPlainTextEdit>(*dialog, kIdRenameDetail)->setPlainText(QStringLiteral("sky"));
        QString mode;
        WhenModalIs("CFileConflictDlg", [&mode, button](QWidget* modal) {
            // The caption shows which mode the dialog is in, and is read before the click that
            // closes it.
            mode = qobject_cast<QPushButton*>(FindDlgItem(modal, kIdConflictRename))->text();
            qobject_cast<QPushButton*>(FindDlgItem(modal, button))->click();
        });
        // Enter in the (multi-line) detail field is OK too: names hold no line breaks.
        if (button == kIdConflictRename)
            QTest::keyClick(Item<QPlainTextEdit>(*dialog, kIdRenameDetail), Qt::Key_Return);
        else
            ClickOk(*dialog);
        EXPECT_EQ(mode, U("自动重命名"));
        if (button == kIdConflictOverwrite) {
            EXPECT_TRUE(dialog->isVisible()) << "declined: the dialog stays";
            EXPECT_EQ(folder.dir.Entries(),
                      QStringList({QStringLiteral("DSCN0010.jpg"), QStringLiteral("sky.jpg")}));
            // The declined dialog is still open and is closed here before the next pass opens its
            // own.
            dialog->reject();
        } else {
            EXPECT_EQ(dialog->result(), IDOK);
            // The taken name gets "-1" appended, and the picture that held "sky" keeps its name.
            EXPECT_EQ(folder.dir.Entries(),
                      QStringList({QStringLiteral("sky-1.jpg"), QStringLiteral("sky.jpg")}));
        }
    }
}

TEST(RenameDlg, ClickOnADisabledFieldTurnsItOn)
{
    StoreProfile(1);
    Folder folder({{QStringLiteral("DSCN0010.jpg"), QStringLiteral("DSCN0010.jpg")}});
    auto dialog = OpenOn(folder, QStringLiteral("DSCN0010"), kShot);
    Item<QCheckBox>(*dialog, kIdRenameUseSummary)->click();
    auto* summary = Item<QLineEdit>(*dialog, kIdRenameSummary);
    EXPECT_FALSE(summary->isEnabled());
    // The click on the disabled field must switch it on and do nothing else; comparing positions
    // shows that it did not move the window as well.
    const QPoint before = dialog->pos();
    QTest::mouseClick(summary, Qt::LeftButton);
    EXPECT_TRUE(summary->isEnabled());
    EXPECT_TRUE(Item<QCheckBox>(*dialog, kIdRenameUseSummary)->isChecked());
    EXPECT_EQ(dialog->pos(), before);
}

// The dialog's Chinese texts have their glyphs; under a virtual display
// (ORVANTA_SCREENSHOT_DIR) it leaves its picture, collapsed and with the
// reference previews.
TEST(RenameDlg, Screenshot)
{
    StoreProfile(0);
    Folder folder({{QStringLiteral("DSCN0010.jpg"), U("2008-10-22+0050（西湖：断桥）.jpg")},
                   {QStringLiteral("DSCN0010.jpg"), QStringLiteral("DSCN0011.jpg")},
                   {QStringLiteral("BlueSquare.jpg"), U("2008-10-22+0150（西湖：雷峰塔）.jpg")}});
    auto dialog = OpenOn(folder, QStringLiteral("DSCN0011"), std::nullopt);
    for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        const QFontMetrics metrics(button->font());
        for (const QChar c : button->text()) {
            // Checks from U+4E00 up, where the common Chinese characters begin. Full-width
            // punctuation lies above that and is checked too, while Latin letters and digits are
            // skipped.
            if (c.unicode() >= 0x4E00) {
                EXPECT_TRUE(metrics.inFontUcs4(c.unicode())) << button->text().toStdString();
            }
        }
    }
    // Grabbing earlier could catch the dialog before its reference pictures are chosen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->GetNeighbours().first != 0; }));
    const QPixmap withPreviews = dialog->grab();
    Item<QCheckBox>(*dialog, kIdRenameReference)->click();
    // Gives the event loop time to lay the dialog out again without the previews; the second
    // picture has to show the smaller window.
    QTest::qWait(50);
    const QPixmap collapsed = dialog->grab();
    EXPECT_GT(withPreviews.height(), collapsed.height());
    const QString target = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    // Without the variable no files are written, and the test still compares the two heights.
    if (!target.isEmpty()) {
        EXPECT_TRUE(withPreviews.save(target + "/orvanta-rename-dialog-previews.png"));
        EXPECT_TRUE(collapsed.save(target + "/orvanta-rename-dialog.png"));
    }
}
