#include "frame/ui/CommandLineMetadata.h"

#include "base/MessageBoxCodes.h"
#include "base/MetadataViewerFlag.h"
#include "base/ui/MessageDlg.h"
#include "frame/CommandLine.h"
#include "frame/MetadataSource.h"
#include "frame/ui/OrvantaApp.h"
#include "metadata/ExifInfo.h"
#include "picture/Picture.h"
#include "viewer/ui/ExifDlg.h"

namespace {

// Message boxes come up on top while the viewer runs, since it has no main
// window; the flag falls again when it is done.
class CViewerFlagScope
{
public:
    CViewerFlagScope() { SetMetadataViewerFlag(true); }
    ~CViewerFlagScope() { SetMetadataViewerFlag(false); }
    CViewerFlagScope(const CViewerFlagScope&) = delete;
    CViewerFlagScope& operator=(const CViewerFlagScope&) = delete;
};

} // namespace

bool ShowCommandLineMetadata(COrvantaApp& app)
{
    const QString address = app.CommandLine();
    if (!IsAddressCommandLine(address))
        return false;

    app.Downloader().LoadSettings(false);
    CMetadataSource source;
    if (!source.Open(address, app.Downloader().ProxySettings())) {
        ShowMessageDlg(nullptr, address, QStringLiteral("无法获取图片！"), MB_ICONINFORMATION);
        return true;
    }

    CViewerFlagScope topmost;
    CPicture picture(source.Device());
    if (picture.GetStatus() != CPicture::kLoaded) {
        // Pixels that cannot be decoded (a RAW file cut short) may still sit
        // behind metadata that can be read: that is what was asked for.
        CExifInfo fileInfo(source.FilePath(), false);
        if (fileInfo.IsEmpty()) {
            ShowMessageDlg(nullptr, address, QStringLiteral("无法解析的图片格式！"),
                           MB_ICONINFORMATION);
        } else {
            CExifDlg dialog(nullptr, &fileInfo, nullptr);
            // On top as with a picture: the browser that asked stays open.
            dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
            dialog.DoModal();
        }
        return true;
    }
    CExifInfo info(&picture.GetPropertyItems(), source.Device());
    if (info.IsEmpty()) {
        ShowMessageDlg(nullptr, QStringLiteral("本图片没有EXIF/XMP/IPTC信息！"), QString(),
                       MB_ICONINFORMATION);
    } else {
        CExifDlg dialog(nullptr, &info, &picture);
        dialog.DoModal();
    }
    return true;
}
