/*
 * Converts between stored font descriptions and QFont, and runs the font dialog on them: the
 * caller's values go in as its starting choice and are overwritten only on OK.
 */
#include "options/ui/FontChooser.h"

#include "base/MessageBoxCodes.h"
#include "base/ui/OvFontDialog.h"
#include "base/ui/UiUtils.h"

#include <QFontDialog>
#include <QFontInfo>

#include <algorithm>

QFont FontFromDescription(const FontDescription& description)
{
    QFont font;
    InitLogFont(&font, description.size, description.family, description.weight >= 600,
                description.italic, false, false);
    // The call above gets only a yes or no split at 600, so the exact weight is set after it: 500
    // passes false, then becomes 500. QFont takes weights from 1 to 1000.
    font.setWeight(QFont::Weight(std::clamp(description.weight, 1, 1000)));
    return font;
}

FontDescription DescriptionFromFont(const QFont& font)
{
    FontDescription description;
    description.family = font.family();
    // pixelSize() is -1 for a font set in points; QFontInfo then gives the pixels in use.
    description.size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    description.weight = font.weight();
    description.italic = font.italic();
    return description;
}

bool ChooseFontWithColour(QWidget* parent, FontDescription* font, COLORREF* colour,
                          const std::function<void()>& chosen)
{
    CovFontDialog dialog(FontFromDescription(*font), ColorFromColorRef(*colour), parent);
    dialog.GetFontDialog()->setOption(QFontDialog::ScalableFonts);
    // Taken as OK closes the dialog, not once its modal loop has returned:
    // events queued behind OK are handled before that return.
    bool taken = false;
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&](int result) {
        if (result != IDOK)
            return;
        taken = true;
        *font = DescriptionFromFont(dialog.GetFont());
        if (dialog.GetColor().isValid())
            *colour = ColorRefFromColor(dialog.GetColor());
        // Runs last, so it can read both new values.
        if (chosen)
            chosen();
    });
    dialog.DoModal();
    return taken;
}
