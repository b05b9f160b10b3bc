#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdlib>

namespace TestSupport {

QString SamplesDir() {
    const QString dir = QString::fromLocal8Bit(qgetenv("ZORVIK_SAMPLES"));
    return !dir.isEmpty() && QDir(dir).exists() ? dir : QString();
}

QByteArray ReadSample(const QString& name) {
    const QString dir = SamplesDir();
    if (dir.isEmpty())
        return {};
    QFile file(dir + QLatin1Char('/') + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

IsolatedSettings::IsolatedSettings()
    : m_oldConfig(qgetenv("XDG_CONFIG_HOME")), m_oldHome(qgetenv("HOME")) {
    QDir(m_dir.path()).mkpath("config");
    QDir(m_dir.path()).mkpath("home");
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/config").toLocal8Bit());
    qputenv("HOME", (m_dir.path() + "/home").toLocal8Bit());
}

IsolatedSettings::~IsolatedSettings() {
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
    qputenv("HOME", m_oldHome);
}

} // namespace TestSupport
