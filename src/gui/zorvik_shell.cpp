#include "gui/zorvik_shell.h"

#include <QApplication>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>

#include "base/exception.h"
#include "base/settings_keys.h"
#include "core/zorvik_app.h"
#include "core/zorvik_doc.h"
#include "gui/command_line.h"
#include "gui/command_table.h"
#include "gui/demo_simulator.h"
#include "gui/gui_host.h"
#include "gui/idle_hint.h"
#include "gui/main_frame.h"
#include "gui/view_panes.h"
#include "gui/view_printing.h"
#include "gui/zorvik_view.h"
#include "present/picture_page.h"

namespace {

// Whether anyone can see a message box: not under the platforms that draw
// into memory only.
bool HasDisplay() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

ZorvikShell::ZorvikShell(CZorvikApp& app) : m_app(app) {}

ZorvikShell::~ZorvikShell() {
    m_demo.reset();
    // The application object outlives its host.
    if (m_app.Host() == m_host.get()) {
        m_app.SetHost(nullptr);
        m_app.Port().SetWaitHook({});
    }
    m_host.reset();
    m_frame.reset();
    m_doc.reset();
}

std::optional<int> ZorvikShell::InitInstance(const QStringList& arguments) {
    QCoreApplication::setOrganizationName(QString::fromUtf8(SettingsKeys::kOrganization));
    QCoreApplication::setApplicationName(QString::fromUtf8(SettingsKeys::kApplication));
    const ShellCommandLine command = ParseCommandLine(arguments);
    if (const std::optional<int> answered = AnswerOnTerminal(command))
        return answered;
    if (command.demo)
        DemoSimulator::UseDemoSettingsStore();
    m_recentFiles.Load();

    // The settings are read after the template is known and before the
    // first document, frame and view exist.
    const std::vector<std::string> replaced = m_app.ReadSettings();
    if (const std::optional<int> exitCode = ProcessShellCommand(command))
        return exitCode;
    // Stored values that were no use are named once the window can say so.
    for (const std::string& text : replaced)
        m_host->ReportWarning(text);

    if (command.quitAfterFirstPaint)
        connect(
            View(), &CZorvikView::painted, qApp,
            [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); }, Qt::SingleShotConnection);
    m_frame->RestoreWindowPlacement();
    UpdateCommandUi(); // the bars as they were restored
    m_frame->show();
    if (command.demo)
        StartDemo();
    return std::nullopt;
}

int ZorvikShell::ExitInstance() {
    // Ended by a signal with the window still open: keep its place too.
    if (m_frame && m_frame->isVisible())
        m_frame->SaveWindowPlacement();
    m_app.ShutdownConnection();
    if (m_demo)
        m_demo->Stop();
    return 0;
}

void ZorvikShell::CreateDocumentWindow() {
    m_doc = std::make_unique<CZorvikDoc>(m_app);
    auto* view = new CZorvikView(m_app);
    view->SetDocument(m_doc.get());
    m_frame = std::make_unique<CMainFrame>(view);
    m_host = std::make_unique<GuiHost>(m_app, *m_frame);
    m_app.SetHost(m_host.get());
    // Connecting to a LAN adapter can take seconds: the window goes on
    // painting meanwhile, while clicks and keys wait.
    m_app.Port().SetWaitHook(
        [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    m_frame->BuildCommands([this](int id) { RunCommand(id); }, [this] { UpdateCommandUi(); });
    connect(m_host.get(), &GuiHost::ticked, this, &ZorvikShell::UpdateCommandUi);
    // The wheel zooms without a command: the zoom pane follows each paint.
    connect(view, &CZorvikView::painted, this, &ZorvikShell::ShowViewState);
    // A dump renames the window: the picture is no longer the file's.
    connect(m_host.get(), &GuiHost::captureChanged, this, &ZorvikShell::ShowTitle);
    m_frame->SetDropHandler([this](const QStringList& files) { OpenDroppedFiles(files); });
    CreateHistory();
    m_frame->SetRecentFiles(m_recentFiles.Paths());
    DocumentChanged();
    // The first picture is fitted when it is larger than the window.
    view->ShowNewDocument();
    UpdateCommandUi();
}

std::optional<int> ZorvikShell::ProcessShellCommand(const ShellCommandLine& command) {
    CreateDocumentWindow();
    switch (command.action) {
    case ShellCommandLine::Action::NewDocument:
        m_doc->OnNewDocument();
        DocumentChanged();
        return std::nullopt;
    case ShellCommandLine::Action::Open:
        // A dump that cannot be read ends start-up after its message.
        if (!m_host->RunReportingErrors([&] { OpenDocumentFile(command.file); }))
            return 1;
        return std::nullopt;
    case ShellCommandLine::Action::Print:
    case ShellCommandLine::Action::PrintTo:
        return PrintAndQuit(command);
    }
    return std::nullopt;
}

int ZorvikShell::PrintAndQuit(const ShellCommandLine& command) {
    const auto print = [&] {
        OpenDocumentFile(command.file);
        if (command.action == ShellCommandLine::Action::PrintTo)
            SelectPrinter(command.printer);
        const CommandSpec* printDirect = FindCommand(ID_FILE_PRINT_DIRECT);
        CommandTargets targets{m_app, *this, *m_frame, *View(), ID_FILE_PRINT_DIRECT};
        printDirect->handler(targets);
    };
    if (HasDisplay())
        return m_host->RunReportingErrors(print) ? 0 : 1;
    // Without a display a box would wait for ever for a click nobody can
    // give: the error goes to stderr instead.
    try {
        print();
        return 0;
    } catch (const CException& error) {
        std::fprintf(stderr, "zorvik: %s\n", error.ReportText().c_str());
        return 1;
    }
}

void ZorvikShell::SelectPrinter(const QString& name) {
    // A name that is not a printer would leave the default printer chosen.
    if (!QPrinterInfo::availablePrinterNames().contains(name))
        throw CMessageException(kPrintJobFailedText);
    Printer().setPrinterName(name);
}

void ZorvikShell::StartDemo() {
    m_demo = std::make_unique<DemoSimulator>();
    m_host->RunReportingErrors([&] {
        // For this run only: the "Port" and "Dumpfilename" settings stay.
        AppSettings settings = m_app.Settings();
        settings.m_strPort = m_demo->Start();
        settings.m_strDumpFile = DemoSimulator::DumpPattern();
        m_app.UseSettings(settings);
        if (m_app.Mode() != LinkMode::Capture)
            m_app.OnComm();
    });
    UpdateCommandUi();
}

CZorvikView* ZorvikShell::View() const {
    return m_frame ? &m_frame->View() : nullptr;
}

QPrinter& ZorvikShell::Printer() {
    // Made on first use: finding the printers costs start-up time.
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // Without a printer Qt prints to a PDF file on A4: take the
        // system's paper, as the PDF export does.
        if (m_printer->printerName().isEmpty())
            m_printer->setPageSize(DefaultPaperSize());
    }
    return *m_printer;
}

void ZorvikShell::RunCommand(int id) {
    const CommandSpec* command = FindCommand(id);
    if (!command || !command->handler || !m_frame)
        return;
    CommandTargets targets{m_app, *this, *m_frame, *View(), id};
    m_host->RunReportingErrors([&] { command->handler(targets); });
    UpdateCommandUi();
    ShowTitle();
}

void ZorvikShell::UpdateCommandUi() {
    if (!m_frame)
        return;
    const CommandTargets targets{m_app, *this, *m_frame, *View(), 0};
    for (const CommandSpec& command : Commands())
        if (command.checked)
            if (QAction* action = m_frame->Action(command.id))
                action->setChecked(command.checked(targets));
    for (const EnableRule& rule : EnableRules())
        if (QAction* action = m_frame->Action(rule.id))
            action->setEnabled(rule.enabled(targets));
    ShowViewState();
    m_frame->ShowMode(QString::fromStdString(m_app.ModeText()));
    m_frame->Hint().Follow(m_app);
}

void ZorvikShell::ShowViewState() {
    const CZorvikView* view = View();
    const bool raster = view->ShowsPicture() && !view->ShownPlot();
    m_frame->ViewState().Show(raster ? view->Zoom() : 0.0, m_app.Settings().m_nRotation,
                              m_demo != nullptr);
}

void ZorvikShell::ShowTitle() {
    if (m_frame && m_doc)
        m_frame->SetDocumentTitle(QString::fromStdString(m_doc->GetTitle()));
}

void ZorvikShell::DocumentChanged() {
    ShowTitle();
    m_frame->SetRecentFiles(m_recentFiles.Paths());
    m_frame->RepaintView();
}
