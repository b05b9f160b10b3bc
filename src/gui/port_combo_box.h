#pragma once

#include <QComboBox>

#include "link/port_list.h"

class QStandardItemModel;

// The serial port field: an editable combo box whose list holds the serial
// ports that exist (stable by-id names first, with the adapter's USB vendor
// and product beside them, then ttyUSB and ttyACM). Any name can be typed.
// The list is read again each time it opens, so an adapter plugged in
// while the dialog is open shows up. The box is wide enough for the longest
// name in it. The list's last entry, "LAN adapter…", asks for the host of an
// Ethernet or WiFi adapter and fills in HOST:1234 (or the HOST:PORT given).
class PortComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit PortComboBox(QWidget* parent = nullptr);

    // Where the list is read from (tests point it at a made-up tree); reads
    // the list.
    void SetRoots(const PortListRoots& roots);
    // Reads the list again; the name in the field stays.
    void Refill();

    QString PortName() const { return currentText(); }
    void SetPortName(const QString& name);

    void showPopup() override;

    static constexpr const char* kLanEntry = "LAN adapter…";

private:
    void FitWidth();
    void OnActivated(int row);
    void AskLanHost();

    PortListRoots m_roots;
    QStandardItemModel* m_model;
    // The name in the field before the LAN entry was picked, put back when
    // its question is cancelled.
    QString m_lastName;
};
