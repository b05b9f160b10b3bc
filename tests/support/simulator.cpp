/*
 * Runs the simulator named by the environment, either as a process held by a Simulator or once to
 * write a single print. Start has to succeed before Port means anything; the destructor ends
 * whatever still runs. A written print is loaded into an application object, decoded and rendered
 * for comparison.
 */
#include "support/simulator.h"

#include <QFile>
#include <memory>

#include "core/zorvik_app.h"
#include "present/raster_image.h"

namespace TestSupport {

// Returns the variable's value as it is, without looking whether such a program exists.
QString Binary(const char* variable) {
    return QString::fromLocal8Bit(qgetenv(variable));
}

Simulator::~Simulator() {
    if (m_process.state() != QProcess::NotRunning) {
        // A polite request comes first, and the kill follows only if 3 seconds were not enough.
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool Simulator::Start(const QStringList& args) {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(Binary("ZORVIK_SIM"), args);
    if (!m_process.waitForStarted(kSimStartMs))
        return false;
    // Loops until a complete line has come, as one read may bring only part of it; each round
    // waits up to kSimStartMs anew.
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(kSimStartMs))
            return false;
    m_port = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    // A blank first line counts as a failed start too.
    return !m_port.isEmpty();
}

QImage SimPrintPicture(const QString& dir, int printNumber) {
    const QString file = dir + "/print.pcl";
    QProcess sim;
    sim.start(Binary("ZORVIK_SIM"),
              {"--write-print", file, "--print-number", QString::number(printNumber)});
    if (!sim.waitForFinished(kSimStartMs) || sim.exitCode() != 0)
        return {};
    QFile print(file);
    if (!print.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = print.readAll();
    auto app = std::make_unique<CZorvikApp>();
    // The capture has to be filled before DecodeCapture runs, and the raster is drawn only after
    // that.
    app->m_Capture.assign(bytes.begin(), bytes.end());
    app->DecodeCapture();
    return RenderPicture(app->Raster()).convertToFormat(QImage::Format_RGB32);
}

QString FirstDifference(const QImage& a, const QImage& b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QString("first difference at (%1, %2)").arg(x).arg(y);
    return {};
}

} // namespace TestSupport
