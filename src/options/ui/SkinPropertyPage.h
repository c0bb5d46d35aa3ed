#pragma once

#include <QWidget>

#include <functional>

class CConfigViewer;

// The base of the option pages. A page reads the stored values into its
// controls when it is first shown (OnInitDialog), keeps a changed flag per
// setting that its controls raise, and writes only the flagged values.
class CSkinPropertyPage : public QWidget
{
    Q_OBJECT

public:
    // onClosed runs when the page goes (the main dialog's tool-busy flag).
    CSkinPropertyPage(int templateId, const QString& title, CConfigViewer* viewer,
                      std::function<void()> onClosed);
    ~CSkinPropertyPage() override;

    int GetTemplateId() const { return m_templateId; }
    const QString& GetTitle() const { return m_title; }
    bool IsInitialised() const { return m_initialised; }
    // Runs OnInitDialog the first time; the sheet calls it when the page shows.
    void EnsureInitialised();

    // Writes the page's changed values, then ResetChangeFlags.
    virtual void SaveSettings() = 0;
    // False keeps the sheet open on this page; the page has said why.
    virtual bool ValidateSettings() = 0;
    // Clears every changed flag of the page.
    virtual bool ResetChangeFlags() = 0;

Q_SIGNALS:
    // A control changed a setting: the sheet enables its Apply button.
    void Modified();

protected:
    virtual void OnInitDialog() = 0;
    void SetModified() { Q_EMIT Modified(); }
    CConfigViewer* Viewer() const { return m_viewer; }

private:
    int m_templateId;
    QString m_title;
    CConfigViewer* m_viewer;
    std::function<void()> m_onClosed;
    bool m_initialised = false;
};
