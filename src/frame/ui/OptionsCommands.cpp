#include "frame/ui/OptionsCommands.h"

#include "base/MessageBoxCodes.h"
#include "batch/ui/CopyMoveDlg.h"
#include "frame/ui/OrvantaDlg.h"
#include "options/ui/ConfigSheet.h"
#include "options/ui/ConfigViewer.h"
#include "viewer/ui/PhotoView.h"

#include <QApplication>

#include <optional>

namespace {

// The open viewer as the option pages change it.
class CPhotoViewConfigLink : public CConfigViewer
{
public:
    explicit CPhotoViewConfigLink(CPhotoView& view) : m_view(view) {}

    QWidget* Window() override { return &m_view; }
    void SetNameFont(const QFont& font, const QColor& colour) override
    {
        m_view.SetNameFont(font, colour);
    }
    void SetShowNameLine(bool show) override { m_view.SetShowNameLine(show); }
    void SetInfoFont(const QFont& font, const QColor& colour) override
    {
        m_view.SetInfoFont(font, colour);
    }
    void SetInfoMode(int mode) override { m_view.SetInfoMode(mode); }
    void SetHistogramShown(bool show) override { m_view.SetHistogramShown(show); }
    void ReapplyOpeningZoom() override { m_view.ReapplyOpeningZoom(); }
    void Invalidate() override { m_view.update(); }

private:
    CPhotoView& m_view;
};

COrvantaDlg* FindMainDialog()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<COrvantaDlg*>(window))
            return main;
    }
    return nullptr;
}

int RunSheet(QWidget* parent, COrvantaDlg* main, CPhotoView* view, int page, int editProgram)
{
    std::optional<CPhotoViewConfigLink> link;
    if (view)
        link.emplace(*view);
    ConfigSheetHost host;
    host.mainWindow = main;
    host.viewer = link ? &*link : nullptr;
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
    CPhotoView::SetOptionsSheet([](CPhotoView& view, int program) {
        RunSheet(&view, FindMainDialog(), &view, -1, program);
    });
}

int RunOptionsSheetFor(COrvantaDlg& main, int page, int editProgram)
{
    CPhotoView* view = main.GetPhotoView();
    QWidget* parent = view && view->isVisible() ? static_cast<QWidget*>(view) : &main;
    return RunSheet(parent, &main, view, page, editProgram);
}
