/*
 * Uses the simulator in two ways: as a long-running process whose first output line names its
 * port, and as a short run that writes one print to a file. Such a file is returned as bytes or
 * decoded by an application object and drawn, and FirstDifference compares two pictures.
 */
#include "support/sim_process.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "core/zorvik_app.h"
#include "present/dot_image.h"

#include "support/test_support.h"

namespace TestSupport {

namespace {
// Limits each single wait in milliseconds: for the start, for each further piece of output and for
// a whole print run.
constexpr int kStartMs = 10000;
}

SimProcess::SimProcess(const QStringList& options, bool keepErrors) {
    const QString program = BuiltProgram("ZORVIK_SIM");
    // This and the later early returns leave m_port empty, which is how a caller learns of the
    // failure.
    if (program.isEmpty())
        return;
    m_process.setProcessChannelMode(keepErrors ? QProcess::SeparateChannels
                                               : QProcess::ForwardedErrorChannel);
    m_process.start(program, options);
    if (!m_process.waitForStarted(kStartMs))
        return;
    // Output may come in pieces, so this waits until a whole line is buffered.
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(kStartMs))
            return;
    m_port = QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

SimProcess::~SimProcess() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks the process to end first and kills it only after 5 seconds; the last wait lets it
    // finish before QProcess is destroyed.
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

QByteArray SimPrintBytes(int printNumber, const QStringList& options) {
    QTemporaryDir dir;
    const QString file = dir.filePath("print");
    QProcess sim;
    sim.start(BuiltProgram("ZORVIK_SIM"),
              options + QStringList{"--write-print", file, "--print-number",
                                    QString::number(printNumber)});
    if (!sim.waitForFinished(kStartMs) || sim.exitCode() != 0)
        return {};
    // The bytes are read before dir goes and takes the file with it.
    return ReadFile(file);
}

QImage SimPrintPicture(const QString& dir, int printNumber, const QString& language) {
    // The language is the file's extension, so prints in two languages can share dir, while two in
    // the same language use one path.
    const QString file = dir + "/print." + language;
    QProcess sim;
    sim.start(BuiltProgram("ZORVIK_SIM"), {"--write-print", file, "--print-number",
                                           QString::number(printNumber), "--language", language});
    if (!sim.waitForFinished(kStartMs) || sim.exitCode() != 0)
        return {};
    QFile print(file);
    if (!print.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = print.readAll();
    auto app = std::make_unique<CZorvikApp>();
    app->LoadCapture({bytes.begin(), bytes.end()});
    app->DecodeCapture(CZorvikApp::CaptureEnd::Whole);
    return DotImage(app->ShownDots()).convertToFormat(QImage::Format_RGB32);
}

// Scans only a's extent, row by row, so the sizes have to be compared beforehand; a difference at
// (5, 0) is reported before one at (0, 1).
QString FirstDifference(const QImage& a, const QImage& b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QString("first difference at (%1, %2)").arg(x).arg(y);
    return {};
}

} // namespace TestSupport
