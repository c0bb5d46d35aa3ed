#pragma once

#include <QLabel>
#include <QString>

// A one-line label that never runs past its own edge: a text wider than the
// label is shown shortened with "…" (in the middle by default, so that both
// the start of a status line and the end of a file name stay readable). The
// label keeps the whole text (text()) and shows it as its tooltip while it is
// shortened; its width comes from the layout, never from the text.
class CElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit CElidedLabel(QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideMiddle);

    // The text as drawn at the label's present width.
    QString ShownText() const;
    // Each text drawn that differs from the one drawn before goes to the
    // program's test trace (TraceText).
    void SetTraced(bool traced) { m_traced = traced; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode m_mode;
    bool m_traced = false;
    QString m_lastShown;
};
