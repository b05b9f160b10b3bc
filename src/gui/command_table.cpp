/*
 * Holds the program's commands as data: a row for each with its texts, keys, icon, owner, handler
 * and checked test, then enable rules, menus and the toolbar, which refer to the rows by id. A
 * handler gets a CommandTargets and passes the call to the shell, view, application or frame in
 * it; the longer ones also ask for a file name and report the result. The tests take the same
 * targets, read-only, so a tick or a command's availability comes from the present state of those
 * objects. The accessors at the end hand out views of the static tables.
 */
#include "gui/command_table.h"

#include <QProgressDialog>
#include <algorithm>

#include "base/exception.h"
#include "core/zorvik_app.h"
#include "gui/dialogs.h"
#include "gui/gui_host.h"
#include "gui/main_frame.h"
#include "gui/zorvik_shell.h"
#include "gui/zorvik_view.h"
#include "state/state_file.h"

namespace {

using Owner = CommandOwner;
constexpr QKeyCombination kNoKey{};

// Joining a modifier and a key gives a QKeyCombination, the type of the keys column; these three
// helpers keep the rows short.
constexpr QKeyCombination Ctrl(Qt::Key key) {
    return Qt::CTRL | key;
}
constexpr QKeyCombination Shift(Qt::Key key) {
    return Qt::SHIFT | key;
}
constexpr QKeyCombination Alt(Qt::Key key) {
    return Qt::ALT | key;
}

// --- handlers, grouped by the object that serves them ---

void FileNew(CommandTargets& t) {
    t.shell.OnFileNew();
}
void FileOpen(CommandTargets& t) {
    t.shell.OnFileOpen();
}
void FileSave(CommandTargets& t) {
    t.shell.OnFileSave();
}
void FileSaveAs(CommandTargets& t) {
    t.shell.OnFileSaveAs();
}
void PrintSetup(CommandTargets& t) {
    t.shell.OnFilePrintSetup();
}
void OpenDumpFolder(CommandTargets& t) {
    t.shell.OnOpenDumpFolder();
}
// Four commands share this handler and differ only in t.command. The subtraction makes an index
// from zero: ID_FILE_MRU_FILE1 gives 0 and ID_FILE_MRU_FILE4 gives 3, which holds only while the
// four ids are consecutive.
void RecentFile(CommandTargets& t) {
    t.shell.OnOpenRecentFile(t.command - ID_FILE_MRU_FILE1);
}

void SaveImage(CommandTargets& t) {
    t.view.OnFileSaveImageAs();
}
void ExportTrace(CommandTargets& t) {
    t.view.OnFileExportTraceData(*t.shell.Host());
}
// Print, direct print and preview take the same printer from the shell, so the view is told on
// each call which one to use.
void Print(CommandTargets& t) {
    t.view.OnFilePrint(t.shell.Printer());
}
void PrintDirect(CommandTargets& t) {
    t.view.OnFilePrintDirect(t.shell.Printer());
}
void PrintPreview(CommandTargets& t) {
    t.view.OnFilePrintPreview(t.shell.Printer());
}
void Copy(CommandTargets& t) {
    t.view.OnEditCopy();
}

void ZoomToFit(CommandTargets& t) {
    t.view.OnZoomToFit();
}
void ActualSize(CommandTargets& t) {
    t.view.OnActualSize();
}
void ZoomIn(CommandTargets& t) {
    t.view.OnZoomIn();
}
void ZoomOut(CommandTargets& t) {
    t.view.OnZoomOut();
}
// A quarter turn each way; the application stores the turn and repaints.
void RotateLeft(CommandTargets& t) {
    // Degrees, with clockwise positive: Rotate Left is -90 and Rotate Right is 90.
    t.app.Rotate(-90);
}
void RotateRight(CommandTargets& t) {
    t.app.Rotate(90);
}
// Every ink black, or the print's colours again; stored at once.
void MonochromePrints(CommandTargets& t) {
    // The new value is the opposite of the stored one, which MonochromePrintsChecked also reads,
    // so the tick follows.
    t.app.SetMonochromePrints(!t.app.Settings().m_bMonochromePrints);
}

void Settings(CommandTargets& t) {
    ShowSettingsDialog(t.app, &t.frame);
}
void Comm(CommandTargets& t) {
    t.app.OnComm();
}
void Plotter(CommandTargets& t) {
    t.app.OnPlotter();
}
void NetPrinter(CommandTargets& t) {
    t.app.OnNetPrinter();
}
void GetScreen(CommandTargets& t) {
    t.app.OnGetScreen();
}
void Identify(CommandTargets& t) {
    t.app.OnIdentify();
}
void ConvertDumps(CommandTargets& t) {
    ShowConvertDialog(t.app, &t.frame);
}
void SendCommand(CommandTargets& t) {
    ShowSendCommandDialog(t.app, &t.frame);
}
// The first Save State starts the state capture, the second asks where to
// keep the answer; cancelled, the capture ends without a file.
void SaveState(CommandTargets& t) {
    // SaveStateChecked asks the same question, so the tick tells what the next choice does:
    // unticked starts the capture, ticked goes on to the file name. A cancelled file question
    // calls EndPolling, as otherwise the capture would stay on and the next choice would ask
    // again.
    if (!t.app.OnUpdateSaveState()) {
        t.app.StartStateCapture();
        return;
    }
    // A name typed without an extension gets the state file's.
    if (const auto path =
            t.shell.Host()->AskSaveFileName({"Filename for save (*.dat)", {"*.dat"}, {}, "dat"}))
        t.app.FinishStateCapture(*path);
    else
        t.app.EndPolling();
}
// The state goes out with its progress shown (bytes sent of the total),
// and a box confirms it at the end.
void RestoreState(CommandTargets& t) {
    // A cancelled question returns below, before anything goes to the instrument.
    const auto path =
        t.shell.Host()->AskOpenFileName({"Filename to restore (*.dat, *.bin)", {"*.dat", "*.bin"}});
    if (!path)
        return;
    // The dialog lives on the stack, so it goes away by itself if RestoreState throws; the
    // confirming box is then not reached.
    QProgressDialog progress(&t.frame);
    progress.setWindowTitle("Restore State");
    progress.setObjectName("restoreProgress");
    progress.setCancelButton(nullptr); // a state cut short would leave the instrument waiting
    // By default the dialog waits some seconds before it appears; zero shows it from the start,
    // for short files as well.
    progress.setMinimumDuration(0);
    // Being modal does two things: it keeps the user from starting another command in the frame
    // during the transfer, and it makes setValue process events, without which the dialog would
    // not repaint while this function is busy.
    progress.setWindowModality(Qt::WindowModal);
    const std::size_t total = t.app.RestoreState(*path, [&](std::size_t sent, std::size_t all) {
        // The maximum has to come first, since a progress bar ignores a value outside its range.
        // With 512 of 2048 bytes sent the bar stands at a quarter and the label reads "Sent 512 of
        // 2048 bytes".
        progress.setMaximum(static_cast<int>(all));
        progress.setLabelText(QString("Sent %1 of %2 bytes").arg(sent).arg(all));
        progress.setValue(static_cast<int>(sent));
    });
    // Hides the progress dialog before the box opens, so that the two do not stand over each
    // other.
    progress.reset();
    t.shell.Host()->ShowMessage("The state in " + *path + " was sent to the instrument (" +
                                std::to_string(total) + " bytes).");
}
// Shows the state file's length and checksums; the verdict is the user's.
void CheckCrc(CommandTargets& t) {
    const auto path = t.shell.Host()->AskOpenFileName({"Filename to check (*.dat)", {"*.dat"}});
    if (!path)
        return;
    const auto check = t.app.CheckCrc(*path);
    if (!check) {
        // The kind of failure is known only from the end of its text, so kTooShortForState has to
        // stay the tail of what CheckCrc reports. Such a file gets the line kNotAStateFile above
        // the error; another failure is passed on as it is.
        const bool tooShort = check.error().ends_with(kTooShortForState);
        throw CMessageException(tooShort ? std::string(kNotAStateFile) + "\n" + check.error()
                                         : check.error());
    }
    t.shell.Host()->ShowMessage(CheckCrcMessage(*check) + "\n" + CheckCrcVerdict(*check));
}
void About(CommandTargets& t) {
    ShowAboutDialog(&t.frame);
}
void Exit(CommandTargets& t) {
    // Closing the window instead of quitting the application sends a close event, so the frame can
    // still refuse, for instance over unsaved documents.
    t.frame.close();
}

// The toggles ask for the present state and set its opposite; the tick asks the same function, so
// no flag has to be kept in step here.
void ToggleToolbar(CommandTargets& t) {
    t.frame.ShowToolbar(!t.frame.IsToolbarShown());
}
// The row lists the frame as owner, yet the call goes to the shell: the owner column does not
// choose the target, the handler does.
void ToggleHistory(CommandTargets& t) {
    t.shell.ShowHistory(!t.shell.IsHistoryShown());
}
void Compare(CommandTargets& t) {
    t.shell.OnCompare();
}
void ToggleStatusBar(CommandTargets& t) {
    t.frame.ShowStatusBar(!t.frame.IsStatusBarShown());
}

// From here on come the tests. The checked ones fill the last column of kCommands, where nullptr
// stands for a command without a tick; the others are used in kEnableRules.
bool CommChecked(const CommandTargets& t) {
    return t.app.OnUpdateComm();
}
bool PlotterChecked(const CommandTargets& t) {
    return t.app.OnUpdatePlotter();
}
bool NetPrinterChecked(const CommandTargets& t) {
    return t.app.OnUpdateNetPrinter();
}
// While Get Screen waits for the instrument's reply, it has the line: what
// else would use the line or switch the modes waits until it is done.
bool NotGrabbing(const CommandTargets& t) {
    // The other mode tests below build on this one. Get Screen and Identify use it alone, so for
    // them the mode does not count.
    return !t.app.GrabRunning();
}
// The Plotter mode holds the adapter in device mode: the capture, the state
// transfers and Send command (whose lines would reach the bus as a
// plotter's answers) wait until it is off, and it waits for a state
// transfer.
bool PlotterOff(const CommandTargets& t) {
    // In Plotter mode this is false whatever else happens; in another mode it is true unless a
    // screen is being fetched. ID_COMM uses it directly, so by this rule Comm stays available
    // while the network printer is on.
    return t.app.Mode() != LinkMode::Plotter && NotGrabbing(t);
}
// The state transfers and Send command talk to the instrument through the
// adapter: not while the Plotter mode holds it as a plotter, nor while the
// network printer is on, which has no line to the instrument.
bool AdapterFree(const CommandTargets& t) {
    // Adds the network printer to what PlotterOff rules out. It does not rule out
    // LinkMode::SavingState, and must not: Save State has this rule, and its second choice is what
    // ends the capture.
    return PlotterOff(t) && t.app.Mode() != LinkMode::NetPrinter;
}
// Holds back Plotter and Network Printer during a state capture. It does not test for their own
// modes, so each command stays available while its mode is on and can be chosen again to leave it.
bool NotSavingState(const CommandTargets& t) {
    return t.app.Mode() != LinkMode::SavingState && NotGrabbing(t);
}
// Copy, print and save take what is on screen: with nothing there they
// have nothing to act on.
bool PictureShown(const CommandTargets& t) {
    return t.view.ShowsPicture();
}
// Trace data comes from plots.
bool PlotShown(const CommandTargets& t) {
    return t.view.ShownPlot() != nullptr;
}
bool SaveStateChecked(const CommandTargets& t) {
    return t.app.OnUpdateSaveState();
}
bool HistoryChecked(const CommandTargets& t) {
    return t.shell.IsHistoryShown();
}
bool ZoomToFitChecked(const CommandTargets& t) {
    return t.view.IsZoomToFit();
}
bool ToolbarChecked(const CommandTargets& t) {
    return t.frame.IsToolbarShown();
}
bool StatusBarChecked(const CommandTargets& t) {
    return t.frame.IsStatusBarShown();
}
// The setting belongs to the application, not to a picture, so Monochrome prints has no enable
// rule and can be changed with an empty view.
bool MonochromePrintsChecked(const CommandTargets& t) {
    return t.app.Settings().m_bMonochromePrints;
}

// clang-format off
const CommandSpec kCommands[] = {
    // id                  menu text             keys                                   prompt                                                tip                 icon               owner             handler        check
    {ID_FILE_NEW,          "&New",               {Ctrl(Qt::Key_N), kNoKey},             "Create a new document",                              "New",              "document-new",    Owner::Application, FileNew,     nullptr},
    {ID_FILE_OPEN,         "&Open…",             {Ctrl(Qt::Key_O), kNoKey},             "Open an existing document",                          "Open",             "document-open",   Owner::Application, FileOpen,    nullptr},
    {ID_FILE_SAVE,         "&Save",              {Ctrl(Qt::Key_S), kNoKey},             "Save the active document",                           "Save",             "document-save",   Owner::Document,  FileSave,      nullptr},
    {ID_FILE_SAVE_AS,      "Save &As…",          {kNoKey, kNoKey},                      "Save the active document with a new name",           "Save As",          nullptr,           Owner::Document,  FileSaveAs,    nullptr},
    {ID_SAVE_IMAGE,        "Save &Image as…",      {kNoKey, kNoKey},                      "",                                                   "",                 nullptr,           Owner::View,      SaveImage,     nullptr},
    {ID_OPEN_DUMP_FOLDER,  "Open Dump &Folder",   {kNoKey, kNoKey},                      "Open the folder of the dump images in the file manager", "Open Dump Folder", nullptr,  Owner::Application, OpenDumpFolder, nullptr},
    {ID_CONVERT_DUMPS,     "Convert D&umps…",     {kNoKey, kNoKey},                      "Convert dump files to pictures, many at once",       "Convert Dumps",    nullptr,           Owner::Application, ConvertDumps, nullptr},
    {ID_EXPORT_TRACE,      "Export Trace &Data…", {kNoKey, kNoKey},                      "Save the traces of the plot as numbers in a CSV file", "Export Trace Data", nullptr,         Owner::View,      ExportTrace,   nullptr},
    {ID_FILE_PRINT,        "&Print…",            {Ctrl(Qt::Key_P), kNoKey},             "Print the active document",                          "Print",            "document-print",  Owner::View,      Print,         nullptr},
    {ID_FILE_PRINT_DIRECT, "",                   {kNoKey, kNoKey},                      "",                                                   "",                 nullptr,           Owner::View,      PrintDirect,   nullptr},
    {ID_FILE_PRINT_PREVIEW,"Print Previe&w…",     {kNoKey, kNoKey},                      "Display full pages",                                 "Print Preview",    nullptr,           Owner::View,      PrintPreview,  nullptr},
    {ID_FILE_PRINT_SETUP,  "P&rint Setup…",      {kNoKey, kNoKey},                      "Change the printer and printing options",            "Print Setup",      nullptr,           Owner::Application, PrintSetup,  nullptr},
    {ID_FILE_MRU_FILE1,    "Recent &File",        {kNoKey, kNoKey},                      kRecentFilePrompt,                                    "",                 nullptr,           Owner::Application, RecentFile,  nullptr},
    {ID_FILE_MRU_FILE2,    "",                   {kNoKey, kNoKey},                      kRecentFilePrompt,                                    "",                 nullptr,           Owner::Application, RecentFile,  nullptr},
    {ID_FILE_MRU_FILE3,    "",                   {kNoKey, kNoKey},                      kRecentFilePrompt,                                    "",                 nullptr,           Owner::Application, RecentFile,  nullptr},
    {ID_FILE_MRU_FILE4,    "",                   {kNoKey, kNoKey},                      kRecentFilePrompt,                                    "",                 nullptr,           Owner::Application, RecentFile,  nullptr},
    {ID_SETTINGS,          "Settin&gs…",           {kNoKey, kNoKey},                      "",                                                   "",                 nullptr,           Owner::Application, Settings,    nullptr},
    {ID_COMM,              "&Comm",              {Qt::Key_F5, kNoKey},                  "",                                                   "Comm: capture the instrument's prints", "zorvik-comm", Owner::Application, Comm, CommChecked},
    {ID_PLOTTER,           "P&lotter",           {Qt::Key_F7, kNoKey},                    "Listen as a plotter for instruments that plot as the bus controller", "Plotter: answer as a plotter and capture the plots", "zorvik-plotter", Owner::Application, Plotter, PlotterChecked},
    {ID_NET_PRINTER,       "Networ&k Printer",   {Qt::Key_F8, kNoKey},                  "Receive the prints of instruments on the LAN as a network printer (raw TCP and LPD)", "Network Printer: take print jobs from instruments on the LAN", "zorvik-net-printer", Owner::Application, NetPrinter, NetPrinterChecked},
    {ID_GET_SCREEN,        "G&et Screen",        {Ctrl(Qt::Key_G), kNoKey},             "Ask the instrument for its screen, with its instrument profile", "Get Screen: ask the instrument for its screen", "zorvik-get-screen", Owner::Application, GetScreen, nullptr},
    {ID_SEND_COMMAND,      "Send co&mmand…",       {kNoKey, kNoKey},                      "",                                                   "",                 nullptr,           Owner::Application, SendCommand, nullptr},
    {ID_SAVE_STATE,        "Sa&ve State",         {kNoKey, kNoKey},                      "",                                                   "",                 nullptr,           Owner::Application, SaveState,   SaveStateChecked},
    {ID_RESTORE_STATE,     "Res&tore State…",      {kNoKey, kNoKey},                      "",                                                   "",                 nullptr,           Owner::Application, RestoreState, nullptr},
    {ID_APP_EXIT,          "E&xit",              {kNoKey, kNoKey},                      "Quit the application; prompts to save documents",    "Exit",             nullptr,           Owner::Application, Exit,        nullptr},
    {ID_EDIT_UNDO,         "&Undo",              {Ctrl(Qt::Key_Z), Alt(Qt::Key_Backspace)},  "Undo the last action",                         "Undo",             nullptr,           Owner::None,      nullptr,       nullptr},
    {ID_EDIT_CUT,          "Cu&t",               {Ctrl(Qt::Key_X), Shift(Qt::Key_Delete)},   "Cut the selection and put it on the Clipboard", "Cut",              "edit-cut",        Owner::None,      nullptr,       nullptr},
    {ID_EDIT_COPY,         "&Copy",              {Ctrl(Qt::Key_C), Ctrl(Qt::Key_Insert)},    "Copy the selection and put it on the Clipboard","Copy",             "edit-copy",       Owner::View,      Copy,          nullptr},
    {ID_EDIT_PASTE,        "&Paste",             {Ctrl(Qt::Key_V), Shift(Qt::Key_Insert)},   "Insert Clipboard contents",                     "Paste",            "edit-paste",      Owner::None,      nullptr,       nullptr},
    {ID_NEXT_PANE,         "",                   {Qt::Key_F6, kNoKey},                  "",                                                   "",                 nullptr,           Owner::None,      nullptr,       nullptr},
    {ID_PREV_PANE,         "",                   {Shift(Qt::Key_F6), kNoKey},           "",                                                   "",                 nullptr,           Owner::None,      nullptr,       nullptr},
    {ID_VIEW_TOOLBAR,      "&Toolbar",           {kNoKey, kNoKey},                      "Show or hide the toolbar",                           "Toggle ToolBar",   nullptr,           Owner::Frame,     ToggleToolbar, ToolbarChecked},
    {ID_VIEW_STATUS_BAR,   "&Status Bar",        {kNoKey, kNoKey},                      "Show or hide the status bar",                        "Toggle StatusBar", nullptr,           Owner::Frame,     ToggleStatusBar, StatusBarChecked},
    {ID_VIEW_HISTORY,      "Capture &History",   {Qt::Key_F9, kNoKey},                  "Show or hide the thumbnails of the captures",        "Capture History",  nullptr,           Owner::Frame,     ToggleHistory, HistoryChecked},
    {ID_VIEW_ZOOM_FIT,     "Zoom to &Fit",       {Qt::Key_F, kNoKey},                   "Show the whole picture in the window",               "Zoom to Fit",      nullptr,           Owner::View,      ZoomToFit,     ZoomToFitChecked},
    {ID_VIEW_ACTUAL_SIZE,  "&Actual Size",       {Ctrl(Qt::Key_0), kNoKey},             "Show the picture at one screen pixel per picture pixel", "Actual Size",      nullptr,           Owner::View,      ActualSize,    nullptr},
    {ID_VIEW_ZOOM_IN,      "Zoom &In",           {Ctrl(Qt::Key_Plus), Ctrl(Qt::Key_Equal)}, "Enlarge the picture",                           "Zoom In",          nullptr,           Owner::View,      ZoomIn,        nullptr},
    {ID_VIEW_ZOOM_OUT,     "Zoom &Out",          {Ctrl(Qt::Key_Minus), kNoKey},         "Reduce the picture",                                 "Zoom Out",         nullptr,           Owner::View,      ZoomOut,       nullptr},
    {ID_VIEW_ROTATE_LEFT,  "Rotate &Left",       {Ctrl(Qt::Key_L), kNoKey},             "Turn the picture a quarter turn anticlockwise",      "Rotate Left",      nullptr,           Owner::Application, RotateLeft, nullptr},
    {ID_VIEW_ROTATE_RIGHT, "&Rotate Right",      {Ctrl(Qt::Key_R), kNoKey},             "Turn the picture a quarter turn clockwise",          "Rotate Right",     nullptr,           Owner::Application, RotateRight, nullptr},
    {ID_VIEW_MONOCHROME_PRINTS, "&Monochrome prints", {kNoKey, kNoKey},                    "Show every ink of a colour print in black",          "Monochrome prints", nullptr,          Owner::Application, MonochromePrints, MonochromePrintsChecked},
    {ID_CHECK_CRC,         "&Check CRC…",          {kNoKey, kNoKey},                      "",                                                   "",                 nullptr,           Owner::Application, CheckCrc,    nullptr},
    {ID_IDENTIFY,          "&Identify Instrument", {kNoKey, kNoKey},                    "Ask the instrument who it is and name the profile that matches it", "Identify Instrument", nullptr, Owner::Application, Identify, nullptr},
    {ID_COMPARE,           "Co&mpare…",           {kNoKey, kNoKey},                      "Lay two captures over each other: the first's ink red, the second's blue, both black", "Compare", nullptr, Owner::Application, Compare, nullptr},
    {ID_APP_ABOUT,         "&About Zorvik…",     {kNoKey, kNoKey},                      "Display program information, version number and copyright", "About", "help-about",      Owner::Application, About,       nullptr},
};
// clang-format on

const EnableRule kEnableRules[] = {
    {ID_COMM, PlotterOff},
    {ID_SAVE_STATE, AdapterFree},
    {ID_RESTORE_STATE, AdapterFree},
    {ID_SEND_COMMAND, AdapterFree},
    {ID_PLOTTER, NotSavingState},
    {ID_NET_PRINTER, NotSavingState},
    {ID_GET_SCREEN, NotGrabbing},
    {ID_IDENTIFY, NotGrabbing},
    {ID_EDIT_COPY, PictureShown},
    {ID_SAVE_IMAGE, PictureShown},
    {ID_FILE_PRINT, PictureShown},
    {ID_FILE_PRINT_PREVIEW, PictureShown},
    {ID_EXPORT_TRACE, PlotShown},
    {ID_VIEW_ZOOM_FIT, PictureShown},
    {ID_VIEW_ACTUAL_SIZE, PictureShown},
    {ID_VIEW_ZOOM_IN, PictureShown},
    {ID_VIEW_ZOOM_OUT, PictureShown},
    {ID_VIEW_ROTATE_LEFT, PictureShown},
    {ID_VIEW_ROTATE_RIGHT, PictureShown},
};

// Menus list ids only; texts, keys and handlers are in the rows of kCommands, so a new id needs a
// row there as well. kSeparator stands among the ids and so must differ from each of them. Only
// the first recent file is listed: its three fellows have no text of their own in the table.
constexpr int kFileMenu[] = {ID_FILE_NEW,
                             ID_FILE_OPEN,
                             ID_FILE_SAVE,
                             ID_FILE_SAVE_AS,
                             ID_SAVE_IMAGE,
                             ID_OPEN_DUMP_FOLDER,
                             ID_CONVERT_DUMPS,
                             ID_EXPORT_TRACE,
                             kSeparator,
                             ID_FILE_PRINT,
                             ID_FILE_PRINT_PREVIEW,
                             ID_FILE_PRINT_SETUP,
                             kSeparator,
                             ID_FILE_MRU_FILE1,
                             kSeparator,
                             ID_SETTINGS,
                             ID_COMM,
                             ID_PLOTTER,
                             ID_NET_PRINTER,
                             ID_GET_SCREEN,
                             ID_SEND_COMMAND,
                             ID_SAVE_STATE,
                             ID_RESTORE_STATE,
                             kSeparator,
                             ID_APP_EXIT};
// Only Copy has an owner and a handler; Undo, Cut and Paste are rows with Owner::None and nullptr,
// so code that walks this menu must allow for a null handler.
constexpr int kEditMenu[] = {ID_EDIT_UNDO, kSeparator, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE};
// The groups are the parts of the window, the zoom, the turn and the ink. The zoom and turn
// entries depend on PictureShown; the rest have no enable rule and need no picture.
constexpr int kViewMenu[] = {ID_VIEW_TOOLBAR,
                             ID_VIEW_STATUS_BAR,
                             ID_VIEW_HISTORY,
                             kSeparator,
                             ID_VIEW_ZOOM_FIT,
                             ID_VIEW_ACTUAL_SIZE,
                             ID_VIEW_ZOOM_IN,
                             ID_VIEW_ZOOM_OUT,
                             kSeparator,
                             ID_VIEW_ROTATE_LEFT,
                             ID_VIEW_ROTATE_RIGHT,
                             kSeparator,
                             ID_VIEW_MONOCHROME_PRINTS};
constexpr int kToolsMenu[] = {ID_CHECK_CRC, ID_IDENTIFY, ID_COMPARE};
constexpr int kHelpMenu[] = {ID_APP_ABOUT};

// The order here is the order of the menus. The arrays differ in length, from one entry in Help to
// the long File menu, and last for the whole run, so a reference to them stays valid.
const MenuSpec kMenus[] = {
    {"&File", kFileMenu},   {"&Edit", kEditMenu}, {"&View", kViewMenu},
    {"&Tools", kToolsMenu}, {"&Help", kHelpMenu},
};

// The modes' buttons stay pressed while their mode is on.
constexpr int kToolbar[] = {ID_FILE_NEW, ID_FILE_OPEN,  ID_FILE_SAVE,   kSeparator,
                            ID_EDIT_CUT, ID_EDIT_COPY,  ID_EDIT_PASTE,  kSeparator,
                            ID_COMM,     ID_PLOTTER,    ID_NET_PRINTER, ID_GET_SCREEN,
                            kSeparator,  ID_FILE_PRINT, ID_APP_ABOUT};

} // namespace

// Gives a view of the static table, not a copy; it stays valid for the whole run, and its order is
// that of the rows.
std::span<const CommandSpec> Commands() {
    return kCommands;
}

// Searches from the start of the table, so the first row would win if an id were entered twice.
// The result points into the static table and must not be deleted.
const CommandSpec* FindCommand(int id) {
    const auto it = std::ranges::find(kCommands, id, &CommandSpec::id);
    // An id without a row leaves the iterator at the end, which must not be dereferenced, so the
    // caller gets nullptr and has to test for it.
    return it == std::end(kCommands) ? nullptr : &*it;
}

// Commands with no condition, such as ID_FILE_OPEN, do not appear here, so the absence of a rule
// has to count as enabled.
std::span<const EnableRule> EnableRules() {
    return kEnableRules;
}

// Each entry pairs a title with its list of ids, separators included, so a reader has to check for
// kSeparator before it looks for a row with FindCommand.
std::span<const MenuSpec> MenuLayout() {
    return kMenus;
}

// Holds kSeparator as well. The buttons use the same ids as the menus, so one row and one rule
// serve both.
std::span<const int> ToolbarLayout() {
    return kToolbar;
}
