#pragma once

#include "base/ProgressRange.h"

#include <QColor>
#include <QWidget>

// The program's progress bar: a sunken frame holding a gradient bar and the
// centred text "%d%%, %d of %d", whose colour changes where the bar ends. It
// repaints only when the bar grows by a whole pixel and keeps the user
// interface alive while a job runs on the user-interface thread.
class CFlatProgressCtrl : public QWidget
{
    Q_OBJECT

public:
    explicit CFlatProgressCtrl(QWidget* parent = nullptr);

    void SetRange(int lower, int upper);
    // Each item advances the bar in factor sub-steps; returns the old scale.
    int SetScale(int factor);
    // Returns the old position, or -1 before the control has its window (it
    // was never shown), when nothing is stored.
    int SetPos(int pos);
    int StepIt();
    void ShowText(bool show);

    int GetPos() const { return m_range.GetPos(); }
    const CProgressRange& Range() const { return m_range; }
    bool IsTextShown() const { return m_showText; }
    // The text the bar shows at its position.
    QString Text() const { return m_range.Text(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CProgressRange m_range;
    bool m_showText = true;
    // Width of the bar at the last repaint; -1 forces the next one.
    int m_paintedWidth = -1;
    QColor m_barColor;
    QColor m_background;
    QColor m_textOverEmpty;
    QColor m_textOverBar;
};
