#pragma once

#include "base/ui/SkinDialog.h"

#include <QTimer>

class CHelpRichEditCtrl;
class CHyperLink;
class QLabel;

inline constexpr int kIdAboutVersion = 1080;
inline constexpr int kIdAboutGuestbook = 1081;
inline constexpr int kIdAboutHomePage = 1083;
inline constexpr int kIdAboutPhotoOfTheDay = 1084;
inline constexpr int kIdAboutHelp = 1180;
inline constexpr int kIdAboutStatus = 1233;

// The about box and the program's only help: version and build date, three
// links, the update status, and a read-only text area with one page: 0 the
// introduction, 1 the viewer's keys, 2 the font browser's, 3 those of the
// formatted-naming mode of the rename dialog, 4 those of the crop mode.
class CAboutDlg : public CSkinDialog
{
    Q_OBJECT

public:
    static constexpr const char* kGuestbookUrl =
        "https://www.orvanta.com/app/orvanta/guestbook.html";
    static constexpr const char* kHomePageUrl = "https://www.orvanta.com/app/orvanta/";
    // The photo-of-the-day page the daily-photo download reads.
    static constexpr const char* kPhotoOfTheDayUrl =
        "https://www.nationalgeographic.com/photography/photo-of-the-day";
    static constexpr int kStatusTickMs = 1000;

    explicit CAboutDlg(int page, QWidget* parent = nullptr);
    ~CAboutDlg() override;

    int Page() const { return m_page; }
    CHelpRichEditCtrl* GetHelpCtrl() const { return m_help; }
    CHyperLink* GetLink(int id) const;

    // The update status text followed by the hint to the logo.
    static QString StatusLineText();

protected:
    bool PreTranslateMessage(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void OnInitDialog();
    void RefreshStatus();
    void FocusHelp();

    CHyperLink* m_guestbook = nullptr;
    CHyperLink* m_homePage = nullptr;
    CHyperLink* m_photoOfTheDay = nullptr;
    CHelpRichEditCtrl* m_help = nullptr;
    int m_page;
    QLabel* m_version = nullptr;
    QLabel* m_status = nullptr;
    QTimer m_statusTimer;
    // Wheel turns below a whole notch, kept until they make one.
    int m_wheelRest = 0;
};
