#pragma once

#include <QGroupBox>
#include <array>

#include "core/app_settings.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

// The Settings dialog's "Plots" group: a colour button for each of the
// eight pens (a click opens the colour dialog), "Monochrome", the width and
// height of plot images, what the picture fits (the plotter's paper or the
// drawing), and the GPIB address the Plotter mode takes.
class PlotSettingsGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit PlotSettingsGroup(QWidget* parent = nullptr);

    void SetValues(const PlotSettings& settings, int plotterAddress);
    PlotSettings Values() const;
    int PlotterAddress() const;

private:
    void ChoosePenColour(int index);
    void ShowPenColour(int index);

    std::array<QPushButton*, 8> m_penButtons{};
    std::array<QColor, 8> m_penColours;
    QCheckBox* m_monochrome = nullptr;
    QSpinBox* m_width = nullptr;
    QSpinBox* m_height = nullptr;
    QComboBox* m_fit = nullptr;
    QSpinBox* m_plotterAddress = nullptr;
};
