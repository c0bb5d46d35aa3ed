#include "frame/ui/OrvantaApp.h"
#include "base/MessageBoxCodes.h"
#include "frame/ui/OrvantaDlg.h"
#include "options/VersionCheck.h"
#include "platform/InstanceGuard.h"
#include "platform/Profile.h"
#include "support/LoopbackHttpServer.h"
#include "viewer/ui/AboutDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

namespace {

// Closes every modal dialog that comes up, then the main dialog (whose loop
// is the program's, though it blocks no other window), and notes which it was.
class ModalCloser
{
public:
    ModalCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) {
                COrvantaApp* app = COrvantaApp::Current();
                COrvantaDlg* main = app ? app->GetMainWnd() : nullptr;
                if (main && main->isVisible()) {
                    seen << QStringLiteral("main");
                    main->close();
                }
                return;
            }
            if (auto* about = qobject_cast<CAboutDlg*>(modal))
                seen << QStringLiteral("about:%1").arg(about->Page());
            else if (qobject_cast<COrvantaDlg*>(modal))
                seen << QStringLiteral("main");
            else
                seen << modal->metaObject()->className();
            modal->close();
        });
        m_timer.start(20);
    }

    QStringList seen;

private:
    QTimer m_timer;
};

class OrvantaAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CProfile::WriteString(QString::fromLatin1(kVersionUrlKey),
                              QStringLiteral("http://127.0.0.1:%1/app/orvanta/version2.asp")
                                  .arg(testing_support::UnusedLoopbackPort()));
    }

    // Runs the program's life in this process with the given arguments.
    // mainResult, when given, receives what the main dialog's loop ended with.
    static bool Run(std::vector<const char*> arguments, int* mainResult = nullptr)
    {
        arguments.insert(arguments.begin(), "orvanta");
        int argc = static_cast<int>(arguments.size());
        COrvantaApp app(argc, const_cast<char**>(arguments.data()));
        EXPECT_EQ(COrvantaApp::Current(), &app);
        app.SetUpdatePause(10);
        const bool again = app.InitInstance();
        if (mainResult)
            *mainResult = app.MainDialogResult();
        return again;
    }
};

TEST_F(OrvantaAppTest, FirstRunShowsTheIntroductionThenTheMainDialog)
{
    ModalCloser closer;
    EXPECT_FALSE(Run({}));
    EXPECT_EQ(closer.seen, (QStringList{QStringLiteral("about:0"), QStringLiteral("main")}));
    EXPECT_EQ(CProfile::GetString(QStringLiteral("Version")), QStringLiteral("4.4d"));
    EXPECT_EQ(CProfile::GetString(QStringLiteral("Default")),
              QCoreApplication::applicationFilePath());
    EXPECT_EQ(COrvantaApp::Current(), nullptr);

    // The program gave its role up on the way out.
    CInstanceGuard guard;
    EXPECT_TRUE(guard.Acquire(QString::fromLatin1(CInstanceGuard::kAppName), QString(), nullptr));
}

TEST_F(OrvantaAppTest, LaterRunKeepsAnyVersion)
{
    CProfile::WriteString(QStringLiteral("Version"), QStringLiteral("4.2"));
    ModalCloser closer;
    EXPECT_FALSE(Run({"/photos/a.jpg"}));
    // The missing folder's notice may come up over the main dialog before the
    // closer sees the dialog itself; no introduction comes either way.
    closer.seen.removeAll(QStringLiteral("CMessageDlg"));
    EXPECT_EQ(closer.seen, QStringList{QStringLiteral("main")});
    EXPECT_EQ(CProfile::GetString(QStringLiteral("Version")), QStringLiteral("4.2"));
}

TEST_F(OrvantaAppTest, AddressOnTheCommandLineLeavesTheFirstRunForLater)
{
    ModalCloser closer;
    EXPECT_FALSE(Run({"http://127.0.0.1:1/photo.jpg"}));
    // Only the metadata viewer's message that the picture could not be had.
    EXPECT_EQ(closer.seen, QStringList{QStringLiteral("CMessageDlg")});
    EXPECT_FALSE(CProfile::Contains(QStringLiteral("Version")));
    EXPECT_FALSE(CProfile::Contains(QStringLiteral("Default")));
}

TEST_F(OrvantaAppTest, RandDesktopShowsNoWindowAndTakesNoRole)
{
    CProfile::WriteString(QStringLiteral("Version"), QStringLiteral("4.4d"));
    CInstanceGuard running;
    ASSERT_TRUE(running.Acquire(QString::fromLatin1(CInstanceGuard::kAppName), QString(), nullptr));
    ModalCloser closer;
    EXPECT_FALSE(Run({"RandDesktop"}));
    EXPECT_TRUE(closer.seen.isEmpty());
    EXPECT_FALSE(CProfile::Contains(QStringLiteral("AnotherPhoto")));
}

TEST_F(OrvantaAppTest, MainDialogLoopOutlivesAHideAndEndsOnlyWhenItCloses)
{
    CProfile::WriteString(QStringLiteral("Version"), QStringLiteral("4.4d"));
    CProfile::Remove(QStringLiteral("ShowTree"));
    bool hadPreloader = false;
    QList<int> states;
    int step = 0;
    int hiddenTicks = 0;
    QTimer timer;
    // One step per tick, so the event loop runs between the hide, the show
    // and the close, as it does when the viewer comes and goes.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* app = COrvantaApp::Current();
        auto* dialog = app ? app->GetMainWnd() : nullptr;
        if (!dialog)
            return;
        if (step == 0 && dialog->isVisible()) {
            hadPreloader = app->GetPictureLoader() != nullptr;
            states << app->GetShowState();
            dialog->ShowDialog(COrvantaDlg::SW_HIDE);
            states << app->GetShowState();
            step = 1;
        } else if (step == 1 && !dialog->isVisible() && ++hiddenTicks == 5) {
            dialog->ShowDialog(COrvantaDlg::SW_SHOW);
            step = 2;
        } else if (step == 2 && dialog->isVisible()) {
            states << app->GetShowState();
            dialog->close();
            step = 3;
        }
    });
    timer.start(20);
    int result = -1;
    EXPECT_FALSE(Run({}, &result));
    EXPECT_EQ(step, 3);
    EXPECT_EQ(hiddenTicks, 5);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(hadPreloader);
    EXPECT_EQ(states, (QList<int>{CAppState::SW_SHOW, CAppState::SW_HIDE, CAppState::SW_SHOW}));
    // The closing steps ran: the dialog was closed, not merely hidden.
    EXPECT_TRUE(CProfile::Contains(QStringLiteral("ShowTree")));
}

TEST_F(OrvantaAppTest, BringToFrontRestoresAMinimisedWindow)
{
    QWidget window;
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());
    COrvantaApp::BringToFront(&window);
    EXPECT_FALSE(window.isMinimized());
}

} // namespace
