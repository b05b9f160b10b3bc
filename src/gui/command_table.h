#pragma once

#include <QKeyCombination>
#include <array>
#include <span>

class CZorvikApp;
class ZorvikShell;
class CMainFrame;
class CZorvikView;

// Command numbers of the menus, the toolbar and the keys.
enum CommandId : int {
    ID_SETTINGS = 32771,
    ID_COMM = 32772,
    ID_SEND_COMMAND = 32773,
    ID_SAVE_IMAGE = 32774,
    ID_SAVE_STATE = 32775,
    ID_RESTORE_STATE = 32776,
    ID_CHECK_CRC = 32777,
    ID_OPEN_DUMP_FOLDER = 32778,
    ID_VIEW_ZOOM_FIT = 32779,
    ID_VIEW_ACTUAL_SIZE = 32780,
    ID_VIEW_ZOOM_IN = 32781,
    ID_VIEW_ZOOM_OUT = 32782,
    ID_VIEW_ROTATE_LEFT = 32783,
    ID_VIEW_ROTATE_RIGHT = 32784,
    ID_CONVERT_DUMPS = 32790,
    ID_PLOTTER = 32791,
    ID_GET_SCREEN = 32792,
    ID_IDENTIFY = 32793,
    ID_VIEW_MONOCHROME_PRINTS = 32794,
    ID_EXPORT_TRACE = 32796,
    ID_VIEW_HISTORY = 32800,
    ID_COMPARE = 32801,
    ID_NET_PRINTER = 32802,
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_DIRECT = 57608,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_FILE_MRU_FILE1 = 57616,
    ID_FILE_MRU_FILE2 = 57617,
    ID_FILE_MRU_FILE3 = 57618,
    ID_FILE_MRU_FILE4 = 57619,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
};

// A separator in a menu or toolbar layout.
inline constexpr int kSeparator = 0;

// Which object serves a command. Undo, Cut and Paste have no owner.
enum class CommandOwner { Application, Document, View, Frame, None };

// What a handler acts on; `command` is the number being run (the
// recent-file entries share one handler).
struct CommandTargets {
    CZorvikApp& app;
    ZorvikShell& shell;
    CMainFrame& frame;
    CZorvikView& view;
    int command;
};

using CommandHandler = void (*)(CommandTargets&);
using CheckHandler = bool (*)(const CommandTargets&);

// One command: everything the menu, the toolbar and the keys need of it.
struct CommandSpec {
    int id;
    const char* menuText;                // with & mnemonic, no key text
    std::array<QKeyCombination, 2> keys; // the first is shown in the menu
    const char* prompt;                  // message pane text while highlighted
    const char* tip;                     // toolbar tooltip
    const char* icon;                    // icon theme name (toolbar buttons)
    CommandOwner owner;
    CommandHandler handler; // nullptr: shown disabled
    CheckHandler checked;   // nullptr: no check mark
};

// A command that is available only in some states (the others always are,
// when they have a handler).
struct EnableRule {
    int id;
    CheckHandler enabled;
};

struct MenuSpec {
    const char* title;
    std::span<const int> items; // command numbers, kSeparator between groups
};

std::span<const CommandSpec> Commands();
const CommandSpec* FindCommand(int id);
std::span<const EnableRule> EnableRules();
std::span<const MenuSpec> MenuLayout();
std::span<const int> ToolbarLayout();

// The text of the message pane when nothing else is shown.
inline constexpr const char* kIdleMessage = "Ready";
// Prompt of the recent-file entries.
inline constexpr const char* kRecentFilePrompt = "Open this document";
// Text of the recent-file slot while the list is empty.
inline constexpr const char* kRecentFilePlaceholder = "Recent &File";
