/*
 * Runs zorvik-sim as a child process and learns from its first output line which pseudo-terminal
 * to connect to. Start first stops any earlier child, then blocks until that line has arrived;
 * Stop and the destructor end the child. m_process is null when there is nothing to stop.
 */
#include "gui/demo_simulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <csignal>
#include <sys/prctl.h>

#include "base/exception.h"

namespace {

constexpr int kStartTimeoutMs = 5000;
constexpr int kStopTimeoutMs = 2000;

// The isFile test matters because directories usually carry the execute bit as well.
bool IsExecutable(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

DemoSimulator::DemoSimulator() = default;

DemoSimulator::~DemoSimulator() {
    Stop();
}

QString DemoSimulator::FindSimulator() {
    QString fromEnv = qEnvironmentVariable("ZORVIK_SIM");
    // A variable that names no executable file is passed over, and the search goes on.
    if (!fromEnv.isEmpty() && IsExecutable(fromEnv))
        return fromEnv;
    const QDir here(QCoreApplication::applicationDirPath());
    // Installed: bin/zorvik-sim beside bin/zorvik. Build tree:
    // <build>/sim/zorvik-sim and <build>/src/gui/zorvik.
    for (const QString& relative :
         {QStringLiteral("zorvik-sim"), QStringLiteral("../../sim/zorvik-sim")}) {
        // From /b/src/gui the second candidate becomes /b/sim/zorvik-sim.
        QString path = QDir::cleanPath(here.filePath(relative));
        if (IsExecutable(path))
            return path;
    }
    return QStandardPaths::findExecutable(QStringLiteral("zorvik-sim"));
}

std::string DemoSimulator::DumpPattern() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return (base + QStringLiteral("/demo/Screendump%04d.png")).toStdString();
}

// QSettings::setPath does not affect QSettings objects that exist already, so this has to run
// before the first one is created.
void DemoSimulator::UseDemoSettingsStore() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       base + QStringLiteral("/demo/config"));
}

std::string DemoSimulator::Start() {
    Stop();
    const QString program = FindSimulator();
    if (program.isEmpty())
        throw CMessageException("The demo needs zorvik-sim, which was not found beside " +
                                QCoreApplication::applicationFilePath().toStdString() +
                                " nor on PATH.");
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(program);
    // The first screen comes as soon as Comm is on, then one every so often.
    m_process->setArguments({QStringLiteral("--print-on-connect"), QStringLiteral("--print-every"),
                             QString::number(kPrintEverySeconds)});
    // Standard error goes straight to this process's own; standard output stays on the pipe, where
    // the path is read.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The simulator ends when this process does, even after a crash.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->start(QIODevice::ReadOnly);
    if (!m_process->waitForStarted(kStartTimeoutMs))
        throw CMessageException("zorvik-sim could not be started: " +
                                m_process->errorString().toStdString());
    // The first line is the pseudo-terminal's path.
    while (!m_process->canReadLine()) {
        // Output may arrive in pieces, so the loop waits for a whole line. The five seconds apply
        // to each wait, not to the total; the wait also fails if the simulator exits.
        if (!m_process->waitForReadyRead(kStartTimeoutMs)) {
            Stop();
            throw CMessageException("zorvik-sim did not name its pseudo-terminal.");
        }
    }
    std::string pty = QString::fromLocal8Bit(m_process->readLine()).trimmed().toStdString();
    // Whatever it writes later is not needed; read it away so the pipe
    // never fills.
    QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, m_process.get(),
                     [process = m_process.get()] { process->readAllStandardOutput(); });
    return pty;
}

void DemoSimulator::Stop() {
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // Asks politely first and kills after two seconds. The second wait collects the killed
        // process and returns at once if it has already ended, so Stop blocks for about four
        // seconds at worst.
        m_process->terminate();
        if (!m_process->waitForFinished(kStopTimeoutMs))
            m_process->kill();
        m_process->waitForFinished(kStopTimeoutMs);
    }
    m_process.reset();
}
