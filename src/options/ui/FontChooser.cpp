#include "options/ui/FontChooser.h"

#include "base/ui/UiUtils.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QFontInfo>

#include <algorithm>

QFont FontFromDescription(const FontDescription& description)
{
    QFont font;
    InitLogFont(&font, description.size, description.family, description.weight >= 600,
                description.italic, false, false);
    font.setWeight(QFont::Weight(std::clamp(description.weight, 1, 1000)));
    return font;
}

FontDescription DescriptionFromFont(const QFont& font)
{
    FontDescription description;
    description.family = font.family();
    description.size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    description.weight = font.weight();
    description.italic = font.italic();
    return description;
}

bool ChooseFontWithColour(QWidget* parent, FontDescription* font, COLORREF* colour)
{
    // The two dialogs stand in for one font dialog with a colour choice.
    QFontDialog fontDialog(FontFromDescription(*font), parent);
    fontDialog.setObjectName(QStringLiteral("fontDialog"));
    fontDialog.setOption(QFontDialog::DontUseNativeDialog);
    fontDialog.setOption(QFontDialog::ScalableFonts);
    fontDialog.setWindowTitle(QStringLiteral("字体"));
    if (fontDialog.exec() != QDialog::Accepted)
        return false;
    *font = DescriptionFromFont(fontDialog.selectedFont());

    QColorDialog colourDialog(ColorFromColorRef(*colour), parent);
    colourDialog.setObjectName(QStringLiteral("colourDialog"));
    colourDialog.setOption(QColorDialog::DontUseNativeDialog);
    colourDialog.setWindowTitle(QStringLiteral("颜色"));
    if (colourDialog.exec() == QDialog::Accepted && colourDialog.selectedColor().isValid())
        *colour = ColorRefFromColor(colourDialog.selectedColor());
    return true;
}
