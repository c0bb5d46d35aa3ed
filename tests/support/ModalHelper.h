#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Widget tests only. Runs action on the modal dialog that the code under test is about to open,
// from inside that dialog's own event loop, as soon as it is up.
inline void WhenModal(std::function<void(QWidget*)> action)
{
    struct Poll
    {
        std::function<void(QWidget*)> action;
        QDeadlineTimer deadline{5000};
    };
    auto poll = std::make_shared<Poll>(Poll{std::move(action)});
    auto step = std::make_shared<std::function<void()>>();
    *step = [poll, weak = std::weak_ptr<std::function<void()>>(step)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            poll->action(modal);
            return;
        }
        if (poll->deadline.hasExpired())
            return;
        if (auto again = weak.lock())
            QTimer::singleShot(5, [again] { (*again)(); });
    };
    QTimer::singleShot(0, [step] { (*step)(); });
}
