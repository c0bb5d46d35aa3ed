/*
 * Drives the options sheet and its four pages as a user would, by clicks, keys and OK, and then
 * checks what reached the profile, the shell settings and the main window. The fixture opens the
 * sheet on a chosen page and stands in for the main window, recording the messages sent to it.
 * Message boxes and dialogs run their own event loops, so a test registers a handler with
 * WhenModalIs before the step that opens one; the handler looks at it and closes it. Further tests
 * cover the order of events after OK, the path of the keyboard focus, and pictures of the pages on
 * request.
 */
#include "options/ui/ConfigSheet.h"

#include "base/MessageBoxCodes.h"
#include "base/ui/DlgItem.h"
#include "base/ui/MessageDlg.h"
#include "base/ui/OvFileDialog.h"
#include "base/ui/OvFontDialog.h"
#include "options/FontDescription.h"
#include "options/OptionSettings.h"
#include "options/ShellSettings.h"
#include "options/ui/ConfigDisplayPage.h"
#include "options/ui/ConfigEditPage.h"
#include "options/ui/ConfigNetworkPage.h"
#include "options/ui/ConfigSettingsPage.h"
#include "platform/Profile.h"
#include "platform/RegisteredMessages.h"
#include "support/ModalHelper.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <memory>

// GoogleTest finds this by the namespace of QString, which is the global one, so it has to stand
// outside the unnamed namespace. It makes failed comparisons print readable text.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << text.toStdString();
}

namespace {

// Every value the sheet may write, and the one a test stored itself.
QStringList ProfileKeys()
{
    // The file is read through a separate QSettings, so pending changes must be written out first.
    CProfile::Sync();
    QSettings settings(CProfile::FilePath(), QSettings::IniFormat);
    // Inside the group the keys come back without the section name in front.
    settings.beginGroup(QString::fromLatin1(CProfile::kSection));
    return settings.childKeys();
}

// The texts of the next message box, which is then closed.
struct MessageCatcher
{
    // Create it before the call that shows the box, since that call returns only after the box has
    // closed. The handler writes into this object, which therefore has to live until then.
    MessageCatcher()
    {
        WhenModalIs("CMessageDlg", [this](QWidget* box) {
            text = GetDlgItemText(FindDlgItem(box, kIdMessageText));
            caption = GetDlgItemText(FindDlgItem(box, kIdMessageCaption));
            // Ends the box's own event loop; without it the call under test would not return.
            static_cast<QDialog*>(box)->reject();
        });
    }
    QString text;
    QString caption;
};

// Records the registered messages the sheet sends to the main window.
class MainWindowStandIn : public QObject
{
public:
    // Claims registered messages as handled and passes everything else on, so ordinary QObject
    // events still work.
    bool event(QEvent* event) override
    {
        if (IsRegisteredMessage(event->type())) {
            received << event->type();
            return true;
        }
        return QObject::event(event);
    }
    // The types in the order they arrived, which lets a test check that one message came and no
    // other.
    QList<int> received;
};

class ConfigSheetTest : public ::testing::Test
{
protected:
    // The sheet on screen, on the given page (every page is shown once when
    // all is set, as a user who looked at each of them).
    std::unique_ptr<CConfigSheet> Open(int page = 0, bool all = false)
    {
        auto sheet =
            std::make_unique<CConfigSheet>(nullptr, ConfigSheetHost{&main, nullptr, {}, {}});
        sheet->show();
        // Focus and key tests need a window that is really on screen, not one merely told to show.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        if (all) {
            for (int i = 0; i < 4; ++i)
                sheet->SetActivePage(i);
        }
        sheet->SetActivePage(page);
        return sheet;
    }

    // Looks a control up by id and checks its type too: a control of another class gives null,
    // just as a missing one does, and the message names the id.
    template <class T> static T* Item(QWidget* page, int id)
    {
        T* item = qobject_cast<T*>(FindDlgItem(page, id));
        EXPECT_NE(item, nullptr) << "no control " << id;
        return item;
    }

    UnansweredModalGuard guard;
    MainWindowStandIn main;
};

TEST_F(ConfigSheetTest, OkWithoutChangesWritesOnlyTheStartPage)
{
    CProfile::WriteInt(QStringLiteral("SlideLoop"), 1);
    CProfile::WriteInt(QStringLiteral("ShowFileInfo"), 0);
    // Visiting each page fills its controls from the profile, and filling them must not count as a
    // change.
    auto sheet = Open(CConfigSheet::kEditPage, true);
    EXPECT_FALSE(sheet->ApplyButton()->isEnabled());
    EXPECT_TRUE(sheet->OnOK());
    EXPECT_EQ(sheet->result(), IDOK);

    // The two values stored above plus the page number, which OK writes even when nothing else
    // changed. In the sorted list capitals come before small letters, so activeconfigpage is last.
    QStringList keys = ProfileKeys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("ShowFileInfo"), QStringLiteral("SlideLoop"),
                                 QStringLiteral("activeconfigpage")}));
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("SlideLoop"), 0), 1);
    // The fallback 9 tells a stored 0 from a value that is missing.
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("ShowFileInfo"), 9), 0);
    // With no change there is nothing to announce to the main window.
    EXPECT_TRUE(main.received.isEmpty());

    // The next sheet opens where this one was closed.
    CConfigSheet next(nullptr, ConfigSheetHost{});
    // No page was asked for, so the index can only come from the stored activeconfigpage.
    EXPECT_EQ(next.GetActiveIndex(), CConfigSheet::kEditPage);
}

TEST_F(ConfigSheetTest, ClearingTifDropsBothExtensionsAndItsBit)
{
    auto sheet = Open(CConfigSheet::kSettingsPage);
    CConfigSettingsPage& page = sheet->SettingsPage();
    // The box starts checked, so one click clears it.
    Item<QCheckBox>(&page, kIdTypeTif)->click();
    EXPECT_TRUE(sheet->ApplyButton()->isEnabled());
    EXPECT_TRUE(sheet->OnOK());

    // Starting from 253, clearing the bit of value 8 gives 245, and the other bits stay as they
    // were.
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("FileTypeSupport"), 0), 253 & ~8);
    // One check box stands for two extensions, and both have to leave the set together.
    EXPECT_FALSE(page.GetTypeSet().count(QStringLiteral("tif")));
    EXPECT_FALSE(page.GetTypeSet().count(QStringLiteral("tiff")));
    EXPECT_TRUE(page.GetTypeSet().count(QStringLiteral("jpg")));
    // The main dialog rebuilds its extension set; no viewer, so no question.
    EXPECT_EQ(main.received, QList<int>{WM_VIEW_CFG_CHANGE});
}

TEST_F(ConfigSheetTest, NoPictureTypeIsRefused)
{
    auto sheet = Open(CConfigSheet::kSettingsPage);
    // A click toggles, and the six boxes start checked, so one click on each leaves no type
    // selected.
    for (int id : {kIdTypeJpg, kIdTypeBmp, kIdTypeTif, kIdTypeGif, kIdTypePng, kIdTypeRaw})
        Item<QCheckBox>(&sheet->SettingsPage(), id)->click();
    // Moves away from the page at fault, so that the check below can see OnOK bring it back to the
    // front.
    sheet->SetActivePage(CConfigSheet::kDisplayPage);
    MessageCatcher message;
    EXPECT_FALSE(sheet->OnOK());
    EXPECT_EQ(message.text, QStringLiteral("请至少选择一种图片类型！"));
    EXPECT_EQ(message.caption, QStringLiteral("图片类型选择错误！"));
    // The sheet stays open on the refusing page and nothing was written.
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->GetActiveIndex(), CConfigSheet::kSettingsPage);
    // A refusal by one page stops the writing altogether, so not even the page number is stored.
    EXPECT_FALSE(CProfile::Contains(QStringLiteral("FileTypeSupport")));
    EXPECT_FALSE(CProfile::Contains(QStringLiteral("activeconfigpage")));
}

TEST_F(ConfigSheetTest, SlideWaitTimeLimits)
{
    struct Row
    {
        int seconds;
        // Null marks a value that is accepted.
        const char* refusal;
    };
    const Row rows[] = {{0, "放映等待时间最小不能少于1秒！"},
                        {61, "放映等待时间最大不能超过1分钟！"},
                        {1, nullptr},
                        {60, nullptr}};
    for (const Row& row : rows) {
        // An accepted row stores its seconds, 1 for instance, and the next sheet would open with
        // that in place of the default 3.
        CProfile::Remove(QStringLiteral("SlideWaitTime"));
        auto sheet = Open();
        auto* wait = Item<QSpinBox>(&sheet->DisplayPage(), kIdSlideWait);
        EXPECT_EQ(wait->value(), 3);
        // setValue keeps within the spin box's own range, so that range has to reach 0 and 61 for
        // the refusals to be seen. The limits of 1 and 60 are checked on OK.
        wait->setValue(row.seconds);
        if (row.refusal) {
            MessageCatcher message;
            EXPECT_FALSE(sheet->OnOK()) << row.seconds;
            EXPECT_EQ(message.text, QString::fromUtf8(row.refusal));
            EXPECT_EQ(message.caption, QStringLiteral("幻灯片放映等待时间错误！"));
            // The refused number must not reach the profile.
            EXPECT_FALSE(CProfile::Contains(QStringLiteral("SlideWaitTime")));
        } else {
            EXPECT_TRUE(sheet->OnOK()) << row.seconds;
            EXPECT_EQ(CProfile::GetInt(QStringLiteral("SlideWaitTime"), 0), row.seconds);
        }
    }
    // The arrows keep within the range.
    auto sheet = Open();
    auto* wait = Item<QSpinBox>(&sheet->DisplayPage(), kIdSlideWait);
    wait->setValue(60);
    // Unlike setValue, which takes 61 in the table above, a step from 60 stays at 60.
    wait->stepUp();
    EXPECT_EQ(wait->value(), 60);
}

TEST_F(ConfigSheetTest, DesktopChoicesAreKeptAndAnEmptyWallpaperFolderIsRefused)
{
    testing_support::TempDir empty;
    auto sheet = Open(CConfigSheet::kSettingsPage);
    CConfigSettingsPage& page = sheet->SettingsPage();
    // Answers with an empty folder in place of a real folder dialog, which would wait for a user.
    page.SetFolderChooser([&](QWidget*, const QString&) { return empty.Path(); });
    Item<QCheckBox>(&page, kIdAssocJpg)->click();
    Item<QCheckBox>(&page, kIdBrowserMenu)->click();
    // Checking the random desktop without a folder opens the chooser at once.
    Item<QCheckBox>(&page, kIdRandomDesktop)->click();
    // The folder is taken over at once and is not checked for pictures yet; that happens on OK.
    EXPECT_EQ(page.GetFolder(), empty.Path());
    EXPECT_TRUE(Item<QPushButton>(&page, kIdFolderButton)->isEnabled());
    MessageCatcher message;
    EXPECT_FALSE(sheet->OnOK());
    EXPECT_EQ(message.text, QStringLiteral("您所选择的目录中没有发现图片！"));
    EXPECT_EQ(message.caption, QStringLiteral("设制桌面图片目录错误！"));

    // A second click switches the random desktop off, and with it the demand for pictures in the
    // folder.
    Item<QCheckBox>(&page, kIdRandomDesktop)->click();
    // A catcher serves one box, so the message about the installation needs one of its own.
    MessageCatcher installed;
    EXPECT_TRUE(sheet->OnOK());
    EXPECT_TRUE(installed.text.startsWith(QStringLiteral("安装成功！")))
        << installed.text.toStdString();
    CShellSettings& shell = CShellSettings::Current();
    // The one JPG check box registers four extensions; bmp, whose box was left alone, stays out.
    for (const char* ext : {"jpg", "jpe", "jpeg", "jfif"})
        EXPECT_TRUE(shell.IsAssociated(QString::fromLatin1(ext))) << ext;
    EXPECT_FALSE(shell.IsAssociated(QStringLiteral("bmp")));
    EXPECT_TRUE(shell.IsBrowserMenuInstalled());
    // The fallback is 1, so this passes only if 0 was really written. The folder is kept although
    // the random desktop is off.
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("RandDeskEnable"), 1), 0);
    EXPECT_EQ(CProfile::GetString(QStringLiteral("RandDeskDir")), empty.Path());

    // The next sheet shows what was chosen.
    auto next = Open(CConfigSheet::kSettingsPage);
    EXPECT_TRUE(Item<QCheckBox>(&next->SettingsPage(), kIdAssocJpg)->isChecked());
    EXPECT_TRUE(Item<QCheckBox>(&next->SettingsPage(), kIdBrowserMenu)->isChecked());
}

TEST_F(ConfigSheetTest, ProxyValuesAndThePasswordOutsideTheProfile)
{
    CProfile::WriteInt(QStringLiteral("ProxyEnable"), 1);
    // Stored without a port, so the server field gets the whole text and the port field stays
    // empty. Where there is a port, both share this one value, joined by a colon.
    CProfile::WriteString(QStringLiteral("ProxyServerPort"), QStringLiteral("proxy.lan"));
    auto sheet = Open(CConfigSheet::kNetworkPage);
    QWidget* page = &sheet->NetworkPage();
    auto* server = Item<QLineEdit>(page, kIdProxyServer);
    auto* port = Item<QLineEdit>(page, kIdProxyPort);
    EXPECT_EQ(server->text(), QStringLiteral("proxy.lan"));
    EXPECT_EQ(port->text(), QString());
    EXPECT_TRUE(server->isEnabled());

    // Changed without a port: refused, the focus goes to the port.
    QTest::keyClicks(Item<QLineEdit>(page, kIdProxyUser), QStringLiteral("anna"));
    // Registered before OnOK, which returns only when the box has been closed.
    MessageCatcher missingPort;
    EXPECT_FALSE(sheet->OnOK());
    EXPECT_EQ(missingPort.text, QStringLiteral("请输入代理服务器端口"));

    QTest::keyClicks(port, QStringLiteral("3128"));
    QTest::keyClicks(Item<QLineEdit>(page, kIdPassword), QStringLiteral("s3cret-pw"));
    EXPECT_TRUE(sheet->OnOK());
    // The two fields are joined again: proxy.lan and 3128 become proxy.lan:3128.
    EXPECT_EQ(CProfile::GetString(QStringLiteral("ProxyServerPort")),
              QStringLiteral("proxy.lan:3128"));
    EXPECT_EQ(CProfile::GetString(QStringLiteral("ProxyUser")), QStringLiteral("anna"));
    EXPECT_FALSE(CProfile::Contains(QStringLiteral("ProxyPassword")));
    // Searches the raw file as well, in case the password was written under some other key.
    EXPECT_FALSE(testing_support::ReadFile(CProfile::FilePath()).contains("s3cret"));
    // No keyring answers here: the page says that the password is not kept.
    EXPECT_EQ(sheet->NetworkPage().GetKeyringNote(),
              QStringLiteral("没有可用的系统密钥环：密码不会被保存，需要时将再次询问。"));
}

// The names the file dialog's list shows.
QStringList ShownNames(QFileDialog* files)
{
    QStringList names;
    // The tree view is part of Qt's own file dialog and is found by its object name. If there is
    // none, the list stays empty.
    if (auto* view = files->findChild<QAbstractItemView*>(QStringLiteral("treeView"))) {
        // The model covers more than the folder shown; the view's root index limits the rows to
        // that folder.
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            names << view->model()->index(row, 0, root).data().toString();
    }
    // Makes the result independent of the order in which the view sorts its rows.
    names.sort();
    return names;
}

TEST_F(ConfigSheetTest, EditPageForProgramThreeOpensItsChooser)
{
    testing_support::TempDir tools;
    const QString program = tools.File(QStringLiteral("painter"));
    ASSERT_TRUE(testing_support::WriteFile(program, "#!/bin/sh\n"));
    // The owner's execute permission is what sets this file apart from notes.txt, which must not
    // be offered.
    ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner));
    ASSERT_TRUE(testing_support::WriteFile(tools.File(QStringLiteral("notes.txt")), "x"));
    // Program three already has a path, so the chooser is expected to open in that program's
    // folder.
    CProfile::WriteString(QStringLiteral("file3"), program);
    QString chooserFolder;
    QStringList shown;
    // The chooser opens on top of the sheet, so it is answered first. What it shows is copied into
    // local variables here, because the dialog is gone by the time they are compared.
    WhenModalIs("CovFileDialog", [&](QWidget* dialog) {
        auto* files = static_cast<CovFileDialog*>(dialog);
        EXPECT_EQ(files->objectName(), QStringLiteral("programDialog"));
        EXPECT_EQ(files->windowTitle(), QStringLiteral("Orvanta 打开图片"));
        chooserFolder = files->GetFileDialog()->directory().absolutePath();
        // Programs carry no extension here: the executable files are offered.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !ShownNames(files->GetFileDialog()).isEmpty(); }, 5000));
        shown = ShownNames(files->GetFileDialog());
        files->reject();
        // Registered from inside the first handler, as the sheet gets its turn once the chooser
        // has closed.
        WhenModalIs("CConfigSheet", [](QWidget* sheet) {
            auto* config = static_cast<CConfigSheet*>(sheet);
            EXPECT_EQ(config->GetActiveIndex(), CConfigSheet::kEditPage);
            // The arrays start at 0, so index 2 is program three. The label shows the file name
            // without its folder, unchanged after the chooser was cancelled.
            EXPECT_EQ(GetDlgItemText(FindDlgItem(&config->EditPage(), kIdProgramLabels[2])),
                      QStringLiteral("painter"));
            config->reject();
        });
    });
    // Returns once the handlers have cancelled both dialogs, so what they collected can be checked
    // afterwards. The 3 is the program whose chooser is wanted.
    EXPECT_EQ(RunConfigSheet(nullptr, ConfigSheetHost{}, -1, 3), IDCANCEL);
    // Compared as files and not as text, so two spellings of the same folder count as equal.
    EXPECT_EQ(QFileInfo(chooserFolder), QFileInfo(tools.Path()));
    EXPECT_EQ(shown, QStringList{QStringLiteral("painter")});
}

TEST_F(ConfigSheetTest, EditPageKeepsProgramsAndQuality)
{
    auto sheet = Open(CConfigSheet::kEditPage);
    CConfigEditPage& page = sheet->EditPage();
    EXPECT_EQ(GetDlgItemText(FindDlgItem(&page, kIdProgramLabels[0])),
              QStringLiteral("请选择图片编辑程序"));
    EXPECT_FALSE(Item<QPushButton>(&page, kIdProgramClear[0])->isEnabled());
    // Takes the place of the file dialog; the path is accepted without such a program having to
    // exist.
    page.SetProgramChooser([](QWidget*, const QString&) { return QStringLiteral("/opt/ps/ps"); });
    Item<QPushButton>(&page, kIdProgramButtons[1])->click();
    EXPECT_TRUE(Item<QPushButton>(&page, kIdProgramClear[1])->isEnabled());
    Item<QCheckBox>(&page, kIdNoEditing)->click();
    auto* preset = Item<QComboBox>(&page, kIdQualityPreset);
    preset->setCurrentIndex(3);
    // Qt sends activated for a choice by the user, not for setCurrentIndex, so the test has to
    // send it itself. The preset at index 3 then puts 80 into the quality field.
    Q_EMIT preset->activated(3);
    EXPECT_EQ(Item<QSpinBox>(&page, kIdQualityEdit)->value(), 80);
    EXPECT_TRUE(sheet->OnOK());
    // Counts from 1, unlike the id arrays: the button at index 1 belongs to program two.
    EXPECT_EQ(GetEditorProgramPath(2), QStringLiteral("/opt/ps/ps"));
    // Program one was never chosen, so no empty entry is written for it.
    EXPECT_FALSE(CProfile::Contains(QStringLiteral("file1")));
    EXPECT_FALSE(GetCanDelSetting());
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("ImageDefaultQuality"), 0), 80);
}

TEST_F(ConfigSheetTest, FontDialogWithColourChangesTheFont)
{
    // Takes a family that is installed, as a fixed name could be replaced by another font and fail
    // the comparison below.
    const QString family = QFontDatabase::families().value(0);
    ASSERT_FALSE(family.isEmpty());
    auto sheet = Open();
    WhenModalIs("CovFontDialog", [family](QWidget* dialog) {
        auto* own = static_cast<CovFontDialog*>(dialog);
        QFont font(family);
        font.setPixelSize(48);
        own->GetFontDialog()->setCurrentFont(font);
        // Has to be registered before the click on the colour button, which opens the colour
        // dialog from within this handler.
        WhenModalIs("QColorDialog", [](QWidget* colours) {
            static_cast<QColorDialog*>(colours)->setCurrentColor(QColor(0, 128, 255));
            static_cast<QDialog*>(colours)->accept();
        });
        own->GetColorButton()->click();
        // Accepted last, after the colour dialog has handed its colour back, so OK takes font and
        // colour together.
        static_cast<QDialog*>(own->GetFontDialog())->accept();
    });
    Item<QPushButton>(&sheet->DisplayPage(), kIdPhotoInfoFont)->click();
    EXPECT_TRUE(sheet->OnOK());
    bool show = false;
    FontDescription font;
    COLORREF colour = 0;
    GetPhotoInfoFont(&show, &font, &colour);
    EXPECT_EQ(font.family, family);
    // A lower bound, not the 48 pixels set above.
    EXPECT_GT(font.size, 20);
    EXPECT_EQ(colour, MakeColorRef(0, 128, 255));
    // The other font was not touched.
    EXPECT_FALSE(CProfile::Contains(QStringLiteral("font2")));
}

// The user's next key after OK (Alt+A of the sheet, Enter of the font dialog)
// may be handled before the dialog's modal loop has returned: the choice is
// taken as OK closes the dialog, so that key finds it.
TEST_F(ConfigSheetTest, AKeyRightAfterOkFindsTheChoiceTaken)
{
    auto sheet = Open();
    CConfigDisplayPage& page = sheet->DisplayPage();
    bool modified = false;
    QObject::connect(&page, &CSkinPropertyPage::Modified, [&] { modified = true; });
    // Holds the flag as it was when the next key would be handled. Looking at it after the dialog
    // has returned would not show whether the change came in time.
    bool modifiedAtNextKey = false;
    QColor colourAtNextKey;
    WhenModalIs("CovFontDialog", [&](QWidget* dialog) {
        auto* own = static_cast<CovFontDialog*>(dialog);
        WhenModalIs("QColorDialog", [&](QWidget* colours) {
            static_cast<QColorDialog*>(colours)->setCurrentColor(QColor(0, 128, 255));
            // OK, and queued right behind it what the next key does.
            QMetaObject::invokeMethod(colours, "accept", Qt::QueuedConnection);
            // Qt delivers queued calls of equal priority in the order they were posted, so this
            // runs right behind accept. It reads a colour taken over at that moment and would miss
            // one taken over only after the dialog's loop has returned.
            QMetaObject::invokeMethod(
                own, [&, own] { colourAtNextKey = own->GetColor(); }, Qt::QueuedConnection);
        });
        own->GetColorButton()->click();
        // The same pair for the font dialog: accept first, then a look at whether the page already
        // counts as modified.
        QMetaObject::invokeMethod(own->GetFontDialog(), "accept", Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            &page, [&] { modifiedAtNextKey = modified; }, Qt::QueuedConnection);
    });
    // Returns after the font dialog has closed, by which time both samples have been taken.
    page.OnPhotoInfoFont();
    EXPECT_EQ(colourAtNextKey, QColor(0, 128, 255));
    EXPECT_TRUE(modifiedAtNextKey);
}

TEST_F(ConfigSheetTest, KeyboardReachesTheFontButtonFromTheTabs)
{
    auto sheet = Open();
    // focusWidget looks at the active window, so the sheet is made active without relying on a
    // window manager to do it.
    QApplication::setActiveWindow(sheet.get());
    EXPECT_EQ(QApplication::focusWidget(), sheet->findChild<QTabBar*>());
    QWidget* page = &sheet->DisplayPage();
    // The key goes to whichever widget has the focus now, so each step continues from where the
    // last one led.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), FindDlgItem(page, kIdShowPhotoInfo));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), FindDlgItem(page, kIdPhotoInfoFont));
}

// Pictures of the four pages for a look at their texts and alignment.
TEST_F(ConfigSheetTest, PagesScreenshots)
{
    const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    // Without a target folder the test reports itself as skipped, so normal runs write no
    // pictures.
    if (folder.isEmpty())
        GTEST_SKIP() << "ORVANTA_SCREENSHOT_DIR not set";
    QDir().mkpath(folder);
    auto sheet = Open();
    // In the order of the page indexes, as the loop uses one number for both.
    const char* names[] = {"display", "settings", "edit", "network"};
    for (int i = 0; i < 4; ++i) {
        sheet->SetActivePage(i);
        // Lets the event loop run so that the page just shown is laid out and painted before it is
        // grabbed.
        QTest::qWait(50);
        EXPECT_TRUE(sheet->grab().save(folder + QStringLiteral("/options-%1.png").arg(names[i])));
    }
}

} // namespace
