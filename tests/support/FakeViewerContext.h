#pragma once

#include "batch/FileUndoStore.h"
#include "picture/UndoManager.h"
#include "viewer/ui/ViewerContext.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace testing_support {

// What a viewer command acts on, without the viewer: a file named as shown,
// real undo stores, the host given, and a record of what the command told
// the user, opened and asked for. Nothing is drawn or decoded: no picture
// is shown, and the commands that need one find none.
class CFakeViewerContext : public CViewerContext
{
public:
    CFakeViewerContext(CViewerHost* host, const QString& shownPath);

    QWidget* Window() override { return &m_window; }
    CViewerHost* GetHost() const override { return m_host; }
    QString GetFolder() const override;
    QString GetFullPath() const override { return m_path; }
    CExifInfo* GetMetadata() const override { return nullptr; }
    CPicture* ShownPicture() override { return nullptr; }
    CPicture* FullPicture() override { return nullptr; }
    bool IsShowingBackup() const override { return m_showingBackup; }
    void SetShowingBackup(bool on) override { m_showingBackup = on; }
    CUndoManager& GetUndoManager() override { return m_undo; }
    CFileUndoStore& GetFileUndoStore() override { return m_fileUndo; }
    bool ShowTransientMessage(const QString& text, int durationMs, const QColor& colour) override;
    void ShowBandNotice(const QString& text) override { bandNotices << text; }
    void EndBandNotice() override {}
    void HidePanels() override { ++panelsHidden; }
    void RestorePanels() override { --panelsHidden; }
    bool OpenPicture(const QString& folder, const QString& name, const QString& ext,
                     bool force) override;
    void RefreshAfterEdit() override { ++refreshes; }
    void OnFileRenamed(const QString& newName) override;
    void OnCommand(int id) override { commands << id; }
    bool RunOptionsSheet(int) override { return false; }
    bool RefuseChangedFile(const CPicture*) override { return false; }
    bool IsFitMode() const override { return true; }
    platform::FileTime SuspendFileWatch() override { return {}; }
    void ResumeFileWatch(platform::FileTime) override {}
    void ShowTurnedInPlace() override {}

    // The last message, every message in turn, band notices, the pictures
    // opened, the commands asked for, refreshes, and panels hidden now.
    QString Message() const { return messages.isEmpty() ? QString() : messages.last(); }
    QStringList messages;
    QStringList bandNotices;
    QStringList opened;
    QList<int> commands;
    int refreshes = 0;
    int panelsHidden = 0;

private:
    CViewerHost* m_host;
    QString m_path;
    QWidget m_window;
    CUndoManager m_undo;
    CFileUndoStore m_fileUndo;
    bool m_showingBackup = false;
};

} // namespace testing_support
