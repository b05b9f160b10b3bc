#pragma once

#include <QGroupBox>
#include <optional>

#include "core/app_settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;

// The Settings dialog's "Capture" group: whether the instrument prints in
// talk-only mode (the capture listens rather than controls the bus), and
// the addresses File > Network Printer listens on, raw TCP and LPD (LPD off
// unless its box is ticked). An address that is no HOST:PORT is refused on
// Save with the reason, shown in the group.
class NetPrinterGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit NetPrinterGroup(QWidget* parent = nullptr);

    void SetValues(const AppSettings& settings);
    // Puts the group's values into settings; the reason, also shown in the
    // group, when an address is no use (settings then stay as they were).
    std::optional<QString> TakeValues(AppSettings& settings);

private:
    QCheckBox* m_listenOnly;
    QLineEdit* m_raw;
    QCheckBox* m_lpdOn;
    QLineEdit* m_lpd;
    QLabel* m_problem;
};
