#pragma once

#include "options/DailyPhotoDownloader.h"
#include "options/UpdateCheck.h"

#include <QString>

#include <atomic>

class CPictureLoader;

// What the whole program reads of the running application, without widgets:
// the run-time option flags, the metadata-viewer flag, the update check, the
// daily-photo download (holder of the proxy settings), the pre-loader and the
// main dialog's show state. The application object (COrvantaApp) is the one
// instance; core code reaches it through Current().
class CAppState
{
public:
    // Show commands of the main dialog's show state.
    static constexpr int SW_HIDE = 0;
    static constexpr int SW_SHOW = 5;

    CAppState();
    virtual ~CAppState();

    CAppState(const CAppState&) = delete;
    CAppState& operator=(const CAppState&) = delete;

    // The running application; null before it is made and after it is gone.
    static CAppState* Current();

    // Run-time option flags, not persisted. Automatic upright (Shift+R in the
    // viewer) starts on.
    bool GetAutoUpright() const { return m_autoUpright.load(); }
    void SetAutoUpright(bool on) { m_autoUpright = on; }
    // The copy/move dialog's radio pair: on is its first button (copy); the
    // program starts with the second (move).
    bool GetCopyMoveChoice() const { return m_copyMoveChoice.load(); }
    void SetCopyMoveChoice(bool first) { m_copyMoveChoice = first; }
    // The resize and crop dialogs' radio pairs: off is the second button.
    bool GetResizeChoice() const { return m_resizeChoice.load(); }
    void SetResizeChoice(bool first) { m_resizeChoice = first; }
    bool GetCropChoice() const { return m_cropChoice.load(); }
    void SetCropChoice(bool first) { m_cropChoice = first; }

    // Set while the command-line metadata viewer runs instead of the main
    // dialog: message boxes then come up topmost.
    bool IsMetadataViewer() const { return m_metadataViewer.load(); }
    void SetMetadataViewer(bool on) { m_metadataViewer = on; }

    bool HasSse2() const { return m_sse2; }

    // The update check: result (CUpdateCheck::Result) and status text.
    int GetUpdateResult() const { return m_updateCheck.GetResult(); }
    QString GetUpdateText() const { return m_updateCheck.GetText(); }
    CUpdateCheck& UpdateCheck() { return m_updateCheck; }

    CDailyPhotoDownloader& Downloader() { return m_downloader; }

    // The pre-loader of the next picture; null when there is none (before
    // the main dialog runs, after it, or when it could not be made).
    CPictureLoader* GetPictureLoader() const { return m_pictureLoader; }

    // The show command the main dialog was last shown or hidden with.
    int GetShowState() const { return m_showState.load(); }
    void SetShowState(int showCommand) { m_showState = showCommand; }

protected:
    CPictureLoader* m_pictureLoader = nullptr;

private:
    CDailyPhotoDownloader m_downloader;
    std::atomic<bool> m_autoUpright{true};
    std::atomic<bool> m_copyMoveChoice{false};
    std::atomic<bool> m_resizeChoice{false};
    std::atomic<bool> m_cropChoice{false};
    std::atomic<bool> m_metadataViewer{false};
    bool m_sse2 = false;
    CUpdateCheck m_updateCheck;
    std::atomic<int> m_showState{SW_HIDE};
};
