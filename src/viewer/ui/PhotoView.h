#pragma once

#include "viewer/ui/PictureBox.h"

#include <QColor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFont>
#include <QPointer>
#include <QString>

class COrvantaDlg;

// The full-screen picture viewer over the main dialog's photo list, in a
// first version: it shows the current picture fitted to the screen, steps
// with Page Up / Page Down (and the arrows, Home, End), shows transient
// messages and closes with Esc. The viewer's own issue completes it (zoom,
// overlays, histogram, crop, the whole command set, the file watch thread).
class CPhotoView : public CPictureBox
{
    Q_OBJECT

public:
    // The command that closes the viewer.
    static constexpr int kCloseCommand = 133;

    explicit CPhotoView(COrvantaDlg* mainDialog);
    ~CPhotoView() override;

    // Shows that picture of the main dialog's photo list; true when what the
    // viewer shows changed. With force false the same file, unchanged on
    // disk, is kept.
    bool OpenPicture(const QString& folder, const QString& name, const QString& ext, bool force);
    // A message over the picture that disappears after the duration.
    bool ShowTransientMessage(const QString& text, int durationMs, const QColor& colour);
    // The message shown now; empty once it expired.
    QString GetTransientMessage() const;
    QString GetFolder() const { return m_folder; }
    QString GetFullPath() const;
    // 0 off, 1 shown, 2 shown on demand.
    void SetInfoMode(int mode) { m_infoMode = mode; }
    void SetInfoFont(const QFont& font, const QColor& colour);
    // Toggles the histogram window (none yet in this version).
    void OnHistogram();
    // Runs a menu command; kCloseCommand closes the viewer.
    void OnCommand(int id);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Step(int result, int end);

    QPointer<COrvantaDlg> m_main;
    QString m_folder;
    QString m_name;
    QString m_ext;
    QDateTime m_fileTime;
    int m_infoMode = 2;
    QFont m_infoFont;
    QColor m_infoColour;
    QString m_message;
    QColor m_messageColour;
    int m_messageDuration = 0;
    QElapsedTimer m_messageClock;
};
