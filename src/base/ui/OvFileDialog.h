#pragma once

#include "base/ui/SkinDialog.h"

class QFileDialog;

// The program's open and save dialog: Qt's own (not the desktop's) file
// dialog inside the program's skinned dialog, titled "Orvanta 打开图片" or
// "Orvanta 保存图片". When the dialog first shows its folder, the initial
// file is selected in the list, found by its name with or without its
// extension and without regard to case, and the list takes the keys; later
// folders select nothing.
class CovFileDialog : public CSkinDialog
{
    Q_OBJECT

public:
    // filter: "description|patterns|...||" (NameFiltersFromPairs);
    // initialFolder: the folder shown first when no initial file names one.
    CovFileDialog(bool open, const QString& defaultExt, const QString& initialFile,
                  const QString& filter, QWidget* owner, const QString& initialFolder = {});
    ~CovFileDialog() override;

    // The chosen path after IDOK; empty after a cancel.
    QString GetPathName() const;
    QFileDialog* GetFileDialog() const { return m_dialog; }
    // The name the first folder selected (empty when none was found).
    QString GetFirstSelection() const { return m_firstSelection; }

private:
    void OnFirstFolder(const QString& folder);

    QFileDialog* m_dialog;
    QString m_initialFile;
    QString m_firstSelection;
    bool m_firstFolderDone = false;
    QStringList m_chosen;
};
