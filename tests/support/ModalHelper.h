#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

// Widget tests only. A modal dialog runs its own event loop: one that no test
// answers would hold the test until the test runner's timeout of minutes. The
// helpers here close such a dialog after a few seconds and fail the test with
// what was waited for and what was open.

namespace testing_support {

constexpr int kModalDeadlineMs = 5000;

// Class, title and texts of a window, for a failure message.
inline std::string DescribeWindow(const QWidget* window)
{
    QStringList texts;
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(QString::fromLatin1(window->metaObject()->className()), window->windowTitle(),
             texts.join(QStringLiteral(" | ")))
        .toStdString();
}

// Ends a modal dialog's loop so that the code under test returns.
inline void CloseModal(QWidget* modal)
{
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

// The running test: a timer that outlives its test must not fail the next one.
inline const ::testing::TestInfo* CurrentTest()
{
    return ::testing::UnitTest::GetInstance()->current_test_info();
}

} // namespace testing_support

// Runs action on the modal dialog that the code under test is about to open,
// from inside that dialog's own event loop, as soon as it is up. Without one
// within a few seconds the test fails naming `what`; a dialog the action left
// open is closed at that deadline, failing the test.
inline void WhenModal(std::function<void(QWidget*)> action, const char* what = "a modal dialog")
{
    using namespace testing_support;
    struct Poll
    {
        std::function<void(QWidget*)> action;
        std::string what;
        const ::testing::TestInfo* test = CurrentTest();
        QDeadlineTimer deadline{kModalDeadlineMs};
    };
    auto poll = std::make_shared<Poll>(Poll{std::move(action), what});
    auto step = std::make_shared<std::function<void()>>();
    *step = [poll, weak = std::weak_ptr<std::function<void()>>(step)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            QPointer<QWidget> answered(modal);
            poll->action(modal);
            const int check = int(std::max<qint64>(poll->deadline.remainingTime(), 1000));
            QTimer::singleShot(check, [poll, answered] {
                if (!answered || !answered->isVisible())
                    return;
                if (poll->test == CurrentTest())
                    ADD_FAILURE() << "left open after answering " << poll->what << ": "
                                  << DescribeWindow(answered);
                CloseModal(answered);
            });
            return;
        }
        if (poll->deadline.hasExpired()) {
            if (poll->test == CurrentTest())
                ADD_FAILURE() << "waited " << kModalDeadlineMs / 1000 << " s for " << poll->what
                              << "; none came";
            return;
        }
        if (auto again = weak.lock())
            QTimer::singleShot(5, [again] { (*again)(); });
    };
    QTimer::singleShot(0, [step] { (*step)(); });
}

// Runs action on the next modal dialog of that class once it is up; fails
// the test when none comes within a few seconds.
inline void WhenModalIs(const char* className, std::function<void(QWidget*)> action)
{
    auto deadline = std::make_shared<QElapsedTimer>();
    deadline->start();
    auto step = std::make_shared<std::function<void()>>();
    *step = [=, name = QByteArray(className), weak = std::weak_ptr(step)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && modal->inherits(name.constData())) {
            action(modal);
            return;
        }
        if (deadline->elapsed() > testing_support::kModalDeadlineMs) {
            ADD_FAILURE() << "no " << name.constData() << " came";
            return;
        }
        if (auto again = weak.lock())
            QTimer::singleShot(5, [again] { (*again)(); });
    };
    QTimer::singleShot(0, [step] { (*step)(); });
}

// Clicks the button and returns the class, title and texts of the notice it
// brought (closed at once), or empty when none came.
inline std::string ClickForNotice(QAbstractButton* button)
{
    // The answer outlives this call: when no notice comes, the wait goes on
    // for seconds and must not write into a frame that is gone.
    struct Seen
    {
        bool came = false;
        std::string notice;
    };
    const auto seen = std::make_shared<Seen>();
    QTimer::singleShot(0, [seen] {
        WhenModal(
            [seen](QWidget* modal) {
                seen->came = true;
                seen->notice = testing_support::DescribeWindow(modal);
                testing_support::CloseModal(modal);
            },
            "the notice");
    });
    button->click();
    QTest::qWait(50);
    return seen->came ? seen->notice : std::string();
}

// While it lives, a modal dialog that stays open for a few seconds is closed
// and fails the test with its class, title and texts: for fixtures that open
// windows which no test means to answer.
class UnansweredModalGuard
{
public:
    UnansweredModalGuard()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Check(); });
        m_timer.start(50);
    }

private:
    void Check()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != m_modal) {
            m_modal = modal;
            m_since = QDeadlineTimer(testing_support::kModalDeadlineMs);
            return;
        }
        if (!m_modal || !m_since.hasExpired())
            return;
        ADD_FAILURE() << "a modal dialog nobody answered was open for "
                      << testing_support::kModalDeadlineMs / 1000
                      << " s: " << testing_support::DescribeWindow(m_modal);
        testing_support::CloseModal(m_modal);
        m_modal = nullptr;
    }

    QTimer m_timer;
    QPointer<QWidget> m_modal;
    QDeadlineTimer m_since;
};
