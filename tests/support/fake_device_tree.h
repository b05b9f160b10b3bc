#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QTemporaryDir>

#include "link/port_list.h"
#include "support/test_support.h"

namespace TestSupport {

// A made-up /dev and /sys in a temporary folder for the list of serial
// ports: device nodes are plain files, sysfs folders hold their attribute
// files, and links are relative, as the kernel and udev make them.
class FakeDeviceTree {
public:
    bool IsValid() const { return m_dir.isValid(); }
    QString Dev() const { return m_dir.filePath("dev"); }
    QString Sys() const { return m_dir.filePath("sys"); }
    PortListRoots Roots() const { return {Dev().toStdString(), Sys().toStdString()}; }

    void AddDevice(const QString& name) { Write("dev/" + name, ""); }
    // <dev>/serial/by-id/<link> pointing at <dev>/<tty>.
    void AddById(const QString& link, const QString& tty) {
        QDir().mkpath(m_dir.filePath("dev/serial/by-id"));
        QFile::link("../../" + tty, m_dir.filePath("dev/serial/by-id/" + link));
    }
    // A USB device at sys/devices/<usbPath> with the given attribute files,
    // its first interface below it, and the tty's device folder: the
    // interface itself (levels 1, as ttyACM) or a port below it (levels 2,
    // as ttyUSB). sys/class/tty/<tty>/device links to that folder.
    void AddUsbTty(const QString& tty, const QString& usbPath, int levels,
                   const QList<QPair<QString, QString>>& attributes) {
        const QString usb = "devices/" + usbPath;
        for (const auto& [name, value] : attributes)
            Write("sys/" + usb + "/" + name, value.toUtf8() + "\n");
        QString device = usb + "/" + usbPath.section('/', -1) + ":1.0";
        if (levels > 1)
            device += "/" + tty;
        QDir().mkpath(m_dir.filePath("sys/" + device));
        QDir().mkpath(m_dir.filePath("sys/class/tty/" + tty));
        QFile::link("../../../" + device, m_dir.filePath("sys/class/tty/" + tty + "/device"));
    }

private:
    void Write(const QString& relative, const QByteArray& bytes) {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        WriteFile(path, bytes);
    }
    QTemporaryDir m_dir;
};

} // namespace TestSupport
