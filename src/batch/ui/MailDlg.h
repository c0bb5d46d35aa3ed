#pragma once

#include "base/ui/SkinDialog.h"

class CPhotoList;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

inline constexpr int kMailTemplate = 210;
inline constexpr int kIdMailKeepSize = 1176;
inline constexpr int kIdMailLongEdge = 1091;
inline constexpr int kIdMailLongEdgeEdit = 1098;
inline constexpr int kIdMailSizeCheck = 1178;
inline constexpr int kIdMailSizeEdit = 1115;
inline constexpr int kIdMailPreset = 1134;
inline constexpr int kIdMailQuality = 1210;
inline constexpr int kIdMailAttachCheck = 1179;
inline constexpr int kIdMailAttachEdit = 1089;
inline constexpr int kIdMailRar = 1172;

// The options of sending pictures by mail: which pictures, at their own size
// or resized to a long edge (and optionally to a file size), the JPEG
// quality, the attachment size limit per mail and packing into a RAR
// archive. OK checks the numbers and stores the choices in the profile.
class CMailDlg : public CSkinDialog
{
    Q_OBJECT

public:
    // archiverFound: whether the RAR choice is offered.
    CMailDlg(QWidget* parent, CPhotoList* list, bool archiverFound);
    ~CMailDlg() override;

    int GetSizeMode() const { return m_sizeMode; }       // 0 unchanged, 1 long edge, 2 file size
    int GetSource() const { return m_source; }           // 0 all, 1 current, 2 selected
    int GetLongEdge() const { return m_longEdge; }       // pixels
    int GetSizeLimit() const { return m_sizeLimit; }     // K
    int GetAttachLimit() const { return m_attachLimit; } // K, 0 none
    int GetQuality() const { return m_quality; }
    bool GetPackAsRar() const { return m_packAsRar; }

public Q_SLOTS:
    void accept() override;

private:
    void OnInitDialog();
    void OnScopeChanged();
    void OnSizeModeChanged();
    void OnPresetChosen(int index);
    void OnQualityEdited(int quality);

    CPhotoList* m_list;
    bool m_archiverFound;
    QRadioButton* m_keepSize = nullptr;
    QRadioButton* m_byLongEdge = nullptr;
    QLineEdit* m_longEdgeEdit = nullptr;
    QCheckBox* m_sizeCheck = nullptr;
    QLineEdit* m_sizeEdit = nullptr;
    QComboBox* m_preset = nullptr;
    QSpinBox* m_qualityEdit = nullptr;
    QCheckBox* m_attachCheck = nullptr;
    QLineEdit* m_attachEdit = nullptr;
    QCheckBox* m_rar = nullptr;

    int m_sizeMode = 0;
    int m_source = 1;
    int m_longEdge = 1200;
    int m_sizeLimit = 1;
    int m_attachLimit = 0;
    int m_quality = 80;
    bool m_packAsRar = false;
};

// The viewer's send-by-mail command (F8): the dialog, then the pictures
// prepared and handed to the mail client.
class CMailSender
{
public:
    CMailSender(QWidget* parent, CPhotoList* list);
    // True when sent or cancelled; false when sending failed.
    bool Send();
    // Why the last Send failed, for the user ("" when it did not).
    const QString& GetFailureText() const { return m_error; }

private:
    bool SendCurrentPicture(int sizeMode, int longEdge, int sizeLimit, bool packAsRar, int quality);
    bool SendPicturesInMails(bool selectedOnly, int sizeMode, int longEdge, int sizeLimit,
                             int attachLimit, bool packAsRar, int quality);
    // Resizes the copies of a temporary list in place; false when cancelled or failed.
    bool ResizeCopies(CPhotoList* copies, int sizeMode, int longEdge, int sizeLimit, int quality);

    QWidget* m_parent;
    CPhotoList* m_list;
    QString m_archiver;
    QString m_error;
};
