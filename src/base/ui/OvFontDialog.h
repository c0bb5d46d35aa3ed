#pragma once

#include "base/ui/SkinDialog.h"

#include <QColor>
#include <QFont>

class QFontDialog;
class QPushButton;

// The program's font dialog: Qt's own font chooser inside the program's
// skinned dialog ("Orvanta 选择字体和颜色"), with a colour chooser beside it,
// since the program's texts come with a colour.
class CovFontDialog : public CSkinDialog
{
    Q_OBJECT

public:
    CovFontDialog(const QFont& initial, const QColor& colour, QWidget* owner);
    ~CovFontDialog() override;

    QFont GetFont() const { return m_font; }
    QColor GetColor() const { return m_colour; }
    void SetColor(const QColor& colour);
    QFontDialog* GetFontDialog() const { return m_dialog; }
    QPushButton* GetColorButton() const { return m_colourButton; }

private:
    void ChooseColor();

    QFontDialog* m_dialog;
    QPushButton* m_colourButton;
    QFont m_font;
    QColor m_colour;
};
