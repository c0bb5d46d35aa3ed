#pragma once

#include "base/PhotoScope.h"
#include "batch/FolderRename.h"
#include "platform/OleDateTime.h"

#include <QString>

#include <optional>
#include <span>

class CPhotoList;

// Which controls of the rename dialog take input, as the fields decide.
struct RenameEnables
{
    bool formattedCheck = true; // 1035
    bool useDateCheck = true;   // 1185
    bool summary = false;       // 1033
    bool detail = true;         // 1030
    bool number = false;        // 1031
    bool spin = false;          // 1032
    bool datePicker = false;    // 1029
    bool reference = false;     // 1047
    bool timeRadios = false;    // 1042, 1043
    bool precisionRadios = false;
    bool wrongTexts = false; // 1195, 1196
    // The reference previews are shown (the dialog takes its expanded height).
    bool previews = false;
    // 1043 reads "Exif时间优先" in the scopes over several pictures.
    QString shootingLabel;
};

// What OK found for the current picture.
struct RenameCheck
{
    enum Kind
    {
        Unchanged,  // the name stays: nothing to rename
        Forbidden,  // a character a file name cannot hold
        DatedClash, // another picture has this date key and number
        Exhausted,  // every undated number is taken
        Rename      // newPath is free to take
    };
    Kind kind = Unchanged;
    QString newPath;
    // The clashing file's name (DatedClash).
    QString clash;
    // The caption and text of the box that refuses (empty for Unchanged and Rename).
    QString caption;
    QString text;
};

// The two pictures shown beside the name being built: 1-based list positions.
struct NeighbourPair
{
    int first = 0;
    int second = 0;
};

// The fields of the rename dialog and every rule that changes them, without a
// window: opening on a picture, the time rule, the number proposal, the
// enabling rule, building and checking the new name, fitting the name between
// the reference pictures, and the profile values written at OK. The dialog
// shows the fields and passes the user's edits in; the tests drive it alone.
class CRenameForm
{
public:
    // What the dialog is opened on.
    struct Picture
    {
        QString folder;
        QString title; // the file name without its extension
        QString ext;   // without the dot, as on disk
        bool raw = false;
        // The shooting time of the viewer's metadata object, when it has one.
        std::optional<COleDateTime> shootingTime;
    };

    // Opens on the picture: the scope (selected when the current picture is
    // marked and at least two are), the date choice from RenameDateChoice, the
    // fields from the title (or the free name with formatted naming off), the
    // user's values, and the camera-style detail cleared. now is the clock.
    void Open(const Picture& picture, bool formatted, PhotoScope scope, const COleDateTime& now);

    // The user chose the manual date (0) or the shooting time (1). True when
    // the picture has no shooting time and the notice must be shown (the
    // choice then falls back to manual).
    bool ChooseDate(int choice);
    // The user changed the date in the picker, or the precision.
    void SetDate(const COleDateTime& date);
    void SetPrecision(int precision);
    void SetUseDate(bool on);
    void SetScope(PhotoScope scope);
    void SetFormatted(bool on);
    void SetWrongTextMode(bool on);
    void SetUseSummary(bool on) { m_useSummary = on; }
    void SetUseDetail(bool on) { m_useDetail = on; }
    void SetReference(bool on) { m_reference = on; }
    // The user's own edits of the texts and the number (kept for Reset).
    void EditSummary(const QString& text);
    void EditDetail(const QString& text);
    void EditSequence(unsigned sequence);
    void SetWrongTexts(const QString& wrong, const QString& replacement);
    // Puts back the user's number, date, summary and detail.
    void Reset();
    // Ctrl+1 and Ctrl+2: the last caption's summary (detail), or the user's
    // own when the field already holds the last one.
    void ToggleLastSummary();
    void ToggleLastDetail();

    RenameEnables Enables() const;

    // The title the fields describe ("%s+%04u" and the caption part, the
    // undated form, or the free name).
    QString BuildTitle() const;
    QString BuildFileName() const { return BuildTitle() + QLatin1Char('.') + m_picture.ext; }
    // The date key of the chosen precision.
    QString DateKey() const;
    // The checks of OK for the current picture; an undated clash raises the
    // sequence to the free number.
    RenameCheck CheckCurrent();

    // Whether the whole folder runs (scope all, or selected with every
    // picture selected).
    static PhotoScope EffectiveScope(PhotoScope scope, int selectedCount, int pictureCount);
    // The whole-folder rename's parameters from the fields.
    CRenameParams FolderParams(CPhotoList* list) const;
    // Writes the profile values of OK and remembers the date check for the
    // next opening.
    void SaveProfile() const;

    // The reference pictures around a position p of count pictures.
    static NeighbourPair NeighboursAt(int p, int count);
    // Where the name being built sorts among the base names (the neighbours'
    // position once the user changed the key).
    int NamePosition(std::span<const QString> baseNames) const;
    // The fields fitted between two neighbours with dated formatted names;
    // false when either is not one.
    bool FitBetween(const QString& earlierTitle, const QString& laterTitle);
    // Takes over a neighbour's key and caption, numbered just before or after
    // it; beyondTitle is the picture next to it on that side (may be empty).
    bool Adopt(const QString& neighbourTitle, const QString& beyondTitle, bool before);
    // The previews follow the name once its key changed.
    bool TakeKeyChanged()
    {
        const bool changed = m_keyChanged;
        m_keyChanged = false;
        return changed;
    }

    // The remembered state of the date check (the program's run, not the profile).
    static bool RememberedUseDate();
    static void SetRememberedUseDate(bool on);

    // Fields.
    const COleDateTime& Date() const { return m_date; }
    int Precision() const { return m_precision; }
    bool UseDate() const { return m_useDate; }
    unsigned Sequence() const { return m_sequence; }
    const QString& Summary() const { return m_summary; }
    const QString& Detail() const { return m_detail; }
    bool Formatted() const { return m_formatted; }
    int DateChoice() const { return m_dateChoice; }
    PhotoScope Scope() const { return m_scope; }
    bool UseSummary() const { return m_useSummary; }
    bool UseDetail() const { return m_useDetail; }
    bool Reference() const { return m_reference; }
    bool WrongTextMode() const { return m_wrongMode; }
    const QString& WrongText() const { return m_wrong; }
    const QString& Replacement() const { return m_replacement; }
    const Picture& GetPicture() const { return m_picture; }
    QString OldPath() const;
    QString OldFileName() const { return m_picture.title + QLatin1Char('.') + m_picture.ext; }
    // The detail held a camera-made name and was cleared at opening: the
    // summary takes the focus.
    bool DetailCleared() const { return m_detailCleared; }

private:
    void FillFromTitle(const QString& title);
    // The time rule; userClicked shows the notice when there is no shooting time.
    bool ApplyTimeRule(bool userClicked);
    void ApplyScopeRule();
    void ProposeNumber();
    void SaveUserValues();

    Picture m_picture;
    COleDateTime m_date;
    COleDateTime m_now;
    int m_precision = 3;
    bool m_useDate = true;
    unsigned m_sequence = 0;
    QString m_summary;
    QString m_detail;
    bool m_formatted = true;
    int m_dateChoice = 1;
    PhotoScope m_scope = SCOPE_CURRENT;
    bool m_useSummary = true;
    bool m_useDetail = true;
    bool m_reference = false;
    bool m_wrongMode = false;
    QString m_wrong;
    QString m_replacement;
    bool m_keyChanged = false;
    bool m_detailCleared = false;
    // The user's own values.
    unsigned m_userSequence = 0;
    COleDateTime m_userDate;
    QString m_userSummary;
    QString m_userDetail;
};
