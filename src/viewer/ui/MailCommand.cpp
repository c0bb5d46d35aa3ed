#include "viewer/ui/MailCommand.h"

#include "batch/ui/MailDlg.h"
#include "browser/PhotoList.h"
#include "viewer/ui/ViewerContext.h"
#include "viewer/ui/ViewerHost.h"

#include <QColor>

bool SendByMail(CViewerContext& view)
{
    CViewerHost* host = view.GetHost();
    if (!host)
        return false;
    CMailSender sender(view.Window(), &host->GetPhotoList());
    view.HidePanels();
    const bool sent = sender.Send();
    view.RestorePanels();
    // The failure says why: a picture that would not shrink, no xdg-email,
    // or no mail client that answered it.
    if (!sent) {
        QString text = QStringLiteral("发送图片失败！");
        if (!sender.GetFailureText().isEmpty())
            text += sender.GetFailureText();
        view.ShowTransientMessage(text, 3000, QColor(255, 0, 0));
    }
    return sent;
}
