/*
 * Exercises CSkinDialog through a small job dialog that records its repaints and radio clicks.
 * InitScope feeds picture counts into the scope radios; the checked radio then decides GetScope
 * and the upper end of the progress bar, and Ctrl+A, Ctrl+S and Ctrl+C move the check from the
 * keyboard. Other tests cover the banner, whose colour follows window activation, closing and
 * dragging with the mouse, and the codes DoModal returns. ShowActive comes before steps that
 * depend on activation, because that arrives through the event loop.
 */
#include "base/ui/SkinDialog.h"
#include "base/GradientBitmap.h"
#include "base/MessageBoxCodes.h"
#include "base/SideBanner.h"
#include "base/ui/DlgItem.h"
#include "support/EventWait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {

constexpr int kIdCancel = IDCANCEL;
constexpr int kIdWidth = 1200;

// A job dialog as the batch tools build one: scope radios in a group, a
// number field, the progress placeholder and a Cancel button.
class CJobDlg : public CSkinDialog
{
public:
    // Without the scope neither the radios nor the progress placeholder exist, and the tests that
    // use this form do not call InitScope.
    explicit CJobDlg(bool withScope = true, QWidget* owner = nullptr) : CSkinDialog(owner)
    {
        SetTitle(QStringLiteral("批量处理"));
        auto* column = new QVBoxLayout(this);
        if (withScope) {
            auto* group = new QGroupBox(QStringLiteral("范围"), this);
            auto* radios = new QVBoxLayout(group);
            for (QRadioButton* r : CreateScopeRadios(group)) {
                radios->addWidget(r);
                // QRadioButton emits clicked for a click but not for setChecked(), so the list
                // tells whether a radio's handlers ran, and in which order.
                connect(r, &QRadioButton::clicked, this, [this, r] { clicked << GetDlgItemId(r); });
            }
            column->addWidget(group);
        }
        edit = new QLineEdit(QStringLiteral("800"), this);
        SetDlgItemId(edit, kIdWidth, QStringLiteral("Width"));
        column->addWidget(edit);
        if (withScope)
            column->addWidget(CreateProgressPlaceholder(this));
        cancel = new QPushButton(QStringLiteral("取消"), this);
        SetDlgItemId(cancel, kIdCancel, QStringLiteral("IDCANCEL"));
        column->addWidget(cancel);
        resize(320, 260);
    }

    // Update rectangles in the order they were painted, which lets a test tell a partial repaint
    // from a full one.
    QList<QRect> painted;
    QList<int> clicked;
    QLineEdit* edit;
    QPushButton* cancel;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        painted << e->rect();
        CSkinDialog::paintEvent(e);
    }
};

// The selection becomes the starting scope only if it holds several pictures and the current one
// is marked: (40, 3, true) starts on the selection, while (40, 1, true) and (40, 6, false) start
// on the current picture.
ScopeState State(int count, int selected, bool marked)
{
    ScopeState s;
    s.pictureCount = count;
    s.selectedCount = selected;
    s.currentFileName = QStringLiteral("IMG_0042.JPG");
    s.currentMarked = marked;
    return s;
}

// Gives null if the id is unknown or belongs to another kind of control; the tests use the result
// unchecked.
QRadioButton* Radio(QWidget* dlg, int id)
{
    return qobject_cast<QRadioButton*>(FindDlgItem(dlg, id));
}

// A failed ASSERT leaves only this helper, so the calling test is marked as failed but runs on.
void ShowActive(QWidget* w)
{
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

// A COLORREF keeps red in its lowest byte and a QRgb keeps blue there, so the channels are moved
// one by one. qRgb also sets full alpha, which the grabbed pixels have too.
QRgb Rgb(COLORREF c)
{
    return qRgb(ColorRefRed(c), ColorRefGreen(c), ColorRefBlue(c));
}

} // namespace

TEST(SkinDialog, ScopeRadiosShowNameAndCounts)
{
    CJobDlg dlg;
    dlg.InitScope(State(40, 3, true));
    EXPECT_EQ(Radio(&dlg, kIdScopeCurrent)->text(), QStringLiteral("当前图片：IMG_0042.JPG (&C)"));
    EXPECT_EQ(Radio(&dlg, kIdScopeSelected)->text(), QStringLiteral("所有选中图片：共3张 (&S)"));
    EXPECT_EQ(Radio(&dlg, kIdScopeAll)->text(), QStringLiteral("所有图片：共40张 (&A)"));
    EXPECT_TRUE(Radio(&dlg, kIdScopeSelected)->isEnabled());
    EXPECT_TRUE(Radio(&dlg, kIdScopeSelected)->isChecked());
    EXPECT_EQ(dlg.GetScope(), SCOPE_SELECTED);
    // The placeholder became the dialog's progress bar, ranged for the scope.
    ASSERT_NE(dlg.GetProgress(), nullptr);
    EXPECT_EQ(FindDlgItem(&dlg, kIdProgress), dlg.GetProgress());
    EXPECT_EQ(dlg.GetProgress()->Range().GetUpper(), 3);
    EXPECT_TRUE(dlg.AreScopeKeysEnabled());
}

TEST(SkinDialog, ScopeStartsOnCurrentWithoutASelectionToSpeakOf)
{
    CJobDlg few;
    few.InitScope(State(40, 1, true));
    EXPECT_EQ(few.GetScope(), SCOPE_CURRENT);
    EXPECT_EQ(few.GetProgress()->Range().GetUpper(), 1);

    CJobDlg asked;
    // The id passed in wins over the starting scope that the five marked pictures would suggest.
    asked.InitScope(State(40, 5, true), kIdScopeAll);
    EXPECT_EQ(asked.GetScope(), SCOPE_ALL);
    EXPECT_EQ(asked.GetProgress()->Range().GetUpper(), 40);

    // The state normally comes from the main dialog's photo list.
    SetScopeStateSource([] { return State(9, 0, false); });
    CJobDlg fromList;
    fromList.InitScope();
    // The source is shared by the whole program, so it is taken away before the checks and cannot
    // feed the dialogs of later tests.
    SetScopeStateSource(nullptr);
    EXPECT_EQ(Radio(&fromList, kIdScopeAll)->text(), QStringLiteral("所有图片：共9张 (&A)"));
}

TEST(SkinDialog, ScopeKeysCheckTheRadiosAndRangeTheBar)
{
    CJobDlg dlg;
    dlg.InitScope(State(40, 0, false));
    ShowActive(&dlg);
    // The focus sits on a control that has no use for these keys, so a change of scope must come
    // from the dialog.
    dlg.cancel->setFocus();
    EXPECT_FALSE(Radio(&dlg, kIdScopeSelected)->isEnabled());
    EXPECT_EQ(Radio(&dlg, kIdScopeSelected)->text(), QStringLiteral("所有选中图片：共0张 (&S)"));

    // Keys reach the dialog before the control that has the focus.
    QTest::keyClick(dlg.cancel, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(dlg.GetScope(), SCOPE_ALL);
    EXPECT_FALSE(Radio(&dlg, kIdScopeCurrent)->isChecked());
    EXPECT_EQ(dlg.GetProgress()->Range().GetUpper(), 40);

    // Nothing selected: Ctrl+S is not the dialog's and goes on to the control.
    QTest::keyClick(dlg.cancel, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dlg.GetScope(), SCOPE_ALL);

    QTest::keyClick(dlg.cancel, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(dlg.GetScope(), SCOPE_CURRENT);
    EXPECT_EQ(dlg.GetProgress()->Range().GetUpper(), 1);

    // The radio handlers run afterwards, as for a click.
    EXPECT_TRUE(dlg.clicked.isEmpty());
    // The keys change the scope at once but the clicks arrive through the event loop. The refused
    // Ctrl+S leaves no entry between the two.
    ASSERT_EQ_WITHIN(5000, dlg.clicked, QList<int>({kIdScopeAll, kIdScopeCurrent}));
}

// In a text field Ctrl+A selects the text: a user who meant the text never
// turns the job onto the whole folder. The keys that narrow the scope still
// choose it there.
TEST(SkinDialog, TextFieldsKeepCtrlA)
{
    CJobDlg dlg;
    dlg.InitScope(State(40, 6, false));
    ShowActive(&dlg);
    ASSERT_EQ(dlg.GetScope(), SCOPE_CURRENT);
    dlg.edit->setFocus();
    // With nothing selected beforehand, a selected "800" can only come from Ctrl+A.
    dlg.edit->deselect();

    QTest::keyClick(dlg.edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(dlg.edit->selectedText(), QStringLiteral("800"));
    EXPECT_EQ(dlg.GetScope(), SCOPE_CURRENT);

    QTest::keyClick(dlg.edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dlg.GetScope(), SCOPE_SELECTED);
    QTest::keyClick(dlg.edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(dlg.GetScope(), SCOPE_CURRENT);
    // Delivers the clicks still waiting. Ctrl+A added none, as the text field kept it.
    QApplication::processEvents();
    EXPECT_EQ(dlg.clicked, QList<int>({kIdScopeSelected, kIdScopeCurrent}));
}

TEST(SkinDialog, CtrlSChoosesTheSelectedPictures)
{
    CJobDlg dlg;
    dlg.InitScope(State(40, 6, false));
    ShowActive(&dlg);
    EXPECT_EQ(dlg.GetScope(), SCOPE_CURRENT);
    QTest::keyClick(&dlg, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dlg.GetScope(), SCOPE_SELECTED);
    EXPECT_EQ(dlg.GetProgress()->Range().GetUpper(), 6);
}

TEST(SkinDialog, WithoutScopeTheKeysReachTheControls)
{
    CJobDlg dlg(false);
    ShowActive(&dlg);
    dlg.edit->setFocus();
    dlg.edit->deselect();
    QTest::keyClick(dlg.edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(dlg.edit->selectedText(), QStringLiteral("800"));
    EXPECT_FALSE(dlg.AreScopeKeysEnabled());
    EXPECT_EQ(dlg.GetScope(), SCOPE_CURRENT);
}

TEST(SkinDialog, BannerGradientFollowsActivation)
{
    CJobDlg dlg;
    ShowActive(&dlg);
    const int h = dlg.height();
    // Gradient step of the top row, out of 256. The bottom row is step 0, the plain background; at
    // a height of 260 the top row is 256 * 259 / 260 = 255, one short of the full banner colour.
    const int top = 256 * (h - 1) / h;
    QImage shot = dlg.grab().toImage();
    EXPECT_EQ(shot.pixel(10, h - 1), Rgb(kDialogBackground));
    // Above the icon (2, 2) the top row is almost the banner colour.
    EXPECT_EQ(shot.pixel(20, 0),
              Rgb(GradientStepColor(kDialogBackground, kBannerActive, top, 256)));
    EXPECT_EQ(shot.pixel(kBannerWidth + 40, h - 1), Rgb(kDialogBackground));
    EXPECT_EQ(dlg.GetBannerColor(), kBannerActive);

    // Paints left over from showing the window must be through before the list is cleared, or they
    // would count as repaints caused by the deactivation.
    QApplication::processEvents();
    dlg.painted.clear();
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&dlg, &deactivate);
    EXPECT_EQ(dlg.GetBannerColor(), kBannerInactive);
    ASSERT_TRUE_WITHIN(5000, !dlg.painted.isEmpty());
    // A change of activation may repaint the banner strip only, not the controls beside it.
    for (const QRect& r : dlg.painted)
        EXPECT_TRUE(QRect(0, 0, kBannerWidth, h).contains(r)) << r.x() << "," << r.width();
    shot = dlg.grab().toImage();
    EXPECT_EQ(shot.pixel(20, 0),
              Rgb(GradientStepColor(kDialogBackground, kBannerInactive, top, 256)));
}

TEST(SkinDialog, DoubleClickOnTheIconClosesOnlyThere)
{
    CJobDlg dlg;
    ShowActive(&dlg);
    const QRect icon = dlg.GetIconRect();
    EXPECT_EQ(icon.topLeft(), QPoint(2, 2));
    // This point lies well below the icon, so the double click must leave the dialog open.
    QTest::mouseDClick(&dlg, Qt::LeftButton, {}, QPoint(10, 150));
    QApplication::processEvents();
    EXPECT_TRUE(dlg.isVisible());
    QTest::mouseDClick(&dlg, Qt::LeftButton, {}, icon.center());
    ASSERT_TRUE_WITHIN(5000, !dlg.isVisible());
    EXPECT_EQ(dlg.result(), IDCANCEL);
}

TEST(SkinDialog, DraggedByAnyFreePoint)
{
    CJobDlg dlg;
    ShowActive(&dlg);
    dlg.move(100, 100);
    const QPoint start = dlg.pos();
    // From (150, 20) to (180, 60) the pointer moves by (30, 40), and the window has to follow by
    // the same distance.
    QTest::mousePress(&dlg, Qt::LeftButton, {}, QPoint(150, 20));
    QTest::mouseMove(&dlg, QPoint(180, 60));
    QTest::mouseRelease(&dlg, Qt::LeftButton, {}, QPoint(180, 60));
    EXPECT_EQ(dlg.pos(), start + QPoint(30, 40));
}

TEST(SkinDialog, AClosedDialogGivesTheActivationBackToTheWindowItWasOpenedOver)
{
    CJobDlg owner;
    ShowActive(&owner);
    // Rejecting only hides the child, so it can be shown again below. It is deleted by hand at the
    // end, which also takes it off the owner's list of children.
    auto* child = new CJobDlg(false, &owner);
    ShowActive(child);
    ASSERT_EQ_WITHIN(5000, QApplication::activeWindow(), child);
    EXPECT_EQ(owner.GetBannerColor(), kBannerInactive);
    child->reject();
    ASSERT_EQ_WITHIN(5000, QApplication::activeWindow(), &owner);
    EXPECT_EQ(owner.GetBannerColor(), kBannerActive);

    // Hidden while another window of the program took over: that one stays active.
    CJobDlg other;
    ShowActive(child);
    ASSERT_EQ_WITHIN(5000, QApplication::activeWindow(), child);
    ShowActive(&other);
    ASSERT_EQ_WITHIN(5000, QApplication::activeWindow(), &other);
    child->hide();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &other);
    delete child;
}

TEST(SkinDialog, DisabledControlsCanBeEnabledOneByOne)
{
    CJobDlg dlg;
    dlg.InitScope(State(10, 2, false));
    dlg.DisableControls();
    EXPECT_FALSE(dlg.edit->isEnabled());
    EXPECT_FALSE(Radio(&dlg, kIdScopeAll)->isEnabled());
    EXPECT_FALSE(dlg.cancel->isEnabled());
    dlg.cancel->setEnabled(true);
    EXPECT_TRUE(dlg.cancel->isEnabled());
}

TEST(SkinDialog, DigitsOnly)
{
    CJobDlg dlg;
    struct Case
    {
        const char* text;
        bool enabled;
        bool expected;
    };
    // Empty text passes, and a disabled field passes whatever it holds. Full-width digits are
    // refused although Unicode counts them as digits.
    const Case cases[] = {
        {"1024", true, true}, {"", true, true},      {"10.5", true, false},
        {"-3", true, false},  {"１２", true, false}, {"abc", false, true},
    };
    for (const Case& c : cases) {
        dlg.edit->setText(QString::fromUtf8(c.text));
        dlg.edit->setEnabled(c.enabled);
        EXPECT_EQ(dlg.IsDigitsOnly(kIdWidth), c.expected) << c.text;
    }
    // An id that no control has passes as well.
    EXPECT_TRUE(dlg.IsDigitsOnly(4711));
}

TEST(SkinDialog, EscapeAndAcceptGiveWindowsCodes)
{
    CJobDlg dlg;
    // DoModal blocks, so the key press is queued beforehand and runs inside the dialog's own event
    // loop. IDCANCEL is 2, whereas QDialog's own code for a rejected dialog is 0.
    QTimer::singleShot(0, &dlg, [&] { QTest::keyClick(&dlg, Qt::Key_Escape); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    QTimer::singleShot(0, &dlg, [&] { dlg.accept(); });
    EXPECT_EQ(dlg.DoModal(), IDOK);
}
