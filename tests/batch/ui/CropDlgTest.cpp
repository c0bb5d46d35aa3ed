/*
 * Tests the crop dialog from the choices it reads out of the profile to the picture it writes. The
 * fixture supplies a temporary copy of a camera picture, an undo manager, and a context whose
 * callbacks count refreshes and collect folders; a test opens the dialog over them, works its
 * controls by object name and ends it with OK or a cancel. Results are then read from the file on
 * disk, the undo, the callbacks and the profile. The choices a dialog should start with go into
 * the profile before Open(), and the answer to a notice is arranged before accept().
 */
#include "batch/ui/CropDlg.h"

#include "base/MessageBoxCodes.h"
#include "base/ui/DlgItem.h"
#include "picture/Picture.h"
#include "picture/UndoManager.h"
#include "platform/Profile.h"
#include "support/ModalHelper.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

using testing_support::DataPath;
using testing_support::FileHash;
using testing_support::ReadFile;
using testing_support::TempDir;

namespace {

// A 640 x 480 picture shown at half size from (100, 50), a selection of
// 100 x 40 on screen (200 x 80 in the picture), and the dialog over it.
struct CropFixture
{
    CropFixture()
    {
        picture = dir.Copy(DataPath(QStringLiteral("DSCN0010.jpg")), QStringLiteral("a.jpg"));
        // The undo copy needs an existing folder: with a missing one the crop over the picture is
        // refused, as RefusalsLeaveTheDialogOpen shows.
        QDir().mkpath(dir.File(QStringLiteral("undo")));
        context.picturePath = picture;
        context.listFolder = dir.Path();
        context.undo = &undo;
        // Both callbacks hold this fixture's address, so the fixture must stay where it was built
        // and outlive its dialogs.
        context.refresh = [this] { ++refreshes; };
        context.recordFolder = [this](const QString& folder) { recorded << folder; };
    }
    std::unique_ptr<CCropDlg> Open()
    {
        auto dialog = std::make_unique<CCropDlg>(nullptr, context, QRect(150, 60, 100, 40),
                                                 QRect(100, 50, 320, 240), QSize(640, 480));
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }
    template <class T> static T* Child(CCropDlg* dialog, const char* name)
    {
        // Looks the control up by object name and type. The function returns a value, so the fatal
        // ASSERT_NE cannot be used here: a wrong name is reported and null still goes back to the
        // caller.
        T* child = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // Presses OK and answers the notice it shows; the notice's texts.
    static QString Refused(CCropDlg* dialog)
    {
        QString notice;
        // Arranged before accept(), because the notice runs inside that call and the text has to
        // be filled in by the time it returns.
        WhenModal(
            [&](QWidget* modal) {
                // The crop dialog must not be read or closed as if it were the notice. Without a
                // notice the text stays empty, and the caller's contains() check fails.
                if (modal == dialog)
                    return;
                QStringList texts;
                for (const QLabel* label : modal->findChildren<QLabel*>())
                    texts << label->text();
                notice = texts.join(u'|');
                testing_support::CloseModal(modal);
            },
            "a notice");
        dialog->accept();
        return notice;
    }

    UnansweredModalGuard guard;
    TempDir dir;
    QString picture;
    // Declared after dir because its initialiser calls dir.File(), and members are built in the
    // order of their declaration.
    CUndoManager undo{dir.File(QStringLiteral("undo"))};
    CropDlgContext context;
    int refreshes = 0;
    QStringList recorded;
};

TEST(CropDlg, OpensWithTheSavedChoices)
{
    CropFixture f;
    // The sign carries the size mode: a negative number opens on ScreenSize and still fills the
    // long edge, here with 800. A crop at PictureRatio stores 0 and one at a custom long edge
    // stores that edge as a positive number.
    CProfile::WriteInt(QStringLiteral("CutTargetPixel"), -800);
    CProfile::WriteInt(QStringLiteral("ImageQuality"), 92);
    auto dialog = f.Open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Orvanta 图片裁剪"));
    // Screen offsets double at half size: (150 - 100) * 2 = 100 across and (60 - 50) * 2 = 20
    // down.
    EXPECT_EQ(dialog->GetCropInPicture(), QRect(100, 20, 200, 80));
    EXPECT_TRUE(f.Child<QRadioButton>(dialog.get(), "ScreenSize")->isChecked());
    QLineEdit* edge = f.Child<QLineEdit>(dialog.get(), "LongEdge");
    EXPECT_EQ(edge->text(), QStringLiteral("800"));
    EXPECT_FALSE(edge->isEnabled());
    EXPECT_EQ(dialog->GetOutputSize(), QSize(100, 40));
    EXPECT_EQ(GetDlgItemText(FindDlgItem(dialog.get(), CCropDlg::kIdSizeText)),
              QStringLiteral("原图大小为640×480，截图大小为100×40"));
    EXPECT_EQ(dialog->GetQuality(), 92);
    EXPECT_EQ(dialog->GetQualityPreset(), 4);
    // Without a choice saved the picture goes into a folder; the folder
    // button is for that.
    EXPECT_TRUE(f.Child<QRadioButton>(dialog.get(), "IntoFolder")->isChecked());
    EXPECT_TRUE(f.Child<QWidget>(dialog.get(), "ChooseFolder")->isEnabled());
    // The strip's options follow its check box.
    EXPECT_FALSE(f.Child<QWidget>(dialog.get(), "SignatureOn")->isEnabled());
    f.Child<QCheckBox>(dialog.get(), "Summary")->setChecked(true);
    EXPECT_TRUE(f.Child<QWidget>(dialog.get(), "SignatureOn")->isEnabled());
    // Enabling runs in two steps: Summary frees SignatureOn, but the text field stays off until
    // SignatureOn is checked as well.
    EXPECT_FALSE(f.Child<QWidget>(dialog.get(), "Signature")->isEnabled());

    // The custom long edge keeps the proportions on screen; a preset sets
    // the quality.
    f.Child<QRadioButton>(dialog.get(), "CustomSize")->setChecked(true);
    EXPECT_TRUE(edge->isEnabled());
    // The long side of the 100 x 40 selection grows eight times to 800, and so the short one to
    // 320.
    EXPECT_EQ(dialog->GetOutputSize(), QSize(800, 320));
    QComboBox* preset = f.Child<QComboBox>(dialog.get(), "QualityPreset");
    // Qt emits activated() for a choice made by the user and not for setCurrentIndex(), so the
    // test emits it itself.
    Q_EMIT preset->activated(1);
    EXPECT_EQ(dialog->GetQuality(), 30);
    f.Child<QRadioButton>(dialog.get(), "PictureRatio")->setChecked(true);
    EXPECT_EQ(dialog->GetOutputSize(), QSize(200, 80));
    dialog->reject();
}

TEST(CropDlg, RefusalsLeaveTheDialogOpen)
{
    CropFixture f;
    const QByteArray before = FileHash(f.picture);
    auto dialog = f.Open();
    f.Child<QCheckBox>(dialog.get(), "Summary")->setChecked(true);
    f.Child<QCheckBox>(dialog.get(), "SignatureOn")->setChecked(true);
    QLineEdit* signature = f.Child<QLineEdit>(dialog.get(), "Signature");
    // Sixteen characters are refused already. The 15 set further down pass, which lets the next OK
    // get as far as the long edge.
    signature->setText(QString(16, u'签'));
    EXPECT_TRUE(f.Refused(dialog.get()).contains(QStringLiteral("Logo签名请不要超出16个字符")));
    EXPECT_TRUE(dialog->isVisible());

    signature->setText(QString(15, u'签'));
    f.Child<QRadioButton>(dialog.get(), "CustomSize")->setChecked(true);
    f.Child<QLineEdit>(dialog.get(), "LongEdge")->setText(QStringLiteral("0"));
    EXPECT_TRUE(
        f.Refused(dialog.get()).contains(QStringLiteral("请指定裁剪后保存图片的长边像素！")));
    EXPECT_TRUE(dialog->isVisible());

    f.Child<QRadioButton>(dialog.get(), "PictureRatio")->setChecked(true);
    // No destination has been picked in this dialog, so IntoFolder is still checked from the start
    // and the missing folder stops the OK.
    CProfile::WriteString(QStringLiteral("ResizePath"), f.dir.File(QStringLiteral("missing")));
    EXPECT_TRUE(
        f.Refused(dialog.get()).contains(QStringLiteral("您指定的图片生成目录不存在，请重新选择")));
    EXPECT_TRUE(dialog->isVisible());

    // Over the picture, but its undo copy cannot be made: nothing is cropped.
    CUndoManager nowhere(f.dir.File(QStringLiteral("no/such/folder")));
    // Set before Open(), which passes the context to the new dialog.
    f.context.undo = &nowhere;
    dialog = f.Open();
    f.Child<QRadioButton>(dialog.get(), "Overwrite")->setChecked(true);
    EXPECT_TRUE(f.Refused(dialog.get()).contains(QStringLiteral("无法保存用于撤销的图片备份")));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(f.Child<QWidget>(dialog.get(), "IDOK")->isEnabled());
    EXPECT_EQ(FileHash(f.picture), before);
    EXPECT_EQ(f.refreshes, 0);
    dialog->reject();
    // Neither the refused OKs nor the reject stores the size choice; a crop that goes through
    // does.
    EXPECT_FALSE(CProfile::Contains(QStringLiteral("CutTargetPixel")));
}

TEST(CropDlg, CropsOverThePictureOrIntoAFolder)
{
    CropFixture f;
    const QByteArray before = FileHash(f.picture);
    auto dialog = f.Open();
    f.Child<QCheckBox>(dialog.get(), "Summary")->setChecked(true);
    f.Child<QCheckBox>(dialog.get(), "SignatureOn")->setChecked(true);
    f.Child<QLineEdit>(dialog.get(), "Signature")->setText(QString(15, u'签'));
    f.Child<QRadioButton>(dialog.get(), "Overwrite")->setChecked(true);
    dialog->accept();
    EXPECT_EQ(dialog->result(), IDOK);
    EXPECT_EQ(f.refreshes, 1);
    // 200 x 80 and the strip of 15 rows under it (the camera picture has
    // shooting information).
    CPicture cropped(f.picture);
    ASSERT_NE(cropped.GetImage(), nullptr);
    EXPECT_EQ(cropped.GetImage()->size(), QSize(200, 95));
    EXPECT_TRUE(f.undo.CanUndo(f.picture));
    // The hash compared next requires the very bytes of the original, so a picture decoded and
    // saved again would not do.
    ASSERT_TRUE(f.undo.Undo(f.picture));
    EXPECT_EQ(FileHash(f.picture), before);
    // No size button was touched, so 0 is the choice the dialog starts with when nothing is saved:
    // PictureRatio, which gave the 200 columns above. The fallback of -1 tells a stored 0 from a
    // missing key.
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("CutTargetPixel"), -1), 0);
    EXPECT_EQ(CProfile::GetString(QStringLiteral("ResizeLogoInfo")), QString(15, u'签'));
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("ResizeLogo"), 0), 1);

    // Into a folder at a long edge of 300: the picture stays, the folder is
    // recorded, and the next dialog opens with those choices.
    const QString out = f.dir.File(QStringLiteral("out"));
    QDir().mkpath(out);
    CProfile::WriteString(QStringLiteral("ResizePath"), out);
    // Turns the signature off again, since the crop before stored it as on.
    CProfile::WriteInt(QStringLiteral("ResizeLogo"), 0);
    dialog = f.Open();
    f.Child<QRadioButton>(dialog.get(), "IntoFolder")->setChecked(true);
    f.Child<QRadioButton>(dialog.get(), "CustomSize")->setChecked(true);
    f.Child<QLineEdit>(dialog.get(), "LongEdge")->setText(QStringLiteral("300"));
    // setText() does not emit textEdited(), which typing would, so the signal is sent by hand.
    Q_EMIT f.Child<QLineEdit>(dialog.get(), "LongEdge")->textEdited(QStringLiteral("300"));
    dialog->accept();
    EXPECT_EQ(FileHash(f.picture), before);
    // Exactly one entry: the crop over the picture earlier in this test recorded no folder.
    EXPECT_EQ(f.recorded, QStringList{out});
    CPicture written(out + QStringLiteral("/a.jpg"));
    ASSERT_NE(written.GetImage(), nullptr);
    // 300 on the long side of a 100 x 40 selection gives 300 * 40 / 100 = 120 rows, with no strip
    // added.
    EXPECT_EQ(written.GetImage()->size(), QSize(300, 120));
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("CutTargetPixel"), 0), 300);
}

// "指定目录" naming the picture's own folder is cropping over the picture:
// no copy beside it, and the undo gives the original back byte for byte.
TEST(CropDlg, IntoThePicturesOwnFolderCropsOverThePicture)
{
    CropFixture f;
    const QByteArray before = FileHash(f.picture);
    // Only plain files are listed, so the undo folder beneath this one does not affect the
    // comparison.
    const QStringList files = QDir(f.dir.Path()).entryList(QDir::Files);
    // The slash at the end makes the text differ from the folder's own path, yet both must count
    // as the same folder.
    CProfile::WriteString(QStringLiteral("ResizePath"), f.dir.Path() + u'/');
    auto dialog = f.Open();
    f.Child<QRadioButton>(dialog.get(), "IntoFolder")->setChecked(true);
    dialog->accept();
    EXPECT_EQ(dialog->result(), IDOK);
    EXPECT_EQ(QDir(f.dir.Path()).entryList(QDir::Files), files);
    CPicture cropped(f.picture);
    ASSERT_NE(cropped.GetImage(), nullptr);
    EXPECT_EQ(cropped.GetImage()->size(), QSize(200, 80));
    EXPECT_EQ(f.refreshes, 1);
    ASSERT_TRUE(f.undo.CanUndo(f.picture));
    ASSERT_TRUE(f.undo.Undo(f.picture));
    EXPECT_EQ(FileHash(f.picture), before);
}

} // namespace
