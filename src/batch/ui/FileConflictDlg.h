#pragma once

#include "base/ui/SkinDialog.h"
#include "batch/FileConflict.h"
#include "batch/PhotoFileOps.h"

#include <QImage>
#include <QRect>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

inline constexpr int kFileConflictTemplate = 174;
inline constexpr int kIdConflictOverwrite = 1;
inline constexpr int kIdConflictCancel = 2;
inline constexpr int kIdConflictRename = 3;
inline constexpr int kIdConflictSkip = 4;
inline constexpr int kIdConflictAlways = 1083;
inline constexpr int kIdConflictMessage = 1128;
inline constexpr int kIdConflictTargetFrame = 1251;
inline constexpr int kIdConflictSourceFrame = 1252;
inline constexpr int kIdConflictArrow = 1253;
inline constexpr int kIdConflictGroup = 1010;
// The buttons' row: each button at least this wide, right-aligned 22 pixels
// from the dialog's right edge, 6 apart, the row 12 pixels above its bottom.
inline constexpr int kConflictButtonWidth = 72;
inline constexpr int kConflictButtonHeight = 24;

// Asks what to do when a picture is to be copied or moved onto a file that
// exists already: overwrite, skip, rename or cancel the whole run, with
// "总是" for the rest of the run (overwrite and rename only). Both pictures
// are shown side by side, except for a camera RAW source. A policy that
// already says always overwrite or always rename answers at once and the
// dialog is never shown (DoModal returns IDOK straight away).
class CFileConflictDlg : public CSkinDialog
{
    Q_OBJECT

public:
    CFileConflictDlg(QWidget* parent, const QString& source, const QString& target,
                     ConflictPolicy* policy, bool autoRenameMode);
    ~CFileConflictDlg() override;

    int DoModal();
    ConflictAnswer GetAnswer() const { return m_answer; }
    // The path to copy to after a rename (not in automatic-rename mode).
    const QString& GetNewPath() const { return m_newPath; }
    // Whether the previews were made (never for a camera RAW source).
    bool HasPreviews() const { return !m_sourceImage.isNull() || !m_targetImage.isNull(); }

public Q_SLOTS:
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnInitDialog();
    void Answer(ConflictAnswer answer);

    ConflictPolicy* m_policy;
    bool m_autoRename;
    QString m_sourceFolder;
    QString m_targetFolder;
    QString m_sourceName;
    QString m_targetName;
    QString m_sourceExt;
    QString m_targetExt;
    QString m_newPath;
    ConflictAnswer m_answer = kConflictCancel;
    bool m_answeredByPolicy = false;
    QRect m_sourceRect;
    QRect m_targetRect;
    QImage m_sourceImage;
    QImage m_targetImage;

    QPushButton* m_overwrite;
    QPushButton* m_skip;
    QPushButton* m_rename;
    QPushButton* m_cancel;
    QCheckBox* m_always;
    QLabel* m_message;
    QLabel* m_arrow;
    QGroupBox* m_group;
    QWidget* m_sourceFrame;
    QWidget* m_targetFrame;
};

// The owner of the file operations for a window: clashes go to the
// file-conflict dialog, errors to the program's message box.
class CDialogFileOpsOwner : public IFileOpsOwner
{
public:
    explicit CDialogFileOpsOwner(QWidget* parent) : m_parent(parent) {}
    ConflictAnswer AskConflict(const QString& source, const QString& target, ConflictPolicy* policy,
                               bool autoRename, QString* newTarget) override;
    void ShowError(const QString& caption, const QString& text) override;

private:
    QWidget* m_parent;
};
