// The list of serial ports, read from a made-up /dev and /sys in a
// temporary folder: by-id links first with the USB vendor and product of
// their device, then ttyUSB and ttyACM in number order; links whose device
// is gone and other ttys are left out.

#include <QDir>
#include <QTest>

#include "link/port_list.h"
#include "support/fake_device_tree.h"

namespace {

using Entries = std::vector<std::pair<QString, QString>>;

Entries Listed(const PortListRoots& roots, const QString& prefix) {
    Entries entries;
    for (const SerialPortEntry& port : ListSerialPorts(roots))
        entries.emplace_back(QString::fromStdString(port.path).remove(prefix),
                             QString::fromStdString(port.description));
    return entries;
}

} // namespace

class TestPortList : public QObject {
    Q_OBJECT

private slots:
    void listsByIdThenTtys();
    void emptyAndMissingTrees();
};

void TestPortList::listsByIdThenTtys() {
    TestSupport::FakeDeviceTree tree;
    QVERIFY(tree.IsValid());
    for (const char* name :
         {"ttyUSB0", "ttyUSB2", "ttyUSB10", "ttyACM0", "ttyS0", "ttyUSB", "ttyUSBx", "ttyAMA0"})
        tree.AddDevice(name);
    tree.AddUsbTty("ttyUSB0", "pci0000:00/usb1/1-1", 2,
                   {{"idVendor", "0403"},
                    {"idProduct", "6001"},
                    {"manufacturer", "FTDI"},
                    {"product", "FT232R USB UART"}});
    tree.AddUsbTty("ttyUSB10", "pci0000:00/usb1/1-3", 2,
                   {{"idVendor", "0403"},
                    {"idProduct", "6001"},
                    {"manufacturer", "Prologix"},
                    {"product", "Prologix GPIB-USB Controller"}});
    tree.AddUsbTty("ttyACM0", "pci0000:00/usb2/2-1", 1,
                   {{"idVendor", "2341"}, {"idProduct", "0043"}});
    tree.AddById("usb-Prologix_Prologix_GPIB-USB_Controller_PX9-if00-port0", "ttyUSB10");
    tree.AddById("usb-FTDI_FT232R_USB_UART_A5-if00-port0", "ttyUSB0");
    tree.AddById("usb-Gone_Adapter-if00-port0", "ttyUSB7"); // its device is unplugged

    const QString dev = tree.Dev();
    const Entries expected{
        {"/serial/by-id/usb-FTDI_FT232R_USB_UART_A5-if00-port0", "FTDI FT232R USB UART (ttyUSB0)"},
        {"/serial/by-id/usb-Prologix_Prologix_GPIB-USB_Controller_PX9-if00-port0",
         "Prologix GPIB-USB Controller (ttyUSB10)"},
        {"/ttyUSB0", "FTDI FT232R USB UART"},
        {"/ttyUSB2", ""}, // no sysfs entry
        {"/ttyUSB10", "Prologix GPIB-USB Controller"},
        {"/ttyACM0", "USB 2341:0043"}, // a device without strings
    };
    QCOMPARE(Listed(tree.Roots(), dev), expected);
    // The names are the ones to open.
    QCOMPARE(ListSerialPorts(tree.Roots()).front().path,
             (dev + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A5-if00-port0").toStdString());
}

void TestPortList::emptyAndMissingTrees() {
    TestSupport::FakeDeviceTree tree;
    QVERIFY(QDir().mkpath(tree.Dev()));
    tree.AddDevice("ttyS0");
    QVERIFY(ListSerialPorts(tree.Roots()).empty());
    QVERIFY(ListSerialPorts({"/nonexistent/dev", "/nonexistent/sys"}).empty());
}

QTEST_GUILESS_MAIN(TestPortList)
#include "test_port_list.moc"
