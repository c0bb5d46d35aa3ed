/*
 * Shows the metadata of one picture as a scrolling list in a modal-style dialog, with a thumbnail
 * and histogram above it when a decoded picture is given and descriptive labels otherwise. The
 * constructor builds the controls, then fills them from the metadata and the stored brief setting.
 * Toggling the brief box reloads the rows, and both ways of closing write the setting back unless
 * the box still shows a fallback. The list is meant to hold the focus throughout, so navigation
 * keys are turned into scroll actions on it.
 */
#include "viewer/ui/ExifDlg.h"

#include "metadata/ExifInfo.h"
#include "metadata/ExifRows.h"
#include "metadata/ui/ExifListCtrl.h"
#include "picture/Picture.h"
#include "platform/Profile.h"
#include "viewer/DrawHistogram.h"
#include "viewer/ui/PictureBox.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

namespace {

// Template 194 is 318 x 241 dialog units.
constexpr QSize kDialogSize(477, 392);
// The top 112 pixels belong to the labels, whose last one ends at 64 + 46 = 110, or to the
// thumbnail and histogram, which end above 80.
constexpr int kListTop = 112;

const QString kBriefKey = QStringLiteral("ExifBrief");

// The number becomes the object name, so a label can be found by its control number. The parent
// owns the label.
QLabel* MakeStatic(QWidget* parent, int id, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::number(id));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

CExifDlg::CExifDlg(QWidget* parent, CExifInfo* info, CPicture* picture)
    : CSkinDialog(194, parent), m_pExifInfo(info),
      // A picture that could not be decoded has no thumbnail to show: the
      // dialog is then the one of the metadata alone.
      m_pPicture(picture && picture->GetStatus() == CPicture::kLoaded ? picture : nullptr)
{
    SetTitle(QStringLiteral("Orvanta EXIF/XMP/IPTC/GPS/ICC属性"));

    m_list = new CExifListCtrl(this);
    m_list->setObjectName(QString::number(kIdExifList));
    m_heading = MakeStatic(this, kIdExifHeading, QStringLiteral("EXIF信息"));
    m_readsText = MakeStatic(this, kIdExifReadsText,
                             QStringLiteral(" · EXIF2.2/IPC/XMP/GPS/ICC标记\r\n"
                                            " · Photoshop保存质量/网页保存质量"));
    m_makersText =
        MakeStatic(this, kIdExifMakersText,
                   QStringLiteral(" · Nikon/Canon/Fuji/Minolta/Konica Minolta/Panasonic/Olympus/ "
                                  "Pentax/Epson/Sigma/Sony/CASIO/Leica/Kodak/Leaf/Hasselblad/ "
                                  "Mamiya/Samsung/JVC/Victor(含RAW格式)厂商标记"));
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("1"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &CExifDlg::accept);
    m_chkBrief = new QCheckBox(QStringLiteral("简洁模式(&E)"), this);
    m_chkBrief->setObjectName(QString::number(kIdExifBrief));
    connect(m_chkBrief, &QCheckBox::clicked, this, &CExifDlg::OnBriefToggle);

    // Layout uses every control without a null check, so sizing and filling come after all of them
    // exist.
    resize(kDialogSize);
    OnInitDialog();
}

CExifDlg::~CExifDlg() = default;

void CExifDlg::OnInitDialog()
{
    setWindowTitle(QStringLiteral("Orvanta 4.4d EXIF/XMP/IPTC/GPS/ICC浏览"));

    const QImage* image = m_pPicture ? m_pPicture->GetImage() : nullptr;
    // The labels and the thumbnail share the same area, so only one set is visible. The image can
    // still be null here, in which case the box stays empty and no histogram is calculated.
    if (m_pPicture) {
        m_heading->hide();
        m_readsText->hide();
        m_makersText->hide();
        m_pictureBox = new CPictureBox(false, this);
        m_pictureBox->setObjectName(QStringLiteral("exifView"));
        m_pictureBox->setGeometry(ThumbRect());
        if (image)
            m_pictureBox->ShowImage(*image, m_pPicture->GetPath());
        m_pictureBox->show();
        if (image)
            m_pPicture->GetHistogram().Calculate(*image, true);
    } else {
        m_heading->setText(QStringLiteral("Orvanta 4.4d 支持解析："));
    }

    const bool brief = CProfile::GetInt(kBriefKey, 1) != 0;
    ExifRows rows;
    if (m_pExifInfo)
        rows = LoadExifRows(*m_pExifInfo, brief);
    // The loader may return another form than the one asked for. The box then follows the rows,
    // and the flag keeps that state from being saved as a choice. setChecked does not emit
    // clicked, so OnBriefToggle does not run and clear the flag.
    m_bBriefFellBack = rows.fellBack;
    m_chkBrief->setChecked(rows.brief);
    m_list->SetRows(rows);
    m_list->setFocus();

    // Changing a window flag hides a window already on screen, so this belongs before the dialog
    // is shown.
    if (m_pPicture)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    Layout();
}

// Only the list grows in both directions. At 477 x 392 it gets 477 - 43 = 434 by 392 - 112 - 42 =
// 238 pixels and ends at 350, above the check box at 358. The thumbnail keeps its fixed place.
void CExifDlg::Layout()
{
    const int w = width();
    const int h = height();
    m_heading->setGeometry(40, 6, 175, 20);
    m_readsText->setGeometry(40, 30, w - 48, 34);
    m_makersText->setGeometry(40, 64, w - 48, 46);
    m_list->setGeometry(35, kListTop, w - 35 - 8, h - kListTop - 42);
    m_chkBrief->setGeometry(35, h - 34, 160, 26);
    m_ok->setGeometry(w - 96, h - 36, 88, 28);
}

void CExifDlg::resizeEvent(QResizeEvent* event)
{
    CSkinDialog::resizeEvent(event);
    Layout();
}

// Expects the box to hold its new state already. From here on the state is the user's own choice,
// so clearing the flag lets it be saved on closing.
void CExifDlg::OnBriefToggle()
{
    m_bBriefFellBack = false;
    ExifRows rows;
    if (m_pExifInfo)
        rows = LoadExifRows(*m_pExifInfo, m_chkBrief->isChecked(), false);
    m_list->SetRows(rows);
    m_list->setFocus();
}

void CExifDlg::SaveBriefSetting()
{
    if (!m_bBriefFellBack)
        CProfile::WriteInt(kBriefKey, m_chkBrief->isChecked() ? 1 : 0);
}

void CExifDlg::accept()
{
    SaveBriefSetting();
    CSkinDialog::accept();
}

// Saves as accept does, so the brief choice survives however the dialog is closed.
void CExifDlg::reject()
{
    SaveBriefSetting();
    CSkinDialog::reject();
}

bool CExifDlg::PreTranslateMessage(QKeyEvent* e)
{
    // The list scrolls without moving its selection. The base dialog's job
    // scope keys do not apply here.
    switch (e->key()) {
    case Qt::Key_PageUp:
        m_list->Scroll(QAbstractSlider::SliderPageStepSub);
        return true;
    case Qt::Key_PageDown:
        m_list->Scroll(QAbstractSlider::SliderPageStepAdd);
        return true;
    case Qt::Key_Home:
        m_list->Scroll(QAbstractSlider::SliderToMinimum);
        return true;
    case Qt::Key_End:
        m_list->Scroll(QAbstractSlider::SliderToMaximum);
        return true;
    case Qt::Key_Up:
        m_list->Scroll(QAbstractSlider::SliderSingleStepSub);
        return true;
    case Qt::Key_Down:
        m_list->Scroll(QAbstractSlider::SliderSingleStepAdd);
        return true;
    case Qt::Key_E:
        if (e->modifiers() & Qt::ControlModifier) {
            // toggle does not emit clicked, so the rows must be reloaded by hand.
            m_chkBrief->toggle();
            OnBriefToggle();
            return true;
        }
        // A plain E does nothing; Alt+E still reaches the check box.
        return !(e->modifiers() & Qt::AltModifier);
    default:
        return false;
    }
}

bool CExifDlg::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        m_list->setFocus();
    return CSkinDialog::event(e);
}

void CExifDlg::paintEvent(QPaintEvent* event)
{
    CSkinDialog::paintEvent(event);
    QPainter painter(this);
    if (m_pPicture) {
        DrawHistogram(&painter, HistogramRect(), &m_pPicture->GetHistogram(), false, false,
                      0xFFA9A9A9);
    }
    QFont font;
    font.setFamilies({QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow")});
    font.setPixelSize(26);
    font.setBold(true);
    QLinearGradient gradient(QPointF(220, 0), QPointF(500, 20));
    gradient.setColorAt(0, QColor::fromRgba(0xFF0466D5));
    gradient.setColorAt(1, QColor::fromRgba(0xFFE1E1E1));
    gradient.setSpread(QGradient::RepeatSpread);
    painter.setFont(font);
    painter.setPen(QPen(QBrush(gradient), 1));
    // Drawn after the histogram, whose area runs from x 150 to 330, so the title starting at 220
    // lies on top of it.
    painter.drawText(QRectF(220, 0, width() - 220, 40), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("EXIF.XMP.IPTC.GPS.ICC"));
}
