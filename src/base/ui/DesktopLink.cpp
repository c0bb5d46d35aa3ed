/*
 * Hands a target to the desktop and, when the result code arrives, either runs the caller's
 * callback or beeps and shows the reason.
 */
#include "base/ui/DesktopLink.h"

#include "base/MessageBoxCodes.h"
#include "base/ShellErrorText.h"
#include "base/ui/MessageDlg.h"
#include "platform/Beep.h"
#include "platform/DesktopOpen.h"

#include <QPointer>
#include <QWidget>

void OpenOrTell(QWidget* owner, const QString& target, std::function<void()> opened)
{
    // The result can come after owner is destroyed; window then reads null, so opened is skipped.
    QPointer<QWidget> window(owner);
    platform::OpenWithDesktop(target, nullptr, [window, opened](int code) {
        if (code > 32) {
            if (opened && window)
                opened();
            return;
        }
        platform::Beep();
        ShowMessageDlg(window.data(), CannotOpenLinkText(code), QStringLiteral("Orvanta"),
                       MB_OK | MB_ICONEXCLAMATION);
    });
}
