#include "viewer/ui/MailCommand.h"

#include "batch/ui/MailDlg.h"
#include "browser/PhotoList.h"
#include "viewer/ui/PhotoView.h"
#include "viewer/ui/ViewerHost.h"

#include <QColor>

bool SendByMail(CPhotoView& view)
{
    CViewerHost* host = view.GetHost();
    if (!host)
        return false;
    bool sent = false;
    view.HidePanels();
    sent = CMailSender(&view, &host->GetPhotoList()).Send();
    view.RestorePanels();
    if (!sent)
        view.ShowTransientMessage(QStringLiteral("发送图片失败！"), CPhotoView::kMessageMs,
                                  QColor(255, 0, 0));
    return sent;
}
