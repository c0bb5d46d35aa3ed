#pragma once

#include "base/ColorRef.h"
#include "options/FontDescription.h"

#include <QFont>

#include <functional>

class QWidget;

// The font of a stored description, with the program's face fallbacks.
QFont FontFromDescription(const FontDescription& description);
// The description of a chosen font; its size in pixels as it is shown here.
FontDescription DescriptionFromFont(const QFont& font);

// The program's font dialog with its colour (CovFontDialog). True when the
// user chose OK; both values are changed only then, and chosen runs then too,
// as the dialog closes: a key the user pressed right after OK (Alt+A of
// the options sheet) finds the choice made.
bool ChooseFontWithColour(QWidget* parent, FontDescription* font, COLORREF* colour,
                          const std::function<void()>& chosen = {});
