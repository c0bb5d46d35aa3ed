#include "batch/ui/MailDlg.h"
#include "base/MessageBoxCodes.h"
#include "base/PhotoScope.h"
#include "base/ui/DlgItem.h"
#include "browser/PhotoList.h"
#include "platform/Profile.h"
#include "support/ModalHelper.h"
#include "support/PictureFolder.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

using testing_support::PictureFolder;
using testing_support::TempDir;

namespace {

template <typename T = QWidget> T* Get(QWidget* dialog, int id)
{
    return qobject_cast<T*>(FindDlgItem(dialog, id));
}

// Puts the profile into a known state before a dialog is built. With the two keys removed the
// dialog falls back to a long edge of 1200 and a quality of 80, and an attachment size of 0 leaves
// the limit unchecked.
void ResetMailProfile(int mode, int attach = 0)
{
    CProfile::WriteInt(QStringLiteral("MailMode"), mode);
    CProfile::WriteInt(QStringLiteral("MailAttachSize"), attach);
    CProfile::Remove(QStringLiteral("MailResizeLength"));
    CProfile::Remove(QStringLiteral("ImageQuality"));
}

} // namespace

TEST(MailDlg, TheStoredSizeModeSetsTheSizeControls)
{
    PictureFolder p({QStringLiteral("a.jpg")});
    const struct
    {
        int mode;
        bool longEdge, sizeChecked, sizeEditOn;
    } cases[] = {{0, false, false, false}, {1, true, false, false}, {2, true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ResetMailProfile(c.mode);
        CMailDlg dialog(nullptr, &p.list, false);
        EXPECT_EQ(dialog.GetTitle(), QStringLiteral("orvanta 发送邮件"));
        EXPECT_EQ(Get<QRadioButton>(&dialog, kIdMailKeepSize)->isChecked(), !c.longEdge);
        EXPECT_EQ(Get<QRadioButton>(&dialog, kIdMailLongEdge)->isChecked(), c.longEdge);
        EXPECT_EQ(Get<QCheckBox>(&dialog, kIdMailSizeCheck)->isChecked(), c.sizeChecked);
        EXPECT_EQ(Get(&dialog, kIdMailLongEdgeEdit)->isEnabled(), c.longEdge);
        EXPECT_EQ(Get(&dialog, kIdMailQuality)->isEnabled(), c.longEdge);
        EXPECT_EQ(Get(&dialog, kIdMailSizeEdit)->isEnabled(), c.sizeEditOn);
        EXPECT_EQ(Get<QLineEdit>(&dialog, kIdMailLongEdgeEdit)->text(), QStringLiteral("1200"));
        // No archiver: no RAR choice.
        EXPECT_FALSE(Get(&dialog, kIdMailRar)->isEnabled());
    }
    ResetMailProfile(0);
    // The last argument says that an archiver is there, which is all that the RAR choice waits for
    // here.
    CMailDlg dialog(nullptr, &p.list, true);
    EXPECT_TRUE(Get(&dialog, kIdMailRar)->isEnabled());
}

TEST(MailDlg, TheAttachmentLimitFollowsTheScope)
{
    PictureFolder p({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
    ResetMailProfile(0, 500);
    // One marked picture: "selected" then means a single picture, just as "current" does, and the
    // limit is of use only where several pictures can be spread over mails.
    p.list.SetMark(2, 1);
    CMailDlg dialog(nullptr, &p.list, false);
    auto* limit = Get<QCheckBox>(&dialog, kIdMailAttachCheck);
    EXPECT_TRUE(limit->isChecked());
    EXPECT_EQ(Get<QLineEdit>(&dialog, kIdMailAttachEdit)->text(), QStringLiteral("500"));
    const struct
    {
        int radio;
        bool enabled;
    } cases[] = {{kIdScopeAll, true}, {kIdScopeCurrent, false}, {kIdScopeSelected, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radio);
        Get<QRadioButton>(&dialog, c.radio)->click();
        EXPECT_EQ(limit->isEnabled(), c.enabled);
        EXPECT_EQ(Get(&dialog, kIdMailAttachEdit)->isEnabled(), c.enabled);
    }
    p.list.SetMark(3, 1);
    // The loop ended on the selected scope, and clicking a radio button that is already checked
    // does not toggle it. Going through "all" makes it a real change, now with two pictures
    // marked.
    Get<QRadioButton>(&dialog, kIdScopeAll)->click();
    Get<QRadioButton>(&dialog, kIdScopeSelected)->click();
    EXPECT_TRUE(limit->isEnabled()) << "two selected pictures may go in several mails";
}

TEST(MailDlg, PresetsAndQualityFollowEachOther)
{
    PictureFolder p({QStringLiteral("a.jpg")});
    ResetMailProfile(1);
    CMailDlg dialog(nullptr, &p.list, false);
    auto* preset = Get<QComboBox>(&dialog, kIdMailPreset);
    auto* quality = Get<QSpinBox>(&dialog, kIdMailQuality);
    EXPECT_EQ(quality->value(), 80);
    EXPECT_EQ(preset->currentIndex(), 3);
    preset->setCurrentIndex(4);
    // setCurrentIndex() alone does not emit activated(), the signal of a choice by the user, so it
    // is sent by hand.
    Q_EMIT preset->activated(4);
    EXPECT_EQ(quality->value(), 92);
    // The other direction: a quality of 30 typed into the spin box moves the list to preset 1.
    quality->setValue(30);
    EXPECT_EQ(preset->currentIndex(), 1);
}

TEST(MailDlg, OkRefusesBadNumbersAndRawResizing)
{
    PictureFolder p({QStringLiteral("a.jpg"), QStringLiteral("b.CR2")});
    // Mode 1 starts every dialog below with resizing on, which the long edge and RAW cases rely
    // on.
    ResetMailProfile(1, 0);
    const struct
    {
        const char* label;
        std::function<void(CMailDlg&)> set;
        const char* notice;
    } cases[] = {
        {"long edge 0", [](CMailDlg& d) { Get<QLineEdit>(&d, kIdMailLongEdgeEdit)->setText("0"); },
         "图片象素参数非法！"},
        {"size limit not a number",
         [](CMailDlg& d) {
             // Mode 1 leaves the size limit unchecked, so this click turns it on and makes its
             // field count.
             Get<QCheckBox>(&d, kIdMailSizeCheck)->click();
             Get<QLineEdit>(&d, kIdMailSizeEdit)->setText("x");
         },
         "图片大小参数非法！"},
        {"attachment limit 0",
         [](CMailDlg& d) {
             // The limit can be checked only when the scope holds several pictures, so the scope
             // changes first.
             Get<QRadioButton>(&d, kIdScopeAll)->click();
             // The scope now includes b.CR2; keeping the size avoids the refusal to resize RAW, so
             // that the bad limit is what OK reports.
             Get<QRadioButton>(&d, kIdMailKeepSize)->click();
             Get<QCheckBox>(&d, kIdMailAttachCheck)->click();
             Get<QLineEdit>(&d, kIdMailAttachEdit)->setText("0");
         },
         "附件大小参数非法！"},
        {"a RAW picture cannot be resized",
         [](CMailDlg& d) { Get<QRadioButton>(&d, kIdScopeAll)->click(); },
         "所选择的图片发送列表中包含原始图片(RAW)，不支持缩放操作！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CMailDlg dialog(nullptr, &p.list, false);
        dialog.show();
        c.set(dialog);
        const std::string notice = ClickForNotice(Get<QPushButton>(&dialog, IDOK));
        EXPECT_NE(notice.find(c.notice), std::string::npos) << notice;
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
    }
    // The attachment case had switched to keeping the size, so storing it would have turned this 1
    // into 0.
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("MailMode"), -1), 1) << "nothing stored";
}

TEST(MailDlg, OkStoresTheChoices)
{
    PictureFolder p({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    ResetMailProfile(0, 0);
    CMailDlg dialog(nullptr, &p.list, true);
    dialog.show();
    // Both pictures have to be in the scope before the attachment limit is clicked below, since a
    // disabled check box ignores click().
    Get<QRadioButton>(&dialog, kIdScopeAll)->click();
    Get<QRadioButton>(&dialog, kIdMailLongEdge)->click();
    Get<QLineEdit>(&dialog, kIdMailLongEdgeEdit)->setText("640");
    Get<QSpinBox>(&dialog, kIdMailQuality)->setValue(60);
    Get<QCheckBox>(&dialog, kIdMailAttachCheck)->click();
    Get<QLineEdit>(&dialog, kIdMailAttachEdit)->setText("2048");
    Get<QCheckBox>(&dialog, kIdMailRar)->click();
    {
        // No notice: nothing waits for one after this test either.
        UnansweredModalGuard guard;
        Get<QPushButton>(&dialog, IDOK)->click();
    }
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.GetSource(), 0);
    // Long edge without the file size check is mode 1; with the check it would be 2.
    EXPECT_EQ(dialog.GetSizeMode(), 1);
    EXPECT_EQ(dialog.GetLongEdge(), 640);
    EXPECT_EQ(dialog.GetAttachLimit(), 2048);
    EXPECT_EQ(dialog.GetQuality(), 60);
    EXPECT_TRUE(dialog.GetPackAsRar());
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("MailMode"), -1), 1);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("MailAttachSize"), -1), 2048);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("MailResizeLength"), -1), 640);
    // The crop dialog reads its quality from this same key, so a quality chosen here is also the
    // one it opens with.
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("ImageQuality"), -1), 60);
}

// "文件不大于" with a limit no quality meets: nothing is handed to a mail
// client, and the failure says which picture could not be made that small.
TEST(MailDlg, ALimitNoQualityMeetsSendsNothingAndSaysWhy)
{
    PictureFolder p({QStringLiteral("a.jpg")});
    ResetMailProfile(2);
    // A mail client that must not be called: it leaves a mark.
    TempDir bin;
    const QString mark = bin.File(QStringLiteral("called"));
    testing_support::WriteFile(bin.File(QStringLiteral("xdg-email")),
                               "#!/bin/sh\ntouch '" + QFile::encodeName(mark) + "'\n");
    // The script must be executable to be started at all, and readable for the shell that runs it.
    QFile::setPermissions(bin.File(QStringLiteral("xdg-email")),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QByteArray savedPath = qgetenv("PATH");
    // The folder goes in front, so a search for xdg-email finds this script before an installed
    // one.
    qputenv("PATH", QFile::encodeName(bin.Path()) + ':' + savedPath);
    // Bound to the dialog's class, so that no other modal window Send() may bring up is taken for
    // it.
    WhenModalIs("CMailDlg", [](QWidget* modal) {
        Get<QRadioButton>(modal, kIdScopeCurrent)->click();
        // One K is less than the picture can be compressed to at any quality, and mode 2 already
        // has the limit checked.
        Get<QLineEdit>(modal, kIdMailSizeEdit)->setText(QStringLiteral("1"));
        Get<QPushButton>(modal, IDOK)->click();
    });
    CMailSender sender(nullptr, &p.list);
    const bool sent = sender.Send();
    // Restored before the checks, so the changed search path does not reach later tests whatever
    // the result is.
    qputenv("PATH", savedPath);
    EXPECT_FALSE(sent);
    EXPECT_EQ(sender.GetFailureText(), QStringLiteral("“a.jpg”无法压缩到 1K 以内"));
    // The script would have created this file, so its absence shows that no mail client was
    // started through xdg-email.
    EXPECT_FALSE(QFileInfo::exists(mark));
}
