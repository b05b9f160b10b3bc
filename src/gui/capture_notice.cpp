#include "gui/capture_notice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QVariantMap>

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// How long the notification stays, in milliseconds; -1 would leave it to
// the desktop, which may keep it for ever.
constexpr int kShownMs = 5000;

} // namespace

bool NotifyCaptureSaved(const QString& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    const QVariantMap hints{{"category", QStringLiteral("transfer.complete")},
                            {"desktop-entry", QStringLiteral("zorvik")}};
    // app_name, replaces_id, app_icon, summary, body, actions, hints, timeout
    notify << QStringLiteral("Zorvik") << 0u << QStringLiteral("zorvik")
           << QStringLiteral("Saved %1").arg(QFileInfo(path).fileName()) << path << QStringList()
           << hints << kShownMs;
    return bus.send(notify);
}
