#pragma once

// Qt's own dialogs (colour, font, file choosers) and standard buttons speak
// Chinese, as the rest of the program does: Qt's Simplified Chinese
// translations (Debian qt6-translations-l10n) are installed into the
// application. False when they are not on this machine.
bool InstallQtTranslations();
