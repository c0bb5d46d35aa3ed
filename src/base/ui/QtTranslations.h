#pragma once

// The program speaks Simplified Chinese whatever the environment's locale
// (LANG=C.UTF-8 included): QLocale's default, which Qt's widgets and ours
// format numbers and dates with, is zh_CN, and Qt's own dialogs (colour,
// font, file choosers) and standard buttons take Qt's Simplified Chinese
// translations (Debian qt6-translations-l10n). False when the translations
// are not on this machine; the locale is set either way.
bool InstallQtTranslations();
