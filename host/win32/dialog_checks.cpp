// The configuration dialog through the loaded DLL, as a user meets it: the
// host calls ConfigureConduit, and a timer that the dialog's own message loop
// runs finds the dialog, checks what it shows, and clicks its controls by
// sending them the mouse messages of a click. Afterwards the host's record is
// checked. A window hook that stops the dialog from being created shows the
// message box of a dialog that cannot be shown.
#include "host/win32/rig_checks.h"

#include "host/win32/rig_check.h"
#include "tests/support/settings_record.h"

#include <cstring>
#include <windows.h>

namespace {

const UINT TICK_MILLISECONDS = 100;
const unsigned TICKS_TO_WAIT = 100; // for the window to appear
const unsigned TICKS_TO_END = 20;   // for it to end after the last click
const int CLOSE_BOX = 0;            // a click on the close box instead of a control

struct DialogCase {
    const char *what;
    int32_t scopeBefore;
    int32_t syncTypeBefore;
    int checkedOnOpening; // 1000 or 1001
    std::vector<int> clicks;
    int32_t scopeAfter;
    int32_t syncTypeAfter;
};

const DialogCase DIALOG_CASES[] = {
    {"the slow type opens as the copy choice and OK writes fast", 1, 1, 1000, {IDOK}, 2, 0},
    {"the do-nothing type opens as Do Nothing", 2, 6, 1001, {1004, IDOK}, 1, 6},
    {"choosing Do Nothing", 1, 0, 1000, {1001, IDOK}, 2, 6},
    {"OK without the default box writes scope 2 whatever it held", 7, 0, 1000, {1004, 1004, IDOK}, 2, 0},
    {"Cancel after changing both", 1, 0, 1000, {1001, 1004, IDCANCEL}, 1, 0},
    {"the close box after changing the choice", 2, 6, 1001, {1000, CLOSE_BOX}, 2, 6},
};

// The controls of the open dialog in their order, with the texts they show
// after the dialog is initialised.
struct ShownControl {
    int id; // -1: a control without id
    const char *windowClass;
    const char *text; // nullptr: a picture
};

const ShownControl SHOWN_CONTROLS[] = {
    {1000, "Button", "Copy Veltrins to Desktop"},
    {1001, "Button", "Do Nothing"},
    {IDOK, "Button", "OK"},
    {IDCANCEL, "Button", "Cancel"},
    {1004, "Button", "Set As Default"},
    {-1, "Button", "HotSync Action"},
    {-1, "Static", nullptr},
    {-1, "Static", nullptr},
    {-1, "Static", nullptr},
    {1005, "Static", "Version:\n1.0.2"},
    {1006, "Static", "Veltrin Win conduit"},
};
const size_t SHOWN_CONTROL_COUNT = sizeof SHOWN_CONTROLS / sizeof SHOWN_CONTROLS[0];

// What the timer is to do with the window it finds: find it, drive it, then
// wait for it to end (a click on the close box ends it through a posted
// message, after the clicks are sent).
enum Phase { PHASE_FINDING, PHASE_ENDING, PHASE_DONE };

struct Script {
    const DialogCase *dialogCase; // nullptr: the message box
    Phase phase;
    unsigned ticks; // in this phase
    HWND window;
};
Script script;

std::string WindowText(HWND window) {
    char text[512] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string ClassOf(HWND window) {
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

BOOL CALLBACK FindDialogWindow(HWND window, LPARAM found) {
    if (ClassOf(window) == "#32770" && IsWindowVisible(window)) {
        *(HWND *)found = window;
        return FALSE;
    }
    return TRUE;
}

// The mouse messages of a click inside the control.
void Click(HWND control) {
    SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

void CheckShownControls(HWND dialog, const DialogCase &c) {
    std::string what = std::string("dialog, ") + c.what;
    CheckEqual(WindowText(dialog), "Veltrin Conduit Settings", what + ": title");
    size_t index = 0;
    for (HWND control = GetWindow(dialog, GW_CHILD); control != nullptr;
         control = GetWindow(control, GW_HWNDNEXT)) {
        if (index >= SHOWN_CONTROL_COUNT) {
            ++index;
            continue;
        }
        const ShownControl &expected = SHOWN_CONTROLS[index++];
        std::string name = what + ": control " + std::to_string(index);
        CheckEqual(GetDlgCtrlID(control) & 0xFFFF, expected.id & 0xFFFF, name + " id");
        Check(lstrcmpiA(ClassOf(control).c_str(), expected.windowClass) == 0,
              name + " class: expected " + expected.windowClass + ", got " + ClassOf(control));
        Check(IsWindowVisible(control) != FALSE, name + " is visible");
        if (expected.text != nullptr)
            CheckEqual(WindowText(control), expected.text, name + " text");
        else
            Check(SendMessageA(control, STM_GETIMAGE, IMAGE_BITMAP, 0) != 0, name + " shows its bitmap");
    }
    CheckEqual(index, SHOWN_CONTROL_COUNT, what + ": number of controls");
    CheckEqual(IsDlgButtonChecked(dialog, 1000), c.checkedOnOpening == 1000 ? BST_CHECKED : BST_UNCHECKED,
               what + ": copy choice checked on opening");
    CheckEqual(IsDlgButtonChecked(dialog, 1001), c.checkedOnOpening == 1001 ? BST_CHECKED : BST_UNCHECKED,
               what + ": Do Nothing checked on opening");
    CheckEqual(IsDlgButtonChecked(dialog, 1004), BST_UNCHECKED, what + ": Set As Default checked on opening");
}

void DriveDialog(HWND dialog, const DialogCase &c) {
    CheckShownControls(dialog, c);
    for (int id : c.clicks) {
        if (id == CLOSE_BOX)
            SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        else
            Click(GetDlgItem(dialog, id));
    }
}

HWND FindChild(HWND parent, const char *windowClass, DWORD styleMask, DWORD style) {
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (lstrcmpiA(ClassOf(child).c_str(), windowClass) == 0 &&
            ((DWORD)GetWindowLongA(child, GWL_STYLE) & styleMask) == style)
            return child;
    return nullptr;
}

void DriveMessageBox(HWND box) {
    CheckEqual(WindowText(box), "Sorry!", "message box caption");
    char text[512] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    CheckEqual(text,
               "The configuration options for this\nconduit cannot be displayed at this time.\n"
               "Try again after closing some applications\nor restarting Windows.",
               "message box text");
    HWND icon = FindChild(box, "Static", SS_TYPEMASK, SS_ICON);
    Check(icon != nullptr && (HICON)SendMessageA(icon, STM_GETICON, 0, 0) == LoadIconA(nullptr, IDI_WARNING),
          "message box shows the warning icon");
    Check(GetDlgItem(box, IDCANCEL) == nullptr, "message box has no Cancel button");
    HWND ok = GetDlgItem(box, IDOK);
    Check(ok != nullptr, "message box has an OK button");
    if (ok != nullptr)
        Click(ok);
}

void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD) {
    ++script.ticks;
    if (script.phase == PHASE_FINDING) {
        HWND found = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), FindDialogWindow, (LPARAM)&found);
        if (found != nullptr) {
            script.window = found;
            script.phase = PHASE_ENDING;
            script.ticks = 0;
            if (script.dialogCase != nullptr)
                DriveDialog(found, *script.dialogCase);
            else
                DriveMessageBox(found);
        } else if (script.ticks == TICKS_TO_WAIT) {
            Check(false, "a window appears while ConfigureConduit runs");
            script.phase = PHASE_DONE;
            KillTimer(nullptr, timer);
        }
    } else if (script.phase == PHASE_ENDING && script.ticks == TICKS_TO_END) {
        // Still open: the last click did not end it.
        Check(false, std::string(script.dialogCase != nullptr ? script.dialogCase->what : "message box") +
                         ": the last click ends the window");
        script.phase = PHASE_DONE;
        KillTimer(nullptr, timer);
        EndDialog(script.window, 0);
    }
}

// Runs ConfigureConduit with the timer driving whatever window it shows.
int32_t Configure(const ConduitLibrary &library, const DialogCase *dialogCase, ConduitSettings *settings) {
    script = Script{dialogCase, PHASE_FINDING, 0, nullptr};
    UINT_PTR timer = SetTimer(nullptr, 0, TICK_MILLISECONDS, Tick);
    int32_t result = library.configureConduit(settings);
    if (script.phase != PHASE_DONE)
        KillTimer(nullptr, timer);
    Check(script.phase == PHASE_ENDING, "the window was driven and ended while ConfigureConduit ran");
    return result;
}

// Refuses the creation of the first dialog window, so that the configuration
// dialog cannot be shown; the message box that follows is let through.
HHOOK refusingHook = nullptr;
bool refused = false;

LRESULT CALLBACK RefuseFirstDialog(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && !refused && ClassOf((HWND)wParam) == "#32770") {
        refused = true;
        return 1;
    }
    return CallNextHookEx(refusingHook, code, wParam, lParam);
}

} // namespace

void RunDialogChecks(const ConduitLibrary &library) {
    for (const DialogCase &c : DIALOG_CASES) {
        ConduitSettings settings = MakeSettings(c.scopeBefore, c.syncTypeBefore);
        std::string what = std::string("dialog, ") + c.what;
        CheckEqual(Configure(library, &c, &settings), 0, what + ": result");
        CheckEqual(settings.scope, c.scopeAfter, what + ": scope afterwards");
        CheckEqual(settings.syncType, c.syncTypeAfter, what + ": sync type afterwards");
        Check(HostPartUntouched(settings), what + ": the host's part of the record is untouched");
    }

    refused = false;
    refusingHook = SetWindowsHookExA(WH_CBT, RefuseFirstDialog, nullptr, GetCurrentThreadId());
    ConduitSettings settings = MakeSettings(1, 6);
    CheckEqual(Configure(library, nullptr, &settings), 0, "dialog not shown: result");
    UnhookWindowsHookEx(refusingHook);
    Check(refused, "dialog not shown: the dialog's creation was refused");
    Check(settings.scope == 1 && settings.syncType == 6 && HostPartUntouched(settings),
          "dialog not shown: the record is untouched");
}
