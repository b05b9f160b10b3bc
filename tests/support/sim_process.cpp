#include "support/sim_process.h"

#include "support/test_support.h"

namespace TestSupport {

namespace {
constexpr int kStartMs = 10000;
}

SimProcess::SimProcess(const QStringList& options) {
    const QString program = BuiltProgram("ZORVIK_SIM");
    if (program.isEmpty())
        return;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, options);
    if (!m_process.waitForStarted(kStartMs))
        return;
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(kStartMs))
            return;
    m_port = QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

SimProcess::~SimProcess() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

} // namespace TestSupport
