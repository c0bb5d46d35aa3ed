#pragma once

#include <QAbstractSlider>
#include <QTextEdit>

// The read-only text area of the about and help dialog. Its vertical scroll
// steps by one text line, so that a line step (Up, Down, a wheel notch) moves
// the page by a line whatever the font.
class CHelpRichEditCtrl : public QTextEdit
{
    Q_OBJECT

public:
    explicit CHelpRichEditCtrl(QWidget* parent = nullptr);

    // Scrolls as a scroll bar action would (line, page, top, bottom).
    void Scroll(QAbstractSlider::SliderAction action);
    int ScrollPosition() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void UpdateLineStep();
};
