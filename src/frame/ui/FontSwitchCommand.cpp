#include "frame/ui/FontSwitchCommand.h"

#include "frame/ui/OrvantaDlg.h"
#include "viewer/ViewerCommands.h"
#include "viewer/ui/PhotoView.h"

void RegisterFontSwitchCommand()
{
    // False lets the viewer say that the folder has no fonts to show.
    CPhotoView::SetToolHandler(viewer_cmd::ID_SWITCH_FONTS, [](CPhotoView&, int) {
        COrvantaDlg* main = COrvantaDlg::Instance();
        if (!main || !main->CurrentFontFolder().HoldsFonts())
            return false;
        main->OpenFontView();
        return true;
    });
}
