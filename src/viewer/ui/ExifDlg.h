#pragma once

#include "base/ui/SkinDialog.h"

#include <QRect>

class CExifInfo;
class CExifListCtrl;
class CPicture;
class CPictureBox;
class QCheckBox;
class QLabel;
class QPushButton;

// Control numbers of the metadata dialog (template 194).
inline constexpr int kIdExifList = 1168;
inline constexpr int kIdExifBrief = 1083;
inline constexpr int kIdExifHeading = 1213;
inline constexpr int kIdExifReadsText = 1068;
inline constexpr int kIdExifMakersText = 1079;

// The metadata dialog: every metadata row of one picture, as the brief list or
// the full dump (check box "简洁模式", remembered as the profile value
// `ExifBrief`). Opened with the picture (the command-line viewer) it also shows
// a thumbnail and the grey histogram and stays on top of other windows;
// opened with the metadata alone it lists what the program reads instead.
// The caller owns the metadata object and the picture and keeps them alive.
class CExifDlg : public CSkinDialog
{
    Q_OBJECT

public:
    CExifDlg(QWidget* parent, CExifInfo* info, CPicture* picture);
    ~CExifDlg() override;

    CExifListCtrl* List() const { return m_list; }
    QCheckBox* BriefCheck() const { return m_chkBrief; }
    CPictureBox* PictureBox() const { return m_pictureBox; }
    bool BriefFellBack() const { return m_bBriefFellBack; }
    // The thumbnail and histogram places, in dialog pixels.
    static QRect ThumbRect() { return {40, 5, 100, 70}; }
    static QRect HistogramRect() { return {150, 0, 180, 78}; }

public Q_SLOTS:
    void accept() override;
    void reject() override;
    // The check box was clicked (or Ctrl+E): the other form of the rows.
    void OnBriefToggle();

protected:
    bool PreTranslateMessage(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnInitDialog();
    void SaveBriefSetting();
    void Layout();

    CExifListCtrl* m_list = nullptr;
    QCheckBox* m_chkBrief = nullptr;
    QPushButton* m_ok = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_readsText = nullptr;
    QLabel* m_makersText = nullptr;
    bool m_bBriefFellBack = false;
    CExifInfo* m_pExifInfo;
    CPicture* m_pPicture;
    CPictureBox* m_pictureBox = nullptr;
};
