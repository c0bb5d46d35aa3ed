/*
 * Two routes lead to one options sheet: a handler registered with the viewer, and a direct call
 * that passes the main dialog. Both end in RunSheet, which packs the windows and the folder
 * chooser into a ConfigSheetHost. The handler receives only the viewer, so it searches the
 * top-level windows for the main dialog.
 */
#include "frame/ui/OptionsCommands.h"

#include "base/MessageBoxCodes.h"
#include "batch/ui/CopyMoveDlg.h"
#include "frame/ui/OrvantaDlg.h"
#include "options/ui/ConfigSheet.h"
#include "options/ui/ConfigViewer.h"
#include "viewer/ui/ViewerWindow.h"

#include <QApplication>

namespace {

COrvantaDlg* FindMainDialog()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<COrvantaDlg*>(window))
            return main;
    }
    return nullptr;
}

// The open viewer is the option pages' CConfigViewer itself.
int RunSheet(QWidget* parent, COrvantaDlg* main, CViewerWindow* view, int page, int editProgram)
{
    ConfigSheetHost host;
    host.mainWindow = main;
    host.viewer = view;
    // The search can find no main dialog; setToolBusy then stays unassigned, as the lambda would
    // call through a null pointer.
    if (main)
        host.setToolBusy = [main](bool busy) { main->SetToolBusy(busy); };
    host.chooseFolder = &ChooseToolFolder;
    return RunConfigSheet(parent, host, page, editProgram);
}

} // namespace

QString ChooseToolFolder(QWidget* parent, const QString& start)
{
    CCopyMoveDlg dialog(parent, start, true);
    return dialog.DoModal() == IDOK ? dialog.GetChosenFolder() : QString();
}

void RegisterOptionsCommands()
{
    // An unset editor's key opens the edit page with that program's chooser.
    SetViewerOptionsSheet([](CViewerWindow& view, int program) {
        RunSheet(view.Window(), FindMainDialog(), &view, -1, program);
    });
}

int RunOptionsSheetFor(COrvantaDlg& main, int page, int editProgram)
{
    CViewerWindow* view = main.GetPhotoView();
    // A viewer that exists but is hidden is passed over as parent, yet still reaches the sheet as
    // its viewer.
    QWidget* parent = view && view->Window()->isVisible() ? view->Window() : &main;
    return RunSheet(parent, &main, view, page, editProgram);
}
