#pragma once

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace TestSupport {

// A running zorvik-sim ($ZORVIK_SIM) serving its pseudo-terminal; stopped
// when the object goes. Tests QSKIP first when BuiltProgram("ZORVIK_SIM")
// is empty.
class SimProcess {
public:
    // Starts it with options and reads the pty's path from its first line.
    // Its standard error goes to the test's, or with keepErrors to
    // Process().readAllStandardError().
    explicit SimProcess(const QStringList& options, bool keepErrors = false);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The pty's path, or empty when the simulator did not start.
    QString Port() const { return m_port; }
    QProcess& Process() { return m_process; }

private:
    QProcess m_process;
    QString m_port;
};

// The bytes of the simulator's print n with the given options (--plot,
// --compress ...), from its --write-print; empty when it cannot be made.
QByteArray SimPrintBytes(int printNumber, const QStringList& options = {});

// The picture of the simulator's print n in language (--language) as the
// core decodes and draws it (the print is written into dir); a null image
// when it cannot be made.
QImage SimPrintPicture(const QString& dir, int printNumber, const QString& language = "pcl");

// The first pixel where two pictures differ, for a failure message.
QString FirstDifference(const QImage& a, const QImage& b);

} // namespace TestSupport
