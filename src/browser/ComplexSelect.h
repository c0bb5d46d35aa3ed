#pragma once

#include "platform/FileStamp.h"
#include "platform/OleDateTime.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <set>
#include <vector>

class CExifInfo;
class CPhotoList;

// The rules of the complex selection (the mode numbers are the dialog's
// radio buttons) and how their matches combine with the marks already set.
namespace complex_select {
constexpr int kModeAll = 1200;
constexpr int kModeNone = 1201;
constexpr int kModeInvert = 1188;
constexpr int kModeByDate = 1202;
constexpr int kModeByTime = 1208;
constexpr int kModeByInfo = 1203;
constexpr int kModeByHand = 1131;
constexpr int kModeByNames = 1204;
constexpr int kModeSave = 1205;
constexpr int kModeLoad = 1209;
constexpr int kModeDelete = 1210;

constexpr int kRelationReselect = 1206;
constexpr int kRelationUnion = 1207;
constexpr int kRelationExclude = 1026;
constexpr int kRelationIntersect = 1027;

// The kinds of information of the by-information rule.
constexpr int kInfoName = 0;
constexpr int kInfoSoftware = 1;
constexpr int kInfoModel = 2;
constexpr int kInfoType = 3;

// The minutes of the time-distance choices, in their list's order.
constexpr int kMinuteChoices[] = {15, 30, 45, 60, 90, 120};
} // namespace complex_select

// What the rules read from the pictures' files of a photo list, read once
// per file and kept: the shooting time, the editing program and the camera
// model. Kept by the file's path; once the list has been read again, a file
// whose stamp changed meanwhile (another picture under its name) is read
// anew, so that every picture is judged by its own.
class CPictureFacts
{
public:
    explicit CPictureFacts(const CPhotoList& list);

    // No value when the file has no readable shooting time.
    std::optional<COleDateTime> ShootingTime(const QString& path);
    // No value when the picture's metadata cannot be read.
    std::optional<QString> Software(const QString& path);
    std::optional<QString> Model(const QString& path);
    // What the caller knows already (the metadata the viewer holds).
    void SetShootingTime(const QString& path, const std::optional<COleDateTime>& time);
    void SetMetadata(const QString& path, const CExifInfo& info);

private:
    struct Facts
    {
        platform::CFileStamp stamp;
        // The list's read the stamp was last compared in.
        unsigned read = 0;
        bool timeRead = false;
        std::optional<COleDateTime> time;
        bool infoRead = false;
        std::optional<QString> software;
        std::optional<QString> model;
    };
    // The facts of the file at path now.
    Facts& At(const QString& path);
    void ReadInfo(const QString& path, Facts& facts);

    const CPhotoList& m_list;
    QHash<QString, Facts> m_facts;
};

struct ComplexSelectParams
{
    int mode = complex_select::kModeAll;
    int relation = complex_select::kRelationReselect;
    COleDateTime from;
    COleDateTime to;
    int minutes = 15;
    QString infoText;
    int infoKind = complex_select::kInfoName;
    QString entriesText;
    bool inOrder = false;
    QString saveName;
    QString loadName;
};

// Applies one rule to a photo list's marks. A rule that cannot run leaves the
// marks as they were and gives false with the message to show (and the
// control to focus).
class CComplexSelect
{
public:
    CComplexSelect(CPhotoList& list, CPictureFacts& facts);

    // Asked before a saved selection of the same name is replaced; without
    // one the answer is no.
    void SetConfirm(std::function<bool(const QString& question)> confirm)
    {
        m_confirm = std::move(confirm);
    }

    bool Apply(const ComplexSelectParams& params);

    const QString& Message() const { return m_message; }
    // The message box style of the message (MB_ICONSTOP ...).
    unsigned MessageStyle() const { return m_messageStyle; }
    // The control to focus after the message, 0 for none.
    int FocusControl() const { return m_focus; }

    // The entries of a text: each line trimmed, empty ones left out, each
    // once, in the order written (a search "in order" follows it).
    static QStringList ReadEntries(const QString& text);

private:
    bool Fail(const QString& message, unsigned style, int focus = 0);
    // Sets or clears marks by the relation for pictures that match.
    void ApplyRelation(int relation, const std::function<bool(int index)>& matches);
    bool SelectByDate(const ComplexSelectParams& params);
    bool SelectByTime(const ComplexSelectParams& params);
    bool SelectByInfo(const ComplexSelectParams& params);
    bool SelectByNames(const ComplexSelectParams& params);
    bool SaveSelection(const ComplexSelectParams& params);
    bool LoadSelection(const ComplexSelectParams& params);
    bool DeleteSelection(const ComplexSelectParams& params);
    void MatchEntries(const QStringList& entries, bool inOrder, int relation);
    int FindEntry(const QString& entry, int from, bool onlySelected) const;
    std::optional<COleDateTime> DateOf(int index);

    CPhotoList& m_list;
    CPictureFacts& m_facts;
    std::function<bool(const QString&)> m_confirm;
    QString m_message;
    unsigned m_messageStyle = 0;
    int m_focus = 0;
};
