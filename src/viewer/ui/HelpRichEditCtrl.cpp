/*
 * Sets up a selectable, read-only text view and keeps its vertical scroll step equal to the line
 * spacing of the current font.
 */
#include "viewer/ui/HelpRichEditCtrl.h"

#include <QEvent>
#include <QScrollBar>

CHelpRichEditCtrl::CHelpRichEditCtrl(QWidget* parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    // Must follow setReadOnly, which resets these flags and would drop keyboard selection.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    UpdateLineStep();
}

void CHelpRichEditCtrl::Scroll(QAbstractSlider::SliderAction action)
{
    verticalScrollBar()->triggerAction(action);
}

int CHelpRichEditCtrl::ScrollPosition() const
{
    return verticalScrollBar()->value();
}

void CHelpRichEditCtrl::changeEvent(QEvent* event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        UpdateLineStep();
}

void CHelpRichEditCtrl::UpdateLineStep()
{
    verticalScrollBar()->setSingleStep(fontMetrics().lineSpacing());
}
