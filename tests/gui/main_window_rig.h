#pragma once

// The desktop program's main window under the offscreen platform, for the
// test programs of each of its areas: every test gets its own settings
// store, folder, application and shell, and the message boxes of commands
// are recorded instead of shown.

#include <QApplication>
#include <QDrag>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

#include "gui/gui_host.h"
#include "gui/main_frame.h"
#include "shell_fixture.h"

struct MainWindowFixture : ShellFixture {
    QList<QPair<QMessageBox::Icon, QString>> boxes;
    bool started = false;
};

// The base of each area's test class, which calls Begin from its init()
// slot and End from its cleanup() slot.
class MainWindowTest : public QObject {
protected:
    std::unique_ptr<MainWindowFixture> m_f;

    static void BeginAll() { QApplication::setQuitOnLastWindowClosed(false); }
    void Begin() { m_f = std::make_unique<MainWindowFixture>(); }
    void End() {
        if (m_f->started)
            m_f->shell.ExitInstance();
        m_f.reset();
    }

    // Starts the desktop program's GUI side; the message boxes of commands
    // are then recorded instead of shown. Returns the early exit code.
    std::optional<int> Start(const QStringList& arguments = {}) {
        const std::optional<int> exitCode =
            m_f->shell.InitInstance(QStringList{"zorvik"} + arguments);
        m_f->started = true;
        if (GuiHost* host = m_f->shell.Host())
            host->SetBoxFunction([this](QMessageBox::Icon icon, const QString& text) {
                m_f->boxes.append({icon, text});
            });
        return exitCode;
    }
    CMainFrame& Frame() { return *m_f->shell.Frame(); }
    QString FilePath(const QString& name) const { return m_f->files.filePath(name); }
};

// The menu of the menu bar with this title ("&File"), or null.
inline QMenu* MenuTitled(CMainFrame& frame, const QString& title) {
    for (QAction* action : frame.menuBar()->actions())
        if (action->text() == title)
            return action->menu();
    return nullptr;
}

// Drags with the left button from `from` a little way right, as a user
// does, on the widget that takes the mouse, and lets go. The offscreen
// platform ends a drag at once; the QDrag is left to be deleted later, so
// its data can be read until the event loop runs again. Null when no drag
// started.
inline const QMimeData* DragFrom(QWidget* widget, QPoint from) {
    QObject* source = widget->parent() ? widget->parent() : widget;
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button,
                          Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    const QDrag* drag = nullptr;
    QPoint at = from;
    for (int step = 0; step < 3 && !drag; ++step) {
        at += QPoint(QApplication::startDragDistance(), 0);
        send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        drag = source->findChild<QDrag*>();
    }
    send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    return drag ? drag->mimeData() : nullptr;
}

// The one local file a drag's data names, or empty.
inline QString DraggedFile(const QMimeData* mime) {
    if (!mime || mime->urls().size() != 1 || !mime->urls().front().isLocalFile())
        return {};
    return mime->urls().front().toLocalFile();
}
