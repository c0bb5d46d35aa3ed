/*
 * Embeds Qt's font chooser as a child of a skinned dialog and adds a colour button below it. The
 * chooser's finished signal ends the outer dialog with IDOK or IDCANCEL. The font is taken over
 * only on acceptance, while a colour counts as soon as its own chooser is accepted, even if the
 * font dialog is then cancelled.
 */
#include "base/ui/OvFontDialog.h"

#include "base/MessageBoxCodes.h"

#include <QBoxLayout>
#include <QColorDialog>
#include <QFontDialog>
#include <QPixmap>
#include <QPushButton>

CovFontDialog::CovFontDialog(const QFont& initial, const QColor& colour, QWidget* owner)
    : CSkinDialog(0, owner), m_dialog(new QFontDialog(initial, this)),
      m_colourButton(new QPushButton(QStringLiteral("颜色(&C)..."), this)), m_font(initial)
{
    setObjectName(QStringLiteral("CovFontDialog"));
    SetTitle(QStringLiteral("Orvanta 选择字体和颜色"));
    // Without this flag the chooser would be a window of its own instead of lying in the layout.
    m_dialog->setWindowFlags(Qt::Widget);
    m_dialog->setOption(QFontDialog::DontUseNativeDialog);
    m_colourButton->setObjectName(QStringLiteral("FontColour"));
    // Otherwise Enter could open the colour chooser instead of accepting the font.
    m_colourButton->setAutoDefault(false);
    SetColor(colour);

    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(m_colourButton);
    colourRow->addStretch(1);
    auto* column = new QVBoxLayout(this);
    // Clear of the program icon, which reaches past the banner.
    column->setContentsMargins(10, 4, 4, 4);
    column->addWidget(m_dialog);
    column->addLayout(colourRow);

    connect(m_colourButton, &QPushButton::clicked, this, [this] { ChooseColor(); });
    connect(m_dialog, &QFontDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted)
            m_font = m_dialog->selectedFont();
        done(result == QDialog::Accepted ? IDOK : IDCANCEL);
    });
}

CovFontDialog::~CovFontDialog()
{
    // The base class destroys the embedded dialog after m_font is gone, so its signals are cut
    // first.
    m_dialog->disconnect(this);
}

void CovFontDialog::SetColor(const QColor& colour)
{
    m_colour = colour;
    QPixmap swatch(16, 16);
    swatch.fill(colour);
    m_colourButton->setIcon(QIcon(swatch));
}

void CovFontDialog::ChooseColor()
{
    QColorDialog chooser(m_colour, this);
    chooser.setOption(QColorDialog::DontUseNativeDialog);
    chooser.setWindowTitle(QStringLiteral("Orvanta 选择颜色"));
    // Taken as OK closes the chooser: a key pressed right after it (Enter,
    // which takes the font) finds the colour set.
    connect(&chooser, &QColorDialog::colorSelected, this,
            [this](const QColor& chosen) { SetColor(chosen); });
    chooser.exec();
}
