#pragma once

#include "base/ui/SkinDialog.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CCheckListCtrl;
class CPictureBox;
class QCheckBox;
class CElidedLabel;
class QPushButton;

// The pictures of a folder in a check-box list beside a preview of the
// selected one. Without marks it jumps: OK ("查看") hands back the chosen
// picture. With marks it selects: the checks go back into the marks on OK and
// on Esc, not on the Cancel button. The preview is decoded on a worker of its
// own and shows the picture selected last.
class CJumpDlg : public CSkinDialog
{
    Q_OBJECT

public:
    static constexpr int IDC_FORMATTED = 1037;
    static constexpr int IDC_LIST = 1038;
    static constexpr int IDC_PREVIEW = 1039;
    static constexpr int IDC_STATUS = 1064;

    CJumpDlg(QWidget* parent, const QString& folder, const QStringList& baseNames,
             const QStringList& exts, int current, std::vector<unsigned>* marks,
             bool forceFormatted);
    ~CJumpDlg() override;

    // The picture chosen by OK (1-based, in the names given), 0 before.
    int GetChosen() const { return m_nChosen; }
    // In jump mode OK asks whether the list still holds the chosen picture
    // (read again meanwhile); when it does not, the dialog says so and stays.
    void SetStillListed(std::function<bool(int chosen)> listed)
    {
        m_stillListed = std::move(listed);
    }
    bool IsSelectMode() const { return m_bSelectMode; }
    bool IsFilled() const { return m_bFilled; }
    // The picture the preview shows (1-based), 0 for none yet.
    int GetShownIndex() const { return m_nShown; }
    CCheckListCtrl* GetList() const { return m_list; }
    CPictureBox* GetPreview() const { return m_preview; }

    void OnOK();
    void OnCancel();

public Q_SLOTS:
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    bool PreTranslateMessage(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void OnFilled();
    void OnFormattedClicked();
    void EnableControls(bool enable);
    // The preview worker: the newest request wins; a picture that arrives
    // after another was asked for is dropped.
    void RequestPreview(int index);
    void PreviewThreadProc();
    void ShowPreview(int index, const QImage& image, const QString& path);
    void StopPreview();
    // Waits, handling events, until the list's fill has ended.
    void WaitForFill();

    CCheckListCtrl* m_list = nullptr;
    CPictureBox* m_preview = nullptr;
    QCheckBox* m_formatted = nullptr;
    CElidedLabel* m_status = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    int m_nFormatted = 1;
    int m_nCurrent = 0;
    QString m_folder;
    QStringList m_titles;
    QStringList m_exts;
    std::vector<unsigned>* m_pMarks = nullptr;
    std::function<bool(int)> m_stillListed;
    bool m_bSelectMode = false;
    bool m_bForceFormatted = false;
    int m_nChosen = 0;
    bool m_bFilled = false;
    bool m_started = false;
    bool m_closing = false;
    int m_nShown = 0;
    // Shared with the preview worker.
    std::mutex m_previewLock;
    std::condition_variable m_previewWake;
    int m_requested = 0;
    bool m_bStopPreview = false;
    std::thread m_previewThread;
};
