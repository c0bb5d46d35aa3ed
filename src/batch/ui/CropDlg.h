#pragma once

#include "base/ui/SkinDialog.h"
#include "batch/CropJob.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class CUndoManager;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// What the crop dialog needs of the viewer that opens it.
struct CropDlgContext
{
    QString picturePath;           // the shown picture
    QString listFolder;            // the folder of the photo list
    bool upright = false;          // the picture is shown turned upright by its orientation
    CUndoManager* undo = nullptr;  // the viewer's edit history; a crop in place needs it
    std::function<void()> refresh; // the picture was cropped in place
    std::function<void(const QString& folder)> recordFolder; // a crop went into that folder
};

// Finishes a crop drawn in the viewer: the output size, JPEG quality, the
// metadata and the shooting-summary strip, and where the result goes (over
// the picture, with an undo copy, or into a folder). OK crops and saves; the
// dialog stays open with its values when anything fails.
class CCropDlg : public CSkinDialog
{
    Q_OBJECT

public:
    static constexpr int kIdKeepExif = 1171;
    static constexpr int kIdFolderText = 1080;
    static constexpr int kIdSizeText = 1081;
    static constexpr int kIdQualityPreset = 1134;
    static constexpr int kIdQuality = 1210;
    static constexpr int kIdChooseFolder = 1221;
    static constexpr int kIdOverwrite = 1223;
    static constexpr int kIdIntoFolder = 1224;
    static constexpr int kIdSummary = 1226;
    static constexpr int kIdSignatureOn = 1229;
    static constexpr int kIdSignature = 1230;
    static constexpr int kIdStripBelow = 1231;
    static constexpr int kIdStripOver = 1232;
    static constexpr int kIdLongEdge = 1233;
    static constexpr int kIdPictureRatio = 1238;
    static constexpr int kIdScreenSize = 1239;
    static constexpr int kIdCustomSize = 1240;

    // cropOnScreen: the selection already clipped to displayRect, where the
    // whole picture of pictureSize pixels is drawn.
    CCropDlg(QWidget* parent, const CropDlgContext& context, const QRect& cropOnScreen,
             const QRect& displayRect, const QSize& pictureSize);
    ~CCropDlg() override;

    QRect GetCropInPicture() const { return m_cropInPicture; }
    QSize GetOutputSize() const { return m_outputSize; }
    int GetQuality() const;
    int GetQualityPreset() const;

    // The folder chooser of button 1221; tests replace it.
    static void SetFolderChooser(std::function<QString(QWidget* parent)> chooser);

public Q_SLOTS:
    void accept() override;

private:
    void OnInitDialog();
    void UpdateEnables();
    void UpdateFolderControls();
    void UpdateSize();
    void OnChooseFolder();
    bool RunCrop();
    CropSizeChoice SizeChoice() const;
    void SetWorking(bool working);

    CropDlgContext m_context;
    QRect m_cropOnScreen;
    QRect m_displayRect;
    QSize m_pictureSize;
    QRect m_cropInPicture;
    QSize m_outputSize;

    QCheckBox* m_keepExif;
    QLabel* m_folderText;
    QLabel* m_sizeText;
    QComboBox* m_preset;
    QSpinBox* m_quality;
    QPushButton* m_chooseFolder;
    QRadioButton* m_overwrite;
    QRadioButton* m_intoFolder;
    QCheckBox* m_summary;
    QCheckBox* m_signatureOn;
    QLineEdit* m_signature;
    QRadioButton* m_stripBelow;
    QRadioButton* m_stripOver;
    QRadioButton* m_pictureRatio;
    QRadioButton* m_screenSize;
    QRadioButton* m_customSize;
    QLineEdit* m_longEdge;
    QList<QWidget*> m_disabledForWork;
};
