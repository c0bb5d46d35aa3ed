/*
 * Drives the combined batch dialog through its controls, from its opening state to the files it
 * leaves behind. The stored WorkFunc number decides which operation a dialog opens with, so tests
 * write it before constructing the dialog and remove it at the end to keep it from reaching
 * others. A run starts with a click on OK, which blocks while a message is open, so the answers
 * are queued before the click and the message texts are collected for checking. Two tests make a
 * folder sync fail at a chosen moment to see how a finished but unsynced change is reported.
 */
#include "batch/ui/CombineDlg.h"
#include "base/MessageBoxCodes.h"
#include "base/PhotoScope.h"
#include "base/ui/DlgItem.h"
#include "batch/FileUndoStore.h"
#include "browser/PhotoList.h"
#include "platform/Profile.h"
#include "platform/SafeWrite.h"
#include "support/ModalHelper.h"
#include "support/PictureFolder.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Flat pictures of those sizes, a.png, b.png ..., in a folder named "trip",
// and the dialog's host over them.
struct Pictures : testing_support::PictureFolder
{
    // The base is given no samples, only the folder name "trip", from which the dialog derives its
    // default prefix "trip-". The pictures are then made here and loaded in one go.
    explicit Pictures(const QList<QSize>& sizes) : PictureFolder({}, QStringLiteral("trip"))
    {
        // The name advances one letter per size, so the third picture is c.png. Only 26 sizes get
        // a letter from a to z.
        char name = 'a';
        for (const QSize& size : sizes)
            Picture(QStringLiteral("%1.png").arg(QChar(name++)), size);
        EXPECT_TRUE(Load());
        // The host points into this very object, and refresh captures its address. A copied or
        // moved Pictures would leave the host pointing at the old one.
        host.list = &list;
        host.fileUndo = &undo;
        host.refresh = [this] { ++refreshes; };
    }
    CFileUndoStore undo;
    CombineDlgHost host;
    // Counts the calls of host.refresh, so a test can tell one refresh per run from one per
    // picture.
    int refreshes = 0;
};

// Gives null when the id is absent or belongs to another widget class. The tests use the result
// directly, so T has to match the control.
template <typename T = QWidget> T* Get(QWidget* dialog, int id)
{
    return qobject_cast<T*>(FindDlgItem(dialog, id));
}

// Clicks OK and returns the texts of the messages it brought ("" without
// one), one per line; a question is answered yes, and its answer waits for
// the next message.
std::string OkMessage(CCombineDlg& dialog)
{
    std::string text;
    // Held in a std::function with a name so that it can register itself again for a second
    // message. A question followed by a report yields two texts, in that order.
    std::function<void(QWidget*)> answer = [&](QWidget* modal) {
        text += testing_support::DescribeWindow(modal) + "\n";
        for (QPushButton* button : modal->findChildren<QPushButton*>()) {
            // A visible button with this text marks the message as a question. The next wait is
            // registered before the click, because the click lets the run go on to its report.
            if (button->isVisible() && button->text() == QStringLiteral("是")) {
                WhenModal(answer, "the report after the question");
                button->click();
                return;
            }
        }
        // A message without a yes button is the last one. It is closed and nothing further is
        // registered.
        testing_support::CloseModal(modal);
    };
    // Queued rather than called directly: the click below does not return while a message is open,
    // and the message's own event loop is what runs this timer.
    QTimer::singleShot(0, [&] { WhenModal(answer, "the message"); });
    Get<QPushButton>(&dialog, IDOK)->click();
    // Gives events still pending after the click a chance to run while the locals captured by
    // reference exist.
    QTest::qWait(50);
    return text;
}

} // namespace

TEST(CombineDlg, TheLastOperationAndTheSelectionChooseTheStart)
{
    Pictures p({{10, 10}, {10, 10}});
    struct Case
    {
        int workFunc;
        bool marked;
        int operationId;
        PhotoScope scope;
    };
    // With picture 2 marked, operations 1 and 3 open on the selection, but operation 0 stays on
    // all pictures because sequential naming needs the whole list. The last row stores 9, which
    // stands for no operation here and falls back to sequential naming.
    const Case cases[] = {
        {0, false, CCombineDlg::kIdSequential, SCOPE_ALL},
        {0, true, CCombineDlg::kIdSequential, SCOPE_ALL},
        {1, true, CCombineDlg::kIdDeleteSmall, SCOPE_SELECTED},
        {2, false, CCombineDlg::kIdConvert, SCOPE_ALL},
        {3, true, CCombineDlg::kIdShiftTime, SCOPE_SELECTED},
        {9, false, CCombineDlg::kIdSequential, SCOPE_ALL},
    };
    for (const Case& c : cases) {
        // Has to precede the constructor, which picks the operation and the scope from the stored
        // number and the marks.
        CProfile::WriteInt(QStringLiteral("WorkFunc"), c.workFunc);
        // The rows share one list, so the mark is cleared as well as set. Otherwise the mark of
        // one row would carry over to the next.
        p.list.SetMark(2, c.marked ? 1 : 0);
        CCombineDlg dialog(nullptr, p.host);
        EXPECT_TRUE(Get<QRadioButton>(&dialog, c.operationId)->isChecked()) << c.workFunc;
        EXPECT_EQ(dialog.GetScope(), c.scope) << c.workFunc;
        EXPECT_EQ(GetDlgItemText(Get(&dialog, CCombineDlg::kIdPrefix)), QStringLiteral("trip-"));
        EXPECT_TRUE(Get<QRadioButton>(&dialog, CCombineDlg::kIdLater)->isChecked());
    }
    CProfile::Remove(QStringLiteral("WorkFunc"));
}

TEST(CombineDlg, ControlsFollowTheOperationAndSequentialNamingNeedsAll)
{
    Pictures p({{10, 10}, {10, 10}});
    // A marked picture gives the selected scope something to work on when it is chosen further
    // down.
    p.list.SetMark(1, 1);
    CProfile::WriteInt(QStringLiteral("WorkFunc"), 0);
    CCombineDlg dialog(nullptr, p.host);
    auto enabled = [&](int id) { return Get(&dialog, id)->isEnabled(); };
    EXPECT_TRUE(enabled(CCombineDlg::kIdPrefix));
    // The number of digits matters only with zero padding, so the field waits for the check box.
    EXPECT_FALSE(enabled(CCombineDlg::kIdDigits));
    Get<QCheckBox>(&dialog, CCombineDlg::kIdZeroPad)->click();
    EXPECT_TRUE(enabled(CCombineDlg::kIdDigits));
    EXPECT_FALSE(enabled(CCombineDlg::kIdMinSide));
    EXPECT_FALSE(enabled(CCombineDlg::kIdQuality));

    // Another scope takes sequential naming away and moves to delete-small.
    Get<QRadioButton>(&dialog, kIdScopeSelected)->click();
    EXPECT_FALSE(enabled(CCombineDlg::kIdSequential));
    // The operation has to change together with the scope, or the dialog would keep a choice whose
    // button is now disabled.
    EXPECT_EQ(dialog.GetOperation(), CCombineDlg::kDeleteSmall);
    EXPECT_TRUE(enabled(CCombineDlg::kIdMinSide));
    EXPECT_FALSE(enabled(CCombineDlg::kIdPrefix));
    // Stays disabled although zero padding was ticked above: the operation is considered first,
    // the check box second.
    EXPECT_FALSE(enabled(CCombineDlg::kIdDigits));

    Get<QRadioButton>(&dialog, CCombineDlg::kIdConvert)->click();
    for (int id : {CCombineDlg::kIdDeleteOriginal, CCombineDlg::kIdPreset, CCombineDlg::kIdQuality})
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_FALSE(enabled(CCombineDlg::kIdMinSide));
    // The preset and the quality follow each other.
    auto* preset = Get<QComboBox>(&dialog, CCombineDlg::kIdPreset);
    auto* quality = Get<QSpinBox>(&dialog, CCombineDlg::kIdQuality);
    // A quality of 30 has to move the preset list to its entry 1 without a click on the list.
    quality->setValue(30);
    EXPECT_EQ(preset->currentIndex(), 1);

    Get<QRadioButton>(&dialog, CCombineDlg::kIdShiftTime)->click();
    for (int id : {CCombineDlg::kIdLater, CCombineDlg::kIdEarlier, CCombineDlg::kIdDays,
                   CCombineDlg::kIdTime})
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_FALSE(enabled(CCombineDlg::kIdQuality));

    Get<QRadioButton>(&dialog, kIdScopeAll)->click();
    // Returning to all pictures makes sequential naming available again, so the change of scope
    // does not remove it for good.
    EXPECT_TRUE(enabled(CCombineDlg::kIdSequential));
    CProfile::Remove(QStringLiteral("WorkFunc"));
}

TEST(CombineDlg, MissingValuesKeepTheDialogOpen)
{
    Pictures p({{10, 10}});
    CProfile::WriteInt(QStringLiteral("WorkFunc"), 1);
    {
        CCombineDlg dialog(nullptr, p.host);
        dialog.show();
        EXPECT_NE(OkMessage(dialog).find("请输入需要保留图片的最小尺寸！"), std::string::npos);
        EXPECT_TRUE(dialog.isVisible());
        // A number that is present but negative is refused like a missing one.
        Get<QLineEdit>(&dialog, CCombineDlg::kIdMinSide)->setText(QStringLiteral("-5"));
        EXPECT_NE(OkMessage(dialog).find("最小尺寸"), std::string::npos);
        EXPECT_TRUE(dialog.isVisible());
    }
    CProfile::WriteInt(QStringLiteral("WorkFunc"), 3);
    {
        // No day or time is entered here, so the offset is still nothing when OK is clicked.
        CCombineDlg dialog(nullptr, p.host);
        dialog.show();
        EXPECT_NE(OkMessage(dialog).find("请输入需要调整的EXIF时间偏差！"), std::string::npos);
        EXPECT_TRUE(dialog.isVisible());
    }
    // The only picture is 10 by 10 and would fall under most limits, so its survival shows that
    // the refused runs never reached the files.
    EXPECT_EQ(p.Files(), QStringList{"a.png"});
    CProfile::Remove(QStringLiteral("WorkFunc"));
}

TEST(CombineDlg, OkRunsTheOperationReportsAndRemembersIt)
{
    // With a limit of 100 the longer side decides: b.png at 900 by 20 stays, though its height is
    // far below 100, while the 10 by 10 and 30 by 30 pictures go.
    Pictures p({{10, 10}, {900, 20}, {30, 30}});
    CProfile::WriteInt(QStringLiteral("WorkFunc"), 1);
    CCombineDlg dialog(nullptr, p.host);
    dialog.show();
    Get<QLineEdit>(&dialog, CCombineDlg::kIdMinSide)->setText(QStringLiteral("100"));
    // Holds the question and the report one after the other, so the checks below can look for
    // parts of both.
    const std::string message = OkMessage(dialog);
    EXPECT_NE(message.find("将对 3 张图片删除其中小于 100 像素的"), std::string::npos) << message;
    EXPECT_NE(message.find("待处理 3 张图片，删除 2 张图片"), std::string::npos) << message;
    EXPECT_NE(message.find("操作成功"), std::string::npos) << message;
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(p.Files(), QStringList{"b.png"});
    // One undo step for each deleted picture, not one for the run.
    EXPECT_EQ(p.undo.StepCount(), 2);
    EXPECT_EQ(dialog.GetProgress()->GetPos(), 3) << "the bar steps once a picture";
    EXPECT_EQ(p.refreshes, 1);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("WorkFunc"), -1), 1);

    // Sequential naming over all, padded.
    CProfile::WriteInt(QStringLiteral("WorkFunc"), 0);
    // A new folder with its own list, since the first run has deleted pictures from the other.
    Pictures q({{10, 10}, {10, 10}});
    CCombineDlg naming(nullptr, q.host);
    naming.show();
    Get<QCheckBox>(&naming, CCombineDlg::kIdZeroPad)->click();
    Get<QSpinBox>(&naming, CCombineDlg::kIdDigits)->setValue(3);
    // Numbering starts at 1 and advances by 2, padded to three digits, so the two pictures get 001
    // and 003.
    Get<QSpinBox>(&naming, CCombineDlg::kIdStep)->setValue(2);
    const std::string named = OkMessage(naming);
    EXPECT_NE(named.find("待处理 2 张图片，2 张图片已顺序命名，0 张图片未能重命名"),
              std::string::npos)
        << named;
    EXPECT_EQ(q.Files(), (QStringList{"trip-001.png", "trip-003.png"}));
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("WorkFunc"), -1), 0);
    CProfile::Remove(QStringLiteral("WorkFunc"));
}

// A run over more than the shown picture cannot be taken back in one step:
// it asks first, and Enter alone (the default answer) runs nothing.
TEST(CombineDlg, ARunOverManyPicturesAsksFirstAndEnterSaysNo)
{
    Pictures p({{10, 10}, {10, 10}, {10, 10}});
    CProfile::WriteInt(QStringLiteral("WorkFunc"), 0);
    CCombineDlg dialog(nullptr, p.host);
    dialog.show();
    std::string question;
    // OkMessage would answer yes, so this test handles the question itself and presses only Enter.
    QTimer::singleShot(0, [&] {
        WhenModal(
            [&](QWidget* modal) {
                question = testing_support::DescribeWindow(modal);
                QTest::keyClick(modal, Qt::Key_Return);
            },
            "the question");
    });
    Get<QPushButton>(&dialog, IDOK)->click();
    QTest::qWait(50);
    EXPECT_NE(question.find("将对 3 张图片按“trip-”顺序重新命名"), std::string::npos) << question;
    EXPECT_EQ(p.Files(), (QStringList{"a.png", "b.png", "c.png"}));
    EXPECT_TRUE(dialog.isVisible());
    // After a refusal the dialog has to be usable again, with OK enabled for another try.
    EXPECT_TRUE(Get(&dialog, IDOK)->isEnabled());

    // The shown picture alone is not asked about.
    CProfile::WriteInt(QStringLiteral("WorkFunc"), 1);
    // Works on the same folder, which still holds all three pictures because the refused run
    // changed nothing.
    CCombineDlg one(nullptr, p.host);
    one.show();
    Get<QRadioButton>(&one, kIdScopeCurrent)->click();
    Get<QLineEdit>(&one, CCombineDlg::kIdMinSide)->setText(QStringLiteral("100"));
    const std::string report = OkMessage(one);
    // The question begins with these characters, so their absence from the collected text shows
    // that no question came before the report.
    EXPECT_EQ(report.find("将对"), std::string::npos) << report;
    EXPECT_NE(report.find("待处理 1 张图片，删除 1 张图片"), std::string::npos) << report;
    CProfile::Remove(QStringLiteral("WorkFunc"));
}

// A run with failures never says success: the caption says so and the
// files are named.
TEST(CombineDlg, FailuresAreCountedAndNeverCalledSuccess)
{
    Pictures p({{10, 10}, {10, 10}});
    CProfile::WriteInt(QStringLiteral("WorkFunc"), 3);
    CCombineDlg dialog(nullptr, p.host);
    dialog.show();
    Get<QRadioButton>(&dialog, kIdScopeAll)->click();
    // A day has to be set, since an empty offset is refused before any picture is tried.
    Get<QSpinBox>(&dialog, CCombineDlg::kIdDays)->setValue(1);
    // PNG files hold no EXIF time to shift.
    const std::string message = OkMessage(dialog);
    EXPECT_NE(message.find("待处理 2 张图片，0 张图片已成功调整EXIF时间，2 张图片未能调整"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("操作失败"), std::string::npos) << message;
    EXPECT_EQ(message.find("操作成功"), std::string::npos) << message;
    EXPECT_NE(message.find("a.png"), std::string::npos) << message;
    CProfile::Remove(QStringLiteral("WorkFunc"));
}

// A picture converted whose folder could not be synced after its JPEG took
// its name is converted: success, said with that picture and what went wrong.
TEST(CombineDlg, AConversionDoneButNotSyncedIsSuccessWithTheWarning)
{
    Pictures p({{16, 16}});
    CProfile::WriteInt(QStringLiteral("WorkFunc"), CCombineDlg::kConvert);
    CCombineDlg dialog(nullptr, p.host);
    dialog.show();
    Get<QRadioButton>(&dialog, kIdScopeAll)->click();
    // The second folder sync: the first is the converted copy's own under
    // its temporary name.
    platform::ActBeforeNextWriteStep(platform::WriteStep::SyncFolder, [] {
        // The actions are nested to count the syncs. The outer one runs before the first folder
        // sync and registers the inner one, which runs before the second and makes that one fail
        // with EIO. Failing at once would hit the temporary copy instead.
        platform::ActBeforeNextWriteStep(platform::WriteStep::SyncFolder, [] {
            platform::FailNextWriteStep(platform::WriteStep::SyncFolder, EIO);
        });
    });
    const std::string message = OkMessage(dialog);
    EXPECT_NE(message.find("1 张图片转换成功，0张图片转换失败"), std::string::npos) << message;
    EXPECT_NE(message.find("“a.png”：已完成，但未能同步到磁盘，断电可能使更改丢失"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("操作成功"), std::string::npos) << message;
    // The JPEG stands beside the PNG: the conversion was kept despite the failed sync, and the
    // original was not removed.
    EXPECT_EQ(p.Files(), QStringList({"a.jpg", "a.png"}));
    CProfile::Remove(QStringLiteral("WorkFunc"));
}

// The same for a shooting time shifted in a file whose folder could not be
// synced after the new file took its name.
TEST(CombineDlg, AShiftDoneButNotSyncedIsSuccessWithTheWarning)
{
    // Uses the base fixture with a sample JPEG, because the drawn PNG pictures have no shooting
    // time to shift. The host is therefore filled in by hand, without a refresh function.
    testing_support::PictureFolder p({QStringLiteral("a.jpg")});
    CFileUndoStore undo;
    CombineDlgHost host;
    host.list = &p.list;
    host.fileUndo = &undo;
    CProfile::WriteInt(QStringLiteral("WorkFunc"), CCombineDlg::kShiftTime);
    CCombineDlg dialog(nullptr, host);
    dialog.show();
    Get<QRadioButton>(&dialog, kIdScopeAll)->click();
    Get<QSpinBox>(&dialog, CCombineDlg::kIdDays)->setValue(1);
    // The failure is armed only when the exchange of the two files is about to happen. Earlier
    // folder syncs pass, and the first one after the exchange fails, when the new file already has
    // its name.
    platform::ActBeforeNextWriteStep(platform::WriteStep::Exchange, [] {
        platform::FailNextWriteStep(platform::WriteStep::SyncFolder, EIO);
    });
    const std::string message = OkMessage(dialog);
    EXPECT_NE(message.find("1 张图片已成功调整EXIF时间"), std::string::npos) << message;
    EXPECT_NE(message.find("“a.jpg”：已完成，但未能同步到磁盘，断电可能使更改丢失"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("操作成功"), std::string::npos) << message;
    CProfile::Remove(QStringLiteral("WorkFunc"));
}
