/*
 * Builds the program's main window around the view and keeps its menus, toolbar and status bar
 * panes in step with the state it is given. The constructor makes the centre and the status bar;
 * BuildCommands then adds the actions, and the menus and toolbar look theirs up in the map that
 * MakeActions fills. A triggered action leaves through m_run, while m_updateCommands is called
 * back before a menu opens and after a repaint. RestoreWindowPlacement matches the toolbar by its
 * object name, so it belongs after BuildCommands. An event filter on the application keeps the
 * lock key panes current.
 */
#include "gui/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "base/profile.h"
#include "base/settings_keys.h"
#include "capture/plot.h"
#include "gui/command_table.h"
#include "gui/dump_pane.h"
#include "gui/idle_hint.h"
#include "gui/lock_keys.h"
#include "gui/view_panes.h"
#include "gui/warning_pane.h"
#include "gui/zorvik_view.h"
#include "present/plot_frame.h"

namespace {

constexpr const char* kWindowTitle = "Zorvik";
constexpr const char* kIndicatorTexts[3] = {"CAP", "NUM", "SCRL"};
// A count of 1 gives "1 unknown instruction skipped", 3 gives "3 unknown instructions skipped".
// The caller asks only for counts above zero.
QString SkippedText(int count) {
    return QStringLiteral("Plot: %1 unknown instruction%2 skipped")
        .arg(count)
        .arg(count == 1 ? "" : "s");
}

// QSettings takes the slash as the mark between group and key, so the window's values share one
// group.
QString WindowKey(const char* key) {
    return QString::fromUtf8(SettingsKeys::kWindowSection) + QLatin1Char('/') +
           QString::fromUtf8(key);
}

// The frame rectangle moved and shrunk as little as needed to lie within
// the available area.
QRect FitInside(QRect frame, const QRect& available) {
    // The size has to shrink first: std::clamp needs its lower bound no greater than its upper
    // one, which holds only once the frame is no larger than the area.
    frame.setSize(frame.size().boundedTo(available.size()));
    // QRect's right() is left + width - 1, hence the + 1. In an area from 0 to 999 a frame 600
    // wide may start at 400 at most, so one at 700 moves to 400.
    frame.moveLeft(
        std::clamp(frame.left(), available.left(), available.right() - frame.width() + 1));
    frame.moveTop(
        std::clamp(frame.top(), available.top(), available.bottom() - frame.height() + 1));
    return frame;
}

// Qt::Key_unknown marks an entry without a key. A command with no other entries gets an empty
// list, and so no shortcut.
QList<QKeySequence> Shortcuts(const CommandSpec& command) {
    QList<QKeySequence> keys;
    for (QKeyCombination key : command.keys)
        if (key.key() != Qt::Key_unknown)
            keys << QKeySequence(key);
    return keys;
}

// The desktop's icon theme comes first; the built-in SVG of the same name serves where the theme
// has no such icon.
QIcon ToolbarIcon(const char* name) {
    const QString theme = QString::fromUtf8(name);
    return QIcon::fromTheme(theme, QIcon(QStringLiteral(":/toolbar/") + theme + ".svg"));
}

} // namespace

// The layout hands the view and the hint to the centre widget, and setCentralWidget hands that to
// the frame, so Qt deletes them with the window.
CMainFrame::CMainFrame(CZorvikView* view) : m_view(view), m_hint(new IdleHint) {
    // The hint for a silent bench sits above the picture, not over it.
    auto* centre = new QWidget;
    auto* column = new QVBoxLayout(centre);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_hint);
    // Stretch 1 gives the view the height that the hint leaves.
    column->addWidget(m_view, 1);
    setCentralWidget(centre);
    MakeStatusBar();
    setAcceptDrops(true);
    // Comes after MakeStatusBar, as the filter can call UpdateIndicators, which writes to the
    // indicator panes without testing for null.
    qApp->installEventFilter(this);
}

CMainFrame::~CMainFrame() = default;

namespace {

// The local files a drag carries, in its order.
QStringList DroppedFiles(const QMimeData* mime) {
    // No mime data, or nothing but remote URLs, gives an empty list, which both drag handlers take
    // as nothing to open.
    QStringList files;
    if (mime)
        for (const QUrl& url : mime->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
    return files;
}

} // namespace

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // The window's own picture dragged back onto it is no new file.
    if (m_openDropped && event->source() == nullptr && !DroppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QStringList files = DroppedFiles(event->mimeData());
    if (!m_openDropped || files.isEmpty())
        return;
    event->acceptProposedAction();
    m_openDropped(files);
}

// The order matters: MakeMenus and MakeToolBar fetch actions by number, so MakeActions has to fill
// the map first. Call it once; a second call would add the menus and a toolbar again.
void CMainFrame::BuildCommands(std::function<void(int)> run, std::function<void()> updateCommands) {
    m_run = std::move(run);
    m_updateCommands = std::move(updateCommands);
    MakeActions();
    MakeMenus();
    MakeToolBar();
}

void CMainFrame::MakeActions() {
    for (const CommandSpec& command : Commands()) {
        auto* action = new QAction(QString::fromUtf8(command.menuText), this);
        action->setShortcuts(Shortcuts(command));
        action->setStatusTip(QString::fromUtf8(command.prompt));
        action->setToolTip(QString::fromUtf8(command.tip));
        if (command.icon)
            action->setIcon(ToolbarIcon(command.icon));
        action->setCheckable(command.checked != nullptr);
        // Commands that nothing serves show disabled; all others never are.
        action->setEnabled(command.handler != nullptr);
        // The lambda keeps its own copy of the number, since it runs long after the loop's command
        // reference is gone.
        const int id = command.id;
        connect(action, &QAction::triggered, this, [this, id] {
            if (m_run)
                m_run(id);
        });
        // The frame holds every action, so its keys work with the menu bar
        // and the toolbar in any state.
        addAction(action);
        m_actions.insert(id, action);
    }
}

void CMainFrame::MakeMenus() {
    for (const MenuSpec& layout : MenuLayout()) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(layout.title));
        connect(menu, &QMenu::aboutToShow, this, [this] {
            // A count and not a flag: if one menu opens before the last has closed it goes 1, 2,
            // 1, and the idle text returns only at 0. event() reads it too.
            ++m_openMenus;
            if (m_updateCommands)
                m_updateCommands();
        });
        connect(menu, &QMenu::aboutToHide, this, [this] {
            if (--m_openMenus == 0)
                SetStatusText(QString::fromUtf8(kIdleMessage));
        });
        // Set once the first recent-file item has been added, so that the next separator in the
        // same menu becomes the anchor for later entries. With no such separator the anchor stays
        // null, and insertActions then appends at the menu's end.
        bool recentSlot = false;
        for (int id : layout.items) {
            if (id == kSeparator) {
                QAction* separator = menu->addSeparator();
                if (recentSlot)
                    m_recentAnchor = separator;
                recentSlot = false;
                continue;
            }
            menu->addAction(Action(id));
            if (id == ID_FILE_MRU_FILE1) {
                m_fileMenu = menu;
                recentSlot = true;
            }
        }
    }
    // Needs the file menu and anchor found above. It turns the first recent-file item into the
    // disabled placeholder and notes it in m_recentEntries, so the next call can take it out.
    SetRecentFiles({});
}

void CMainFrame::MakeToolBar() {
    m_toolBar = addToolBar(QStringLiteral("Toolbar"));
    // saveState and restoreState know a toolbar by its object name; under another name a stored
    // position would no longer be found.
    m_toolBar->setObjectName(QStringLiteral("Toolbar"));
    m_toolBar->setMovable(true);
    m_toolBar->setFloatable(true);
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_toolBar->setIconSize(QSize(16, 16));
    for (int id : ToolbarLayout()) {
        if (id == kSeparator)
            m_toolBar->addSeparator();
        else
            m_toolBar->addAction(Action(id));
    }
}

void CMainFrame::MakeStatusBar() {
    m_messagePane = new QLabel(QString::fromUtf8(kIdleMessage));
    // Without this a long message would set the label's minimum width and push the window wider.
    m_messagePane->setMinimumWidth(1);
    statusBar()->addWidget(m_messagePane, 1);
    m_dumpPane = new DumpPane;
    statusBar()->addPermanentWidget(m_dumpPane);
    m_modePane = new QLabel(tr("Off"));
    m_modePane->setObjectName(QStringLiteral("modePane"));
    m_modePane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_modePane->setToolTip(tr("The connection and what it waits for"));
    statusBar()->addPermanentWidget(m_modePane);
    m_plotPane = new QLabel;
    m_plotPane->setObjectName(QStringLiteral("m_plotPane"));
    m_plotPane->setToolTip(tr("How the plot is drawn: instructions Zorvik does not know are "
                              "passed over, and a plot beyond its paper is drawn whole"));
    // FollowPictureKind shows the pane when there is something to tell.
    m_plotPane->hide();
    statusBar()->addPermanentWidget(m_plotPane);
    m_warnings = new WarningPane;
    statusBar()->addPermanentWidget(m_warnings);
    m_viewPanes = new ViewPanes;
    statusBar()->addPermanentWidget(m_viewPanes);
    for (int i = 0; i < 3; ++i) {
        auto* pane = new QLabel;
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setAlignment(Qt::AlignCenter);
        // The indicator's text sets the pane's width.
        pane->setMinimumWidth(
            pane->fontMetrics().horizontalAdvance(QString::fromUtf8(kIndicatorTexts[i])) + 8);
        statusBar()->addPermanentWidget(pane);
        m_indicators[i] = pane;
    }
    UpdateIndicators();
}

// Swaps the entries in the menu: the old ones go out, at most four actions get new text, and they
// go back in before the anchor. The actions belong to the frame, so removal from the menu does not
// delete them. Before BuildCommands there is no file menu and the call does nothing.
void CMainFrame::SetRecentFiles(const QStringList& paths) {
    if (!m_fileMenu)
        return;
    for (QAction* entry : std::as_const(m_recentEntries))
        m_fileMenu->removeAction(entry);
    m_recentEntries.clear();
    if (paths.isEmpty()) {
        QAction* placeholder = Action(ID_FILE_MRU_FILE1);
        placeholder->setText(QString::fromUtf8(kRecentFilePlaceholder));
        placeholder->setEnabled(false);
        m_recentEntries << placeholder;
    }
    for (int i = 0; i < paths.size() && i < 4; ++i) {
        QAction* entry = Action(ID_FILE_MRU_FILE1 + i);
        QString shown = paths[i];
        // A single & would mark a mnemonic. "a&b" as the first file becomes "&1 a&&b" and reads "1
        // a&b", with 1 as its key. The path is filled in last, so a "%1" within it stays as it is.
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        entry->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        entry->setEnabled(true);
        m_recentEntries << entry;
    }
    m_fileMenu->insertActions(m_recentAnchor, m_recentEntries);
}

void CMainFrame::SetDocumentTitle(const QString& name) {
    setWindowTitle(name + QStringLiteral(" - ") + QString::fromUtf8(kWindowTitle));
}

void CMainFrame::SetStatusText(const QString& text) {
    m_messagePane->setText(text);
    // setText alone only schedules a paint, which would wait until control is back in the event
    // loop.
    m_messagePane->repaint();
}

QString CMainFrame::StatusText() const {
    return m_messagePane->text();
}

void CMainFrame::SetStatusTip(const QString& text) {
    m_messagePane->setToolTip(text);
}

QString CMainFrame::StatusTip() const {
    return m_messagePane->toolTip();
}

void CMainFrame::ShowMode(const QString& text) {
    m_modePane->setText(text);
}

QString CMainFrame::ModeText() const {
    return m_modePane->text();
}

QStringList CMainFrame::IndicatorTexts() const {
    QStringList texts;
    for (const QLabel* pane : m_indicators)
        texts << pane->text();
    return texts;
}

// Where the lock keys cannot be read, all three states count as off and the panes are emptied.
void CMainFrame::UpdateIndicators() {
    const std::optional<LockKeyState> keys = ReadLockKeys();
    const bool on[3] = {keys && keys->caps, keys && keys->num, keys && keys->scroll};
    for (int i = 0; i < 3; ++i)
        m_indicators[i]->setText(on[i] ? QString::fromUtf8(kIndicatorTexts[i]) : QString());
}

void CMainFrame::RepaintView() {
    m_view->FollowPicture();
    FollowPictureKind();
}

// Without a plot the list stays empty, which clears and hides the pane. Otherwise it holds the
// plot's notices, then the count of skipped instructions, parted by two spaces.
void CMainFrame::FollowPictureKind() {
    const Plot* plot = m_view->ShownPlot();
    // The commands that need a plot follow the kind.
    if (m_updateCommands)
        m_updateCommands();
    QStringList texts;
    if (plot) {
        for (const std::string& notice : PlotNotices(*plot))
            texts << QString::fromStdString(notice);
        if (plot->unknownInstructions > 0)
            texts << SkippedText(plot->unknownInstructions);
    }
    m_plotPane->setText(texts.join(QStringLiteral("  ")));
    m_plotPane->setVisible(!texts.isEmpty());
}

// Asks whether the pane would show within the status bar, so the text is still given while the bar
// itself is hidden.
QString CMainFrame::PlotPaneText() const {
    return m_plotPane->isVisibleTo(statusBar()) ? m_plotPane->text() : QString();
}

void CMainFrame::ShowToolbar(bool show) {
    if (m_toolBar)
        m_toolBar->setVisible(show);
}

void CMainFrame::ShowStatusBar(bool show) {
    statusBar()->setVisible(show);
}

bool CMainFrame::IsToolbarShown() const {
    // isHidden tells the bar's own state: a bar in a hidden window still counts as shown, where
    // isVisible would say no.
    return m_toolBar && !m_toolBar->isHidden();
}

bool CMainFrame::IsStatusBarShown() const {
    return !statusBar()->isHidden();
}

// Each step may override the one before: geometry or the size hint, then the toolbar layout, then
// the bars' own keys, and last the fit to the screen, which has to judge the final size.
void CMainFrame::RestoreWindowPlacement() {
    QSettings store = Profile::OpenSettingsStore();
    const QByteArray geometry = store.value(WindowKey(SettingsKeys::kWindowGeometry)).toByteArray();
    const QByteArray state = store.value(WindowKey(SettingsKeys::kWindowState)).toByteArray();
    if (geometry.isEmpty() || !restoreGeometry(geometry))
        resize(sizeHint());
    if (!state.isEmpty())
        restoreState(state);
    // Without the keys (a first start, or settings from before they were
    // kept) the bars stay as the window state left them.
    ShowToolbar(store.value(WindowKey(SettingsKeys::kToolbarShown), IsToolbarShown()).toBool());
    ShowStatusBar(
        store.value(WindowKey(SettingsKeys::kStatusBarShown), IsStatusBarShown()).toBool());
    KeepOnScreen();
}

// A size that suits the raster, or one kept from a larger screen, may not
// fit this screen (a 1024-pixel screen at scale 2 is 512 logical pixels
// high): the window, its frame included, stays inside the available area,
// clear of panels and docks.
void CMainFrame::KeepOnScreen() {
    const QRect frame = frameGeometry();
    // Null when the frame's centre lies on no screen, as after a monitor was unplugged; the
    // window's own screen then serves.
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = this->screen();
    if (!screen)
        return;
    // Before the first show the frame is not known yet and adds nothing.
    const QRect fitted = FitInside(frame, screen->availableGeometry());
    // resize takes the size without the window frame, so the frame's share comes off. With a frame
    // of 1040x640 around 1024x600 that share is 16x40; fitted to 1000x600, the window becomes
    // 984x560.
    if (fitted.size() != frame.size())
        resize(fitted.size() - (frame.size() - size()));
    // A first window that nothing placed is left to the window manager.
    if (testAttribute(Qt::WA_Moved) && fitted.topLeft() != frame.topLeft())
        move(fitted.topLeft());
}

// Writes the four keys that RestoreWindowPlacement reads. saveState covers the toolbar but not the
// status bar, which therefore needs its own key.
void CMainFrame::SaveWindowPlacement() const {
    QSettings store = Profile::OpenSettingsStore();
    store.setValue(WindowKey(SettingsKeys::kWindowGeometry), saveGeometry());
    store.setValue(WindowKey(SettingsKeys::kWindowState), saveState());
    store.setValue(WindowKey(SettingsKeys::kToolbarShown), IsToolbarShown());
    store.setValue(WindowKey(SettingsKeys::kStatusBarShown), IsStatusBarShown());
    store.sync();
}

bool CMainFrame::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        // Prompts of menu items and toolbar buttons share the message pane
        // with the poll text; with no menu open an empty prompt means the
        // pointer left a button: back to "Ready".
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        SetStatusText(tip.isEmpty() && m_openMenus == 0 ? QString::fromUtf8(kIdleMessage) : tip);
        // Handled here and not passed on: QMainWindow would show the tip as a temporary message
        // over the message pane.
        return true;
    }
    return QMainWindow::event(event);
}

// Only the first show fits the window again, so one that is hidden and shown later stays where the
// user put it.
void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The window frame is known once the window is up: fit again with it.
    if (!std::exchange(m_shownBefore, true))
        QTimer::singleShot(0, this, &CMainFrame::KeepOnScreen);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ApplicationActivate:
        // Qt delivers a key event to the native window and then to widgets, so testing for the
        // window updates the panes once per key. Activation counts as well, since a lock key may
        // have changed while another program had the focus.
        if (watched == static_cast<QObject*>(windowHandle()) ||
            event->type() == QEvent::ApplicationActivate)
            UpdateIndicators();
        break;
    default:
        break;
    }
    // The filter only looks on; events still reach their receivers.
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Stored while the window is still up, so the bars and geometry are those the user last saw.
    SaveWindowPlacement();
    event->accept();
}
