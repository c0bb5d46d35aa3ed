#pragma once

#include "fonts/FontPreview.h"
#include "viewer/CommandRow.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <span>

class CFontFolder;
class CFontView;
class CFontViewHost;
class QMenu;

// One command of the font window: the viewer's row type, over this window.
using FontCommandRow = CommandRow<CFontView>;

// The full-screen font browser: one font of the main dialog's font model at
// a time, its sample over a background picture, an information line with
// position, family, size and styles, and short messages. Driven from the
// keyboard (its key map in fonts/FontCommands.h, its command table here),
// the wheel and its context menu; Esc goes back to the main dialog, Ctrl+Tab
// to the picture viewer.
class CFontView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMessageMs = 1000;

    explicit CFontView(CFontViewHost* host);
    ~CFontView() override;

    // A short message in the middle of the window for durationMs.
    void ShowMessage(const QString& text, int durationMs = kMessageMs);
    // The message on screen now; empty once it expired.
    QString GetMessage() const { return m_messageShown ? m_messageText : QString(); }
    // The command table: one row per command, in the order of the context
    // menu, separators included.
    static std::span<const FontCommandRow> CommandRows();
    // The command of a key in the table; 0 when none.
    static int FindCommandByKey(ViewerKeyChord chord);
    // Runs a command of the command table.
    void OnCommand(int id);
    // The context menu as it would open now (the caller owns it).
    QMenu* BuildContextMenu();

    const CFontPreview& GetPreview() const { return m_preview; }
    // What the last paint drew: the information line, the sample text (or
    // the failure text of a font that did not load) and the sample's font.
    QString GetInfoLine() const { return m_infoLine; }
    QString GetDrawnText() const { return m_drawnText; }
    QFont GetSampleFont() const { return m_sampleFont; }
    bool IsInactive() const { return m_inactive; }
    int PaintCount() const { return m_paintCount; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    CFontFolder& Model() const;
    bool PreTranslateMessage(QKeyEvent* event);
    void Navigate(bool moved, bool backward);
    // Alt+F4: the main dialog closes, which ends the program.
    void CloseProgram();
    void OnShowMain();
    // A style on or off, and the window painted anew.
    void ToggleStyle(bool CFontPreview::*style);
    void OnSetText();
    void OnSwitchPictures();
    void OnInstall();
    void OnHelp();
    void ShowContextMenu(const QPoint& globalPos);
    void DragCurrentFile();
    void PaintInfoLine(QPainter& painter);
    void PaintSample(QPainter& painter);
    void PaintMessage(QPainter& painter);
    void UpdateTexts();

    CFontViewHost* m_main;
    QPointer<QObject> m_mainObject; // its window, for the messages to it
    CFontPreview m_preview;
    bool m_inactive = false;
    QImage m_background;
    QFont m_infoFont;
    QFont m_messageFont;
    QTimer m_cursorTimer;
    QTimer m_messageTimer;
    bool m_messageShown = false;
    QString m_messageText;
    QRect m_messageRect;
    // What the last paints showed; kept while the file is gone.
    QString m_family;
    QString m_infoLine;
    QString m_tracedInfoLine;
    bool m_refreshAsked = false;
    QString m_failedText;
    QString m_drawnText;
    QFont m_sampleFont;
    int m_paintCount = 0;
};
