#pragma once

#include <QString>

#include <functional>

// The three-way scope of a job: the pictures a batch dialog works on.
enum PhotoScope : int
{
    SCOPE_ALL = 0,
    SCOPE_CURRENT = 1,
    SCOPE_SELECTED = 2,
};

// Control identifiers every dialog with a job scope shares.
inline constexpr int kIdScopeCurrent = 1186;
inline constexpr int kIdScopeSelected = 1187;
inline constexpr int kIdScopeAll = 1188;
inline constexpr int kIdProgress = 1095;

// What the scope radios show, read from the main dialog's photo list.
struct ScopeState
{
    int pictureCount = 0;
    int selectedCount = 0;
    // Base name + "." + extension of the current picture; empty when none.
    QString currentFileName;
    // Selection mark of the current picture; with no current picture, the
    // mark the list remembered for the last one it looked up.
    bool currentMarked = false;
};

// The main dialog installs a reader of its photo list here; until then (and
// after an empty function) the state is empty.
void SetScopeStateSource(std::function<ScopeState()> source);
ScopeState QueryScopeState();

// "当前图片：%s (&C)", "所有选中图片：共%i张 (&S)", "所有图片：共%i张 (&A)".
QString ScopeCurrentText(const QString& fileName);
QString ScopeSelectedText(int selectedCount);
QString ScopeAllText(int pictureCount);

// The radio to check first: the given one, or with 0 the selected pictures
// when the current picture is marked and at least two are, else the current.
int ChooseScopeRadio(const ScopeState& state, int checkId);

// The scope that the checked radios stand for (all wins over selected).
PhotoScope ScopeFromChecks(bool allChecked, bool selectedChecked);

// The number of items a job over the scope runs through: all pictures, the
// selected ones, or 1 for the current picture.
int ScopeItemCount(PhotoScope scope, const ScopeState& state);
