#pragma once

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace TestSupport {

// How long the simulator may take to start and announce its pty.
inline constexpr int kSimStartMs = 10000;

// The path of a built program from its environment variable (ZORVIK_SIM,
// ZORVIK_CLI, ZORVIK_GUI), or empty when it is not set.
QString Binary(const char* variable);

// A running zorvik-sim; stopped when the object goes.
class Simulator {
public:
    ~Simulator();

    // Starts it and reads the pty's path from its first line.
    bool Start(const QStringList& args);

    QString Port() const { return m_port; }
    QProcess& Process() { return m_process; }

private:
    QProcess m_process;
    QString m_port;
};

// The picture of the simulator's print n as the core decodes and draws it
// (the print is written into dir); a null image when it cannot be made.
QImage SimPrintPicture(const QString& dir, int printNumber);

// The first pixel where two pictures differ, for a failure message.
QString FirstDifference(const QImage& a, const QImage& b);

} // namespace TestSupport
