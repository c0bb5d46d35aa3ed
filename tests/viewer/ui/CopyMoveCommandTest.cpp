#include "viewer/ui/CopyMoveCommand.h"
#include "base/MessageBoxCodes.h"
#include "base/ui/DlgItem.h"
#include "base/ui/MessageDlg.h"
#include "batch/ui/CopyMoveDlg.h"
#include "platform/Profile.h"
#include "support/FakeViewerHost.h"
#include "support/ModalHelper.h"
#include "support/TestSupport.h"
#include "viewer/ViewerCommands.h"
#include "viewer/ui/PhotoView.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using testing_support::DataPath;
using testing_support::TempDir;

void PrintTo(const QString& text, std::ostream* out);

namespace {

// A folder of two pictures, the viewer open on the first, and the last
// target folder of copy and move.
struct CommandFixture : testing_support::ViewerFixture
{
    QString target = dir.File(QStringLiteral("keep"));

    CommandFixture()
        : ViewerFixture(testing_support::ViewerFolder().Pictures(
              {QStringLiteral("apple.jpg"), QStringLiteral("banana.jpg")}))
    {
        QDir().mkpath(target);
        CProfile::WriteString(QStringLiteral("CopyPhotoDir"), target);
    }
};

// Answers the copy/move dialog: scope key, then OK.
void AnswerDialog(Qt::Key scopeKey)
{
    WhenModal(
        [scopeKey](QWidget* modal) {
            ASSERT_NE(qobject_cast<CCopyMoveDlg*>(modal), nullptr);
            QTest::keyClick(modal, scopeKey, Qt::ControlModifier);
            qobject_cast<QPushButton*>(FindDlgItem(modal, IDOK))->click();
        },
        "the copy and move dialog");
}

} // namespace

// Ctrl+M moves the shown picture into the last target folder; the viewer
// goes on with the picture that takes its place.
TEST(CopyMoveCommand, MovingTheShownPictureShowsTheNextOne)
{
    CommandFixture f;
    ASSERT_TRUE(HasViewerCommandHandler(viewer_cmd::ID_COPY_MOVE));
    ASSERT_TRUE(AsContext(f.view).GetFullPath().endsWith(QStringLiteral("apple.jpg")));
    AnswerDialog(Qt::Key_C);
    QTest::keyClick(f.view, Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(QFileInfo::exists(f.target + QStringLiteral("/apple.jpg")));
    EXPECT_FALSE(QFileInfo::exists(f.folder + QStringLiteral("/apple.jpg")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return AsContext(f.view).GetFullPath().endsWith(QStringLiteral("banana.jpg")); },
        3000))
        << AsContext(f.view).GetFullPath().toStdString();
    EXPECT_EQ(f.List().GetCount(), 1);
}

// Moving every picture away asks whether to follow them; Yes opens the
// target folder in the main dialog and the viewer says what was done.
TEST(CopyMoveCommand, MovingEverythingOffersTheTargetFolder)
{
    CommandFixture f;
    QString question;
    WhenModal(
        [&](QWidget* modal) {
            ASSERT_NE(qobject_cast<CCopyMoveDlg*>(modal), nullptr);
            QTest::keyClick(modal, Qt::Key_A, Qt::ControlModifier);
            qobject_cast<QPushButton*>(FindDlgItem(modal, IDOK))->click();
            // The question comes once the dialog has closed.
            WhenModal(
                [&](QWidget* box) {
                    question = GetDlgItemText(FindDlgItem(box, kIdMessageText));
                    box->findChild<QPushButton*>(QStringLiteral("MessageMiddle"))->click();
                },
                "the question to follow the pictures");
        },
        "the copy and move dialog");
    QTest::keyClick(f.view, Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !question.isEmpty(); }, 3000));
    EXPECT_EQ(question,
              QStringLiteral("当前目录下没有可见图片！\r\n您需要跳转到刚才转移的目的目录吗？"));
    EXPECT_TRUE(QDir(f.folder).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.List().GetFolder() == f.target; }, 3000));
    EXPECT_TRUE(f.view->GetTransientMessage().contains(QStringLiteral("已转移2张图片")));
}
