// The font browser window over the main dialog, on the offscreen platform:
// its keys, menu and wheel, the sample and information line it paints, the
// sample-text commands, installing, fonts that do not load and files that
// go away while shown.
#include "fonts/ui/FontView.h"

#include "base/MessageBoxCodes.h"
#include "base/PathUtils.h"
#include "fonts/FontCommands.h"
#include "fonts/FontFixtures.h"
#include "fonts/FontFolder.h"
#include "fonts/ui/FontTextDlg.h"
#include "frame/ui/OrvantaDlg.h"
#include "platform/Profile.h"
#include "support/FakeViewerHost.h"
#include "support/ModalHelper.h"
#include "viewer/ui/AboutDlg.h"
#include "viewer/ui/PhotoView.h"
#include "viewer/ui/ViewerCommandTable.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <set>
#include <utility>

namespace {

using namespace font_cmd;
using namespace font_fixtures;
using testing_support::CloseModal;
using testing_support::DataPath;
using testing_support::TempDir;

// Profile entry that holds the user's own sample text. The fixture removes it, so each test that
// uses the fixture starts with no text set.
const QString kFontEditInfo = QStringLiteral("FontEditInfo");

// A folder filled by the caller, the main dialog over it and the font
// window open on its fonts.
class FontViewFixture
{
public:
    // The order of the steps matters. Stored text and size are dropped before the window exists,
    // because the size is kept in the profile from one window to the next, and the folder is
    // filled and named there before the dialog is built and opens the font window over it.
    explicit FontViewFixture(const std::function<void(const TempDir& dir)>& fill)
    {
        CProfile::Remove(kFontEditInfo);
        CProfile::Remove(QStringLiteral("FontSizeIndex"));
        fill(dir);
        CProfile::WriteString(QStringLiteral("DirSelected"), dir.Path());
        dialog = std::make_unique<COrvantaDlg>(QString(), nullptr);
        dialog->show();
        dialog->OpenFontView();
        view = dialog->GetFontView();
        EXPECT_NE(view, nullptr);
        // A fixed size, so that the point Wheel() uses, (500, 400), lies inside the window.
        view->setGeometry(0, 0, 1024, 768);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
        // repaint() paints before it returns, where update() would only queue a paint. The helpers
        // below end with it too, so a test can read the sample and the information line straight
        // after a key, a wheel turn or a menu command.
        view->repaint();
    }

    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(view, static_cast<Qt::Key>(key), modifiers);
        view->repaint();
    }
    void Wheel(int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF at(500, 400);
        // Only the angle delta is set, in eighths of a degree: 120 is one notch of a common wheel.
        // Positive turns away from the user and goes to the previous font, negative to the next.
        QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        // Delivered synchronously, so the event may live on the stack.
        QApplication::sendEvent(view, &event);
        view->repaint();
    }
    // Runs the menu item as a click on it would.
    void MenuCommand(int id)
    {
        // The caller owns the menu it gets, and the actions live no longer than the menu, so it
        // has to stay alive until trigger() has returned.
        std::unique_ptr<QMenu> menu(view->BuildContextMenu());
        QAction* action = Find(menu.get(), id);
        // A failed ASSERT leaves this helper only; the test that called it goes on.
        ASSERT_NE(action, nullptr) << id;
        ASSERT_TRUE(action->isEnabled()) << id;
        action->trigger();
        view->repaint();
    }
    static QAction* Find(QMenu* menu, int id)
    {
        // Depth first through the submenus. An action that opens a submenu is searched but never
        // matched itself. An action without data reads as 0, so 0 is no id to search for.
        for (QAction* action : menu->actions()) {
            if (action->menu()) {
                if (QAction* found = Find(action->menu(), id))
                    return found;
            } else if (action->data().toInt() == id) {
                return action;
            }
        }
        return nullptr;
    }
    // The model belongs to the dialog, not to the font window, so the reference does not depend on
    // the window being open.
    CFontFolder& Model() { return dialog->GetFontFolder(); }

    // Members are destroyed from the last to the first: the dialog goes before the folder it
    // shows, and the guard outlives both.
    UnansweredModalGuard guard;
    TempDir dir;
    std::unique_ptr<COrvantaDlg> dialog;
    // Becomes null when the window is destroyed. The tests wait for that to see it close, and must
    // set it again when the dialog opens another font window.
    QPointer<CFontView> view;
};

} // namespace

TEST(FontView, SizeCommandsAndKeysStopAtTheTableEndsAndBackspaceRestores)
{
    FontViewFixture f([](const TempDir& dir) { dir.Copy(GoodFont(), QStringLiteral("mono.ttf")); });
    ASSERT_TRUE(f.view);
    EXPECT_EQ(f.view->GetInfoLine(), QStringLiteral("[1/1] Liberation Mono : 36pt "));
    EXPECT_EQ(f.view->GetSampleFont().pixelSize(), 36);
    // The file's own face: the bold file of its family.
    EXPECT_EQ(f.view->GetSampleFont().styleName(), QStringLiteral("Bold"));

    // One step up from 36 is 42. The three keys after it, the shifted plus, the keypad's plus and
    // the equals key, take one step each and end at 64.
    f.MenuCommand(ID_ZOOM_IN);
    EXPECT_EQ(f.view->GetSampleFont().pixelSize(), 42);
    f.Key(Qt::Key_Plus, Qt::ShiftModifier);
    f.Key(Qt::Key_Plus, Qt::KeypadModifier);
    f.Key(Qt::Key_Equal);
    EXPECT_EQ(f.view->GetSampleFont().pixelSize(), 64);
    // More presses than there are steps left above 64: the surplus ones must leave the size at
    // 120.
    for (int i = 0; i < 10; ++i)
        f.Key(Qt::Key_Plus, Qt::ShiftModifier);
    EXPECT_EQ(f.view->GetPreview().GetSize(), 120);
    EXPECT_EQ(f.view->GetSampleFont().pixelSize(), 120);

    // One menu command and two keys, three steps down from 120, end at 76.
    f.MenuCommand(ID_ZOOM_OUT);
    f.Key(Qt::Key_Minus);
    f.Key(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(f.view->GetSampleFont().pixelSize(), 76);
    for (int i = 0; i < 20; ++i)
        f.Key(Qt::Key_Minus);
    EXPECT_EQ(f.view->GetSampleFont().pixelSize(), 6);
    EXPECT_EQ(f.view->GetInfoLine(), QStringLiteral("[1/1] Liberation Mono : 6pt "));

    // The styles are switched on in part by key and in part by menu, and the line names them in a
    // fixed order: bold, italic, underline, strikeout.
    f.Key(Qt::Key_B, Qt::ControlModifier);
    f.Key(Qt::Key_I, Qt::ControlModifier);
    f.MenuCommand(ID_UNDERLINE);
    f.Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(f.view->GetInfoLine(),
              QStringLiteral("[1/1] Liberation Mono : 6pt bold italic underline strikeout "));
    const QFont styled = f.view->GetSampleFont();
    EXPECT_TRUE(styled.bold() && styled.italic() && styled.underline() && styled.strikeOut());
    {
        // A menu built now, since the check marks are those of the moment it is built.
        std::unique_ptr<QMenu> menu(f.view->BuildContextMenu());
        for (int id : {ID_BOLD, ID_ITALIC, ID_UNDERLINE, ID_STRIKEOUT})
            EXPECT_TRUE(FontViewFixture::Find(menu.get(), id)->isChecked()) << id;
    }

    f.Key(Qt::Key_Backspace);
    EXPECT_EQ(f.view->GetInfoLine(), QStringLiteral("[1/1] Liberation Mono : 36pt "));
    const QFont plain = f.view->GetSampleFont();
    EXPECT_EQ(plain.pixelSize(), 36);
    // Bold is not among these: the file's own face is the Bold style, as the check at the top of
    // the test shows, with or without the switch.
    EXPECT_FALSE(plain.italic() || plain.underline() || plain.strikeOut());

    // The size outlives the window.
    f.Key(Qt::Key_Plus, Qt::ShiftModifier);
    // Closing finishes in the event loop, hence the wait for the pointer to become null. Plus took
    // the restored 36 up to 42, and the index stored for that is 12.
    f.Key(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.view; }));
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("FontSizeIndex"), -1), 12);
}

TEST(FontView, SampleTextCommandsNeverUseTheTextAsAFormat)
{
    FontViewFixture f([](const TempDir& dir) { dir.Copy(GoodFont(), QStringLiteral("mono.ttf")); });
    ASSERT_TRUE(f.view);
    EXPECT_TRUE(f.view->GetDrawnText().startsWith(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ\n")));
    EXPECT_TRUE(f.view->GetDrawnText().contains(QStringLiteral("中文字体示例（Liberation Mono）")));
    std::unique_ptr<QMenu> menu(f.view->BuildContextMenu());
    // The item's label names the text the command would switch to, not the one on show: "custom
    // characters" while the standard set is drawn, "standard character set" once the custom text
    // is.
    EXPECT_EQ(FontViewFixture::Find(menu.get(), ID_STANDARD_TEXT)->text(),
              QStringLiteral("自定义字符    Ctrl+F"));

    // Nothing set: the line that says so.
    f.Key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(f.view->GetDrawnText(),
              QStringLiteral("Sorry, No Information to set to be displayed\n还没有设置显示信息"));
    // reset() deletes the old menu; its label would still be that of the earlier state.
    menu.reset(f.view->BuildContextMenu());
    EXPECT_EQ(FontViewFixture::Find(menu.get(), ID_STANDARD_TEXT)->text(),
              QStringLiteral("标准字符集\tCtrl+F"));
    f.Key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(f.view->GetDrawnText().startsWith(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ\n")));

    // A text of the user's with format directives: drawn as typed, the first
    // "%s" naming the family.
    CProfile::WriteString(kFontEditInfo, QStringLiteral("%s%s %n %x%%"));
    // The profile was written while the window was open, so this passes only if the command reads
    // the stored text when it runs. The second "%s", "%n" and "%%" come through unchanged, with
    // two line breaks added at the end.
    f.Key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(f.view->GetDrawnText(), QStringLiteral("Liberation Mono%s %n %x%%\n\n"));

    // F2: the dialog shows the stored text; OK stores and shows the new one.
    QString shown;
    // Has to be set up before the key press: the modal dialog holds up that call until it is
    // answered. The same holds for the other uses of WhenModal in these tests. By the time the key
    // press returns the callback has run, so the locals it captures by reference are still alive.
    WhenModal(
        [&](QWidget* modal) {
            auto* dialog = qobject_cast<CFontTextDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            auto* edit = dialog->findChild<QPlainTextEdit*>(QStringLiteral("FontTextEdit"));
            shown = edit->toPlainText();
            edit->setPlainText(QStringLiteral("永字八法 %s"));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("IDOK")),
                              Qt::LeftButton);
        },
        "the sample-text dialog");
    f.Key(Qt::Key_F2);
    EXPECT_EQ(shown, QStringLiteral("%s%s %n %x%%"));
    EXPECT_EQ(CProfile::GetString(kFontEditInfo), QStringLiteral("永字八法 %s"));
    // The custom text was on show when F2 was pressed and still is: OK replaces the text without
    // flipping back to the standard sample.
    EXPECT_EQ(f.view->GetDrawnText(), QStringLiteral("永字八法 Liberation Mono\n\n"));
}

TEST(FontView, PagingTheWheelAndTheEnds)
{
    // With 30 fonts a tenth is 3, which makes each Ctrl step below a step of 3 positions.
    FontViewFixture f([](const TempDir& dir) { FillWithCopies(dir, 30); });
    ASSERT_TRUE(f.view);
    EXPECT_TRUE(f.view->GetInfoLine().startsWith(QStringLiteral("[1/30] Liberation Mono")));
    f.Wheel(120);
    EXPECT_EQ(f.view->GetMessage(), QStringLiteral("第一种字体"));
    // From index 0 the steps are: Ctrl and wheel down to 3, wheel down to 4, Ctrl and wheel up to
    // 1, Ctrl+PageDown to 4 again, Right to 5.
    f.Wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(f.Model().GetIndex(), 3);
    f.Wheel(-120);
    EXPECT_EQ(f.Model().GetIndex(), 4);
    f.Wheel(120, Qt::ControlModifier);
    EXPECT_EQ(f.Model().GetIndex(), 1);
    f.Key(Qt::Key_PageDown, Qt::ControlModifier);
    f.Key(Qt::Key_Right);
    EXPECT_EQ(f.Model().GetIndex(), 5);
    EXPECT_TRUE(f.view->GetInfoLine().startsWith(QStringLiteral("[6/30] ")));
    f.Key(Qt::Key_End);
    EXPECT_EQ(f.Model().GetIndex(), 29);
    // Already at the last font: the position stays at 29 and only the message appears.
    f.Key(Qt::Key_PageDown);
    EXPECT_EQ(f.view->GetMessage(), QStringLiteral("最后一种字体"));
    EXPECT_EQ(f.Model().GetIndex(), 29);
    f.Key(Qt::Key_Home);
    EXPECT_EQ(f.Model().GetIndex(), 0);
    // Only the fonts shown were loaded.
    EXPECT_EQ(f.Model().GetLoadedFontIds().size(), 6);

    // The folder holds fonts only, so the switch to the pictures is refused with a message and the
    // font window stays.
    f.Key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(f.view->GetMessage(), QStringLiteral("本目录中没有可以显示的图片"));
    f.Key(Qt::Key_Q);
    EXPECT_EQ(f.view->GetMessage(), QStringLiteral("错误：未定义该快捷键！"));
    // Pressing a modifier alone is swallowed without a message of its own, so the one for Q is
    // still there.
    f.Key(Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(f.view->GetMessage(), QStringLiteral("错误：未定义该快捷键！"));
    // The message goes after its second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.view->GetMessage().isEmpty(); }, 3000));
}

// A file Qt cannot read as one font shows the failure text with its name, in
// its place of the folder; the others still show.
TEST(FontView, FontsThatDoNotLoadShowTheFailureText)
{
    FontViewFixture f([](const TempDir& dir) {
        dir.Copy(DataPath(QStringLiteral("fonts/cut-short.ttf")), QStringLiteral("a.ttf"));
        dir.Copy(DataPath(QStringLiteral("fonts/picture.ttf")), QStringLiteral("b.ttf"));
        dir.Copy(DataPath(QStringLiteral("fonts/TwoFamilies.ttc")), QStringLiteral("c.ttc"));
        // Links whose target is gone, or that point at themselves.
        QFile::link(dir.File(QStringLiteral("gone.ttf")), dir.File(QStringLiteral("d.ttf")));
        // A link to itself can never be resolved, so opening it fails although the folder lists
        // the name.
        QFile::link(dir.File(QStringLiteral("e.ttf")), dir.File(QStringLiteral("e.ttf")));
        dir.Copy(GoodFont(), QStringLiteral("f.ttf"));
    });
    ASSERT_TRUE(f.view);
    f.view->activateWindow();
    // Activation arrives through the event loop, so the test waits for it before it goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.view->IsInactive(); }));
    const char* names[] = {"a.ttf", "b.ttf", "c.ttc", "d.ttf", "e.ttf"};
    for (int i = 0; i < 5; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        // Where no family can be read, the file name stands in its place: for i = 2 the line is
        // "[3/6] c.ttc : 36pt ".
        const QString line = QStringLiteral("[%1/6] %2 : 36pt ").arg(i + 1).arg(name);
        EXPECT_EQ(f.view->GetDrawnText(), QStringLiteral("不支持的格式或图片被破坏：\n") + name);
        EXPECT_EQ(f.view->GetInfoLine(), line);
        // The folder read again shows the same.
        f.Key(Qt::Key_F5);
        EXPECT_EQ(f.view->GetInfoLine(), line);
        EXPECT_EQ(f.view->GetDrawnText(), QStringLiteral("不支持的格式或图片被破坏：\n") + name);
        // A font that failed does not block the way: after the fifth round this reaches f.ttf, the
        // good font at the sixth place.
        f.Key(Qt::Key_PageDown);
    }
    EXPECT_EQ(f.view->GetInfoLine(), QStringLiteral("[6/6] Liberation Mono : 36pt "));
    f.Key(Qt::Key_Home);
    EXPECT_EQ(f.view->GetInfoLine(), QStringLiteral("[1/6] a.ttf : 36pt "));
    // Nothing to install from a file that is no font.
    WhenModal([](QWidget* modal) { CloseModal(modal); }, "the install failure notice");
    f.Key(Qt::Key_I, Qt::AltModifier);
    EXPECT_FALSE(QFile::exists(GetFontsFolder() + QStringLiteral("/a.ttf")));
}

TEST(FontView, InstallingRunsFcCacheAndAnInstalledFontSaysSo)
{
    // A mono.ttf left in the user's font folder would make the font count as installed, and the
    // menu item would be disabled.
    ClearFontsFolder();
    FcCacheStandIn fcCache;
    FontViewFixture f([](const TempDir& dir) { dir.Copy(GoodFont(), QStringLiteral("mono.ttf")); });
    ASSERT_TRUE(f.view);
    f.MenuCommand(ID_INSTALL);
    EXPECT_EQ(f.view->GetMessage(), QStringLiteral("安装字体成功！"));
    // The log has one line for each argument, so this equality means one call with the folder as
    // its only argument.
    EXPECT_EQ(fcCache.Calls(), QStringList{GetFontsFolder()});
    EXPECT_EQ(testing_support::FileHash(GetFontsFolder() + QStringLiteral("/mono.ttf")),
              testing_support::FileHash(GoodFont()));

    // Installed now: the item is greyed and the key says so, changing nothing.
    std::unique_ptr<QMenu> menu(f.view->BuildContextMenu());
    EXPECT_FALSE(FontViewFixture::Find(menu.get(), ID_INSTALL)->isEnabled());
    // The key is not blocked by the greyed menu item. It reaches the command, which answers with a
    // message, and the call count below stays at 1.
    f.Key(Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(f.view->GetMessage(), QStringLiteral("本字体已安装！"));
    EXPECT_EQ(fcCache.Calls().size(), 1);
    ClearFontsFolder();
}

TEST(FontView, AFailedInstallAsksToOpenTheFontFolderAndLeavesNoCopy)
{
    ClearFontsFolder();
    FcCacheStandIn failing(1);
    FontViewFixture f([](const TempDir& dir) { dir.Copy(GoodFont(), QStringLiteral("mono.ttf")); });
    ASSERT_TRUE(f.view);
    QString notice;
    WhenModal(
        [&](QWidget* modal) {
            // The assignment decodes the characters as UTF-8 and copies them, so the temporary
            // string may go at the end of the line.
            notice = testing_support::DescribeWindow(modal).c_str();
            // Answers No to the offer to open the font folder.
            qobject_cast<QDialog*>(modal)->done(IDNO);
        },
        "the install failure notice");
    f.Key(Qt::Key_I, Qt::AltModifier);
    EXPECT_TRUE(notice.contains(QStringLiteral("安装字体失败！您可以按住Ctrl键")))
        << notice.toStdString();
    // fc-cache did run, once, and exited with 1; the copy made before that call must be gone
    // again.
    EXPECT_EQ(failing.Calls().size(), 1);
    EXPECT_FALSE(QFile::exists(GetFontsFolder() + QStringLiteral("/mono.ttf")));
    ClearFontsFolder();
}

// The installed fonts: shown from the user's font folder, nothing to install.
TEST(FontView, TheInstalledFontsAreBrowsedAndNeverInstalledAgain)
{
    FontViewFixture f([](const TempDir& dir) { dir.Copy(GoodFont(), QStringLiteral("mono.ttf")); });
    ASSERT_TRUE(f.view);
    f.dialog->SetCurrentFolder(GetFontsFolder());
    // The font window is open already: this call gives the same window the new folder rather than
    // making a second one.
    f.dialog->OpenFontView();
    ASSERT_EQ(f.dialog->GetFontView(), f.view.data());
    f.view->repaint();
    EXPECT_TRUE(f.Model().IsInstalledMode());
    // The expected list comes from the system the test runs on, through the model's own filter, so
    // no number of fonts is written down here.
    const QStringList families = CFontFolder::InstalledFamilyNames(QFontDatabase::families());
    EXPECT_EQ(f.Model().GetCount(), families.size());
    EXPECT_TRUE(f.view->GetInfoLine().startsWith(QStringLiteral("[1/%1] ").arg(families.size())));
    std::unique_ptr<QMenu> menu(f.view->BuildContextMenu());
    EXPECT_FALSE(FontViewFixture::Find(menu.get(), ID_INSTALL)->isEnabled());
    f.Key(Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(f.view->GetMessage(), QStringLiteral("本字体已安装！"));
    f.Key(Qt::Key_End);
    EXPECT_TRUE(f.view->GetInfoLine().contains(families.last()));
}

// The shown file deleted: the main dialog reads the folder again and the
// font now at that place shows; the last one gone closes the window.
TEST(FontView, AFileThatWentIsReplacedAndAnEmptyFolderClosesTheWindow)
{
    FontViewFixture f([](const TempDir& dir) {
        dir.Copy(DejaVuSans(), QStringLiteral("a.ttf"));
        dir.Copy(GoodFont(), QStringLiteral("b.ttf"));
    });
    ASSERT_TRUE(f.view);
    f.view->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.view->IsInactive(); }));
    ASSERT_TRUE(QFile::remove(f.dir.File(QStringLiteral("a.ttf"))));
    // No key is pressed: a paint alone has to be enough for the window to find its file gone.
    // update() only queues that paint, and the wait runs the event loop until the line shows the
    // font that moved up to the first place.
    f.view->update();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return f.view->GetInfoLine() == QStringLiteral("[1/1] Liberation Mono : 36pt ");
    })) << f.view->GetInfoLine().toStdString();

    ASSERT_TRUE(QFile::remove(f.dir.File(QStringLiteral("b.ttf"))));
    QString notice;
    WhenModal(
        [&](QWidget* modal) {
            notice = testing_support::DescribeWindow(modal).c_str();
            CloseModal(modal);
        },
        "the nothing-to-show notice");
    // With no font left, F5 brings up the notice first. The window closes afterwards, through the
    // event loop, and the main dialog stays.
    f.Key(Qt::Key_F5);
    EXPECT_TRUE(notice.contains(QStringLiteral("没有发现可以显示的图形格式文件或字体文件")))
        << notice.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.view; }));
    EXPECT_TRUE(f.dialog->isVisible());
}

TEST(FontView, EscEnterF1AndTheSwitchesToAndFromTheViewer)
{
    FontViewFixture f([](const TempDir& dir) {
        dir.Copy(GoodFont(), QStringLiteral("mono.ttf"));
        dir.Copy(DataPath(QStringLiteral("canon-ixus.jpg")), QStringLiteral("apple.jpg"));
    });
    ASSERT_TRUE(f.view);
    // Stays -1 if the modal window that opens is not the about dialog, so the check below fails;
    // whatever opens is closed in either case.
    int page = -1;
    WhenModal(
        [&](QWidget* modal) {
            if (auto* about = qobject_cast<CAboutDlg*>(modal))
                page = about->Page();
            CloseModal(modal);
        },
        "the help");
    f.Key(Qt::Key_F1);
    EXPECT_EQ(page, 2);

    f.Key(Qt::Key_Return);
    EXPECT_TRUE(f.dialog->isVisible());
    // Hidden again by hand, so that the visibility check after Escape does not pass merely because
    // Return had shown the dialog.
    f.dialog->ShowDialog(COrvantaDlg::SW_HIDE);

    // Ctrl+Tab: the viewer on the folder's pictures, and back.
    f.Key(Qt::Key_Tab, Qt::ControlModifier);
    // The viewer exists as soon as the key press returns, while the font window is destroyed later
    // in the event loop, hence the wait.
    ASSERT_NE(f.dialog->GetPhotoView(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.view; }));
    CPhotoView* viewer = ViewOf(f.dialog->GetPhotoView());
    QTest::keyClick(viewer, Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_NE(f.dialog->GetFontView(), nullptr);
    EXPECT_EQ(f.dialog->GetPhotoView(), nullptr);
    // The old pointer became null with the first window, and Key() needs a live one.
    f.view = f.dialog->GetFontView();

    f.Key(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.view; }));
    EXPECT_TRUE(f.dialog->isVisible());

    // A font file dropped on the dialog: the font window at that font.
    TempDir other;
    other.Copy(DejaVuSans(), QStringLiteral("a.ttf"));
    other.Copy(GoodFont(), QStringLiteral("b.ttf"));
    // Dropping a single file opens its whole folder with that file selected: b.ttf comes second
    // after a.ttf, so the line begins "[2/2]".
    EXPECT_TRUE(f.dialog->OpenDroppedFiles({other.File(QStringLiteral("b.ttf"))}));
    f.view = f.dialog->GetFontView();
    ASSERT_TRUE(f.view);
    // This window was opened by the dialog and not by the fixture, so the wait and the first paint
    // are done here.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(f.view));
    f.view->repaint();
    EXPECT_EQ(f.view->GetInfoLine(), QStringLiteral("[2/2] Liberation Mono : 36pt "));
}

TEST(FontView, CtrlTabInAViewerOfAFolderWithoutFontsSaysSo)
{
    // The fixture is of no use here, as it expects a font window to open; the guard again comes
    // first and so outlives the dialog.
    UnansweredModalGuard guard;
    TempDir dir;
    dir.Copy(DataPath(QStringLiteral("canon-ixus.jpg")), QStringLiteral("apple.jpg"));
    CProfile::WriteString(QStringLiteral("DirSelected"), dir.Path());
    COrvantaDlg dialog(QString(), nullptr);
    dialog.show();
    dialog.OpenPhotoView();
    CPhotoView* viewer = ViewOf(dialog.GetPhotoView());
    ASSERT_NE(viewer, nullptr);
    QTest::keyClick(viewer, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(viewer->GetTransientMessage(), QStringLiteral("本目录中没有可以显示的字体"));
    EXPECT_EQ(dialog.GetFontView(), nullptr);
    // The refused switch leaves the very same viewer open, not a new one.
    EXPECT_EQ(dialog.GetPhotoView(), viewer);
}

// The key map and the accelerator keys of the window's command rows.
TEST(FontKeys, KeysMapToTheFontCommands)
{
    const Qt::KeyboardModifiers N = Qt::NoModifier;
    const Qt::KeyboardModifiers C = Qt::ControlModifier;
    const Qt::KeyboardModifiers S = Qt::ShiftModifier;
    const Qt::KeyboardModifiers A = Qt::AltModifier;
    const Qt::KeyboardModifiers K = Qt::KeypadModifier;
    using Act = FontKeyAction;
    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        Act action;
        // Zero in the rows whose action is not Command.
        int command;
    } rows[] = {
        {Qt::Key_Plus, S, Act::Command, ID_ZOOM_IN},
        {Qt::Key_Equal, N, Act::Command, ID_ZOOM_IN},
        {Qt::Key_Plus, K, Act::Command, ID_ZOOM_IN},
        {Qt::Key_Plus, C | S, Act::Command, ID_ZOOM_IN},
        {Qt::Key_Minus, N, Act::Command, ID_ZOOM_OUT},
        {Qt::Key_Minus, K, Act::Command, ID_ZOOM_OUT},
        {Qt::Key_Backspace, N, Act::Command, ID_RESTORE},
        {Qt::Key_Tab, N, Act::Command, ID_RESTORE},
        {Qt::Key_Tab, C, Act::Command, ID_SWITCH_PICTURES},
        {Qt::Key_PageDown, N, Act::Command, ID_NEXT},
        {Qt::Key_Right, N, Act::Command, ID_NEXT},
        {Qt::Key_Up, N, Act::Command, ID_PREV},
        {Qt::Key_PageDown, C, Act::Command, ID_FORWARD_TENTH},
        {Qt::Key_Left, C, Act::Command, ID_BACK_TENTH},
        {Qt::Key_Escape, N, Act::Command, ID_EXIT},
        {Qt::Key_Return, N, Act::Command, ID_SHOW_MAIN},
        {Qt::Key_F, C, Act::Command, ID_STANDARD_TEXT},
        {Qt::Key_S, C, Act::Command, ID_STRIKEOUT},
        {Qt::Key_F2, N, Act::Command, ID_SET_TEXT},
        {Qt::Key_I, A, Act::Command, ID_INSTALL},
        {Qt::Key_F1, N, Act::Help, 0},
        {Qt::Key_Menu, N, Act::ContextMenu, 0},
        {Qt::Key_F4, A, Act::CloseProgram, 0},
        {Qt::Key_5, N, Act::Consume, 0},
        {Qt::Key_5, C, Act::Consume, 0},
        {Qt::Key_Shift, S, Act::Consume, 0},
        {Qt::Key_Control, C, Act::Consume, 0},
        {Qt::Key_5, A, Act::Undefined, 0},
        {Qt::Key_Q, N, Act::Undefined, 0},
        {Qt::Key_I, N, Act::Undefined, 0},
        {Qt::Key_PageDown, S, Act::Undefined, 0},
    };
    for (const auto& row : rows) {
        // The decision gets the window's own lookup as a function, so these rows test the key map
        // together with the keys in the command table.
        const FontKeyDecision d = DecideFontKey(ViewerKeyInputFromQt(row.key, row.modifiers),
                                                &CFontView::FindCommandByKey);
        // The enums are compared as int so that a failure prints their numbers; std::hex holds for
        // the modifiers after it as well.
        EXPECT_EQ(int(d.action), int(row.action))
            << std::hex << row.key << " " << int(row.modifiers);
        EXPECT_EQ(d.command, row.command) << std::hex << row.key << " " << int(row.modifiers);
    }
}

// Each command and each key once, and no number the viewer's commands use:
// a number names one command of the program's full-screen windows.
TEST(FontView, EveryCommandAndKeyOnceApartFromTheViewers)
{
    std::set<int> ids;
    std::set<std::pair<unsigned, unsigned>> keys;
    int items = 0;
    for (const FontCommandRow& row : CFontView::CommandRows()) {
        if (row.id == 0) {
            EXPECT_EQ(row.label, nullptr) << "a separator";
            continue;
        }
        // insert() reports false in second for a value already in the set, which is how a repeated
        // id, or below a repeated pair of key and modifiers, is caught.
        EXPECT_TRUE(ids.insert(row.id).second) << row.id;
        EXPECT_NE(row.run, nullptr) << row.id;
        EXPECT_EQ(FindViewerCommand(row.id), nullptr) << row.id;
        // Adds 1 for a row with a menu and 0 for one without.
        items += row.menu != nullptr;
        for (const ViewerKeyChord& key : row.keys) {
            // A key of 0 is an unused slot of the row. Without the skip, the empty slots would
            // count as repeats of each other.
            if (key.key == 0)
                continue;
            EXPECT_TRUE(keys.insert({key.key, key.modifiers}).second)
                << row.id << " " << key.key << " " << key.modifiers;
        }
    }
    EXPECT_EQ(ids.size(), 20u);
    // Of the 20 commands two have no place in the menu. A new command changes the first number,
    // and the second too if it has a menu item.
    EXPECT_EQ(items, 18);
}
