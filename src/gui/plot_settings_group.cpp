/*
 * Builds a form for plot settings and carries values in and out of it. SetValues loads the
 * widgets, and Values and PlotterAddress read them back; nothing here stores or applies a setting.
 * The widgets hold their own state except for the pen colours, which live in m_penColours because
 * a button shows its colour only as an icon. ChoosePenColour changes that array and then calls
 * ShowPenColour, since a button does not follow the array by itself.
 */
#include "gui/plot_settings_group.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>

#include "base/settings_keys.h"

namespace {

constexpr int kSwatchSide = 14;

QSpinBox* SideBox(const QString& name) {
    auto* box = new QSpinBox;
    box->setObjectName(name);
    box->setRange(SettingsKeys::kPlotSideRange.min, SettingsKeys::kPlotSideRange.max);
    return box;
}

} // namespace

PlotSettingsGroup::PlotSettingsGroup(QWidget* parent) : QGroupBox(tr("Plots"), parent) {
    setObjectName(QStringLiteral("m_groupPlots"));
    // The widgets are made without a parent; adding them to this grid, directly or through a
    // nested row, makes the group their owner.
    auto* grid = new QGridLayout(this);

    auto* pens = new QHBoxLayout;
    for (std::size_t i = 0; i < m_penButtons.size(); ++i) {
        // The lambda below copies index, so each button keeps its own pen. Pens count from 0 in
        // the arrays and from 1 on screen: index 0 is button "1", m_btnPen1.
        const int index = static_cast<int>(i);
        auto* button = new QPushButton(QString::number(index + 1));
        button->setObjectName(QStringLiteral("m_btnPen%1").arg(index + 1));
        // Otherwise a push button in a dialog can become the default one, and Enter would open a
        // colour dialog.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, index] { ChoosePenColour(index); });
        pens->addWidget(button);
        m_penButtons[i] = button;
    }
    pens->addStretch();
    grid->addWidget(new QLabel(tr("Pen colours:")), 0, 0);
    grid->addLayout(pens, 0, 1);

    m_monochrome = new QCheckBox(tr("Monochrome"));
    m_monochrome->setObjectName(QStringLiteral("m_checkPlotMonochrome"));
    m_monochrome->setToolTip(tr("Draw every pen in black"));
    grid->addWidget(m_monochrome, 1, 1);

    m_width = SideBox(QStringLiteral("m_spinPlotWidth"));
    m_height = SideBox(QStringLiteral("m_spinPlotHeight"));
    auto* size = new QHBoxLayout;
    size->addWidget(m_width);
    size->addWidget(new QLabel(QStringLiteral("×")));
    size->addWidget(m_height);
    size->addWidget(new QLabel(tr("pixels")));
    size->addStretch();
    grid->addWidget(new QLabel(tr("Image size:")), 2, 0);
    grid->addLayout(size, 2, 1);

    m_fit = new QComboBox;
    m_fit->setObjectName(QStringLiteral("m_comboPlotFit"));
    // The enum value travels as item data, so SetValues and Values depend on neither the row order
    // nor the translated text.
    m_fit->addItem(tr("The plotter's paper"), static_cast<int>(PlotFit::Paper));
    m_fit->addItem(tr("What was drawn"), static_cast<int>(PlotFit::Drawing));
    m_fit->setToolTip(tr("What a plot's picture shows: the whole paper (grown to the drawing when "
                         "it reaches beyond), or only what was drawn, so that a small or "
                         "portrait plot fills the picture"));
    auto* fit = new QHBoxLayout;
    fit->addWidget(m_fit);
    fit->addStretch();
    grid->addWidget(new QLabel(tr("Picture fits:")), 3, 0);
    grid->addLayout(fit, 3, 1);

    m_plotterAddress = new QSpinBox;
    m_plotterAddress->setObjectName(QStringLiteral("m_spinPlotterAddress"));
    m_plotterAddress->setRange(SettingsKeys::kGpibAddressRange.min,
                               SettingsKeys::kGpibAddressRange.max);
    m_plotterAddress->setToolTip(tr("The GPIB address at which Zorvik listens as a plotter"));
    auto* address = new QHBoxLayout;
    address->addWidget(m_plotterAddress);
    address->addStretch();
    grid->addWidget(new QLabel(tr("Plotter address:")), 4, 0);
    grid->addLayout(address, 4, 1);
}

void PlotSettingsGroup::SetValues(const PlotSettings& settings, int plotterAddress) {
    // The colours must be in place first, because ShowPenColour reads them from m_penColours.
    m_penColours = settings.colours.pens;
    for (std::size_t i = 0; i < m_penButtons.size(); ++i)
        ShowPenColour(static_cast<int>(i));
    m_monochrome->setChecked(settings.colours.monochrome);
    // A spin box clamps to its range, so a size outside it reads back from Values as the nearest
    // limit.
    m_width->setValue(settings.size.width());
    m_height->setValue(settings.size.height());
    m_fit->setCurrentIndex(m_fit->findData(static_cast<int>(settings.fit)));
    m_plotterAddress->setValue(plotterAddress);
}

PlotSettings PlotSettingsGroup::Values() const {
    // Starts from a default PlotSettings and fills in what the group shows; the plotter address is
    // not part of it and comes from PlotterAddress.
    PlotSettings settings;
    settings.colours.pens = m_penColours;
    settings.colours.monochrome = m_monochrome->isChecked();
    settings.size = QSize(m_width->value(), m_height->value());
    settings.fit = static_cast<PlotFit>(m_fit->currentData().toInt());
    return settings;
}

int PlotSettingsGroup::PlotterAddress() const {
    return m_plotterAddress->value();
}

void PlotSettingsGroup::ChoosePenColour(int index) {
    const auto i = static_cast<std::size_t>(index);
    QColorDialog dialog(m_penColours[i], this);
    dialog.setWindowTitle(tr("Colour of pen %1").arg(index + 1));
    // A cancelled dialog leaves both the stored colour and the button as they were.
    if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid())
        return;
    m_penColours[i] = dialog.selectedColor();
    ShowPenColour(index);
}

// The button shows its pen's colour as a swatch, the colour's name in its
// tooltip.
void PlotSettingsGroup::ShowPenColour(int index) {
    const auto i = static_cast<std::size_t>(index);
    QPixmap swatch(kSwatchSide, kSwatchSide);
    swatch.fill(m_penColours[i]);
    m_penButtons[i]->setIcon(QIcon(swatch));
    // name() gives the colour as #rrggbb, so a red first pen reads "Pen 1: #ff0000".
    m_penButtons[i]->setToolTip(tr("Pen %1: %2").arg(index + 1).arg(m_penColours[i].name()));
}
