#pragma once

#include "viewer/ViewerKeyMap.h"

#include <QString>

#include <span>
#include <string_view>

class QTextDocument;

// The pages of the about and help dialog.
enum HelpPageNumber : int
{
    kHelpIntroduction = 0,
    kHelpViewer = 1,
    kHelpFontBrowser = 2,
    kHelpFormattedNaming = 3,
    kHelpCrop = 4,
};

// What a key of the viewer's help page does in the viewer: the decision the
// viewer's key map must come to for every key the row lists. Rows of the
// other pages leave it empty (action PassOn).
struct HelpKeyBinding
{
    ViewerKeyAction action = ViewerKeyAction::PassOn;
    int command = 0;          // Command
    bool backward = false;    // StepPictures, PagePictures
    bool backupFirst = false; // ExternalEditor
    bool slideshow = false;   // the keys work while a slideshow runs
};

// One row of a shortcut table, as the page writes it: a section heading on
// the first row of a section (empty otherwise), the description and the
// keys. A row of a viewer command names no keys unless it tells one key of
// several: the page writes the command's keys from the command table.
struct HelpKeyRow
{
    std::string_view section;
    std::string_view description;
    std::string_view keys;
    HelpKeyBinding binding = {};
};

// A shortcut page: its heading line, its rows and whether it ends with the
// line that points to the F1 help of the other pages.
struct HelpKeyPage
{
    std::string_view heading;
    std::span<const HelpKeyRow> rows;
    bool closingLine;
};

// The shortcut page of a page number (1-4); null for the introduction and
// any other number.
const HelpKeyPage* FindHelpKeyPage(int page);
// The keys a row writes.
QString HelpRowKeys(const HelpKeyRow& row);

// The paragraphs of the introduction. Key names stand between braces and
// are written emphasised.
std::span<const std::string_view> IntroductionParagraphs();

// The tab stop of the shortcut rows, in twips (1/1440 inch).
constexpr int kHelpTabStopTwips = 3311;
// The colour of the key column and of the key names in the introduction.
constexpr unsigned kHelpKeyRed = 0, kHelpKeyGreen = 0, kHelpKeyBlue = 100;

// Writes a page into the document (cleared first): the introduction, a
// shortcut page, or nothing for any other number. dpi converts the tab stop.
void FillHelpPage(QTextDocument& document, int page, int dpi);
