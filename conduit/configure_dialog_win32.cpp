// The configuration dialog of the Windows build: ConfigureConduit shows dialog
// 116 from the module's resources, modally and without an owner, and
// ConduitDialogProc fills it in and writes the choice back on OK. The choice
// itself is the shared logic of conduit_choice.h.
#ifdef _WIN32

#include "conduit/conduit_choice.h"
#include "conduit/conduit_exports.h"
#include "conduit/configure_dialog_ids.h"
#include "conduit/module_instance.h"
#include "conduit/product.h"

#include <windows.h>

INT_PTR CALLBACK ConduitDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

namespace {

const char DIALOG_TITLE[] = "Veltrin Conduit Settings";
const char COPY_CHOICE_TEXT[] = "Copy Veltrins to Desktop";
const char VERSION_TEXT[] = "Version:\n" CONDUIT_VERSION_TEXT;

const char CANNOT_SHOW_CAPTION[] = "Sorry!";
const char CANNOT_SHOW_TEXT[] = "The configuration options for this\n"
                                "conduit cannot be displayed at this time.\n"
                                "Try again after closing some applications\n"
                                "or restarting Windows.";

// The record of the dialog that is open; only one is open at a time.
ConduitSettings *openSettings = nullptr;

BOOL InitialiseDialog(HWND dialog, ConduitSettings *settings) {
    SetWindowTextA(dialog, DIALOG_TITLE);
    openSettings = settings;
    ConduitChoice choice = InitialChoice(settings);
    CheckRadioButton(dialog, IDC_COPY_CHOICE, IDC_DO_NOTHING_CHOICE,
                     choice.doNothing ? IDC_DO_NOTHING_CHOICE : IDC_COPY_CHOICE);
    CheckDlgButton(dialog, IDC_SET_AS_DEFAULT, choice.setAsDefault ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextA(dialog, IDC_NAME_TEXT, CONDUIT_NAME);
    SetDlgItemTextA(dialog, IDC_VERSION_TEXT, VERSION_TEXT);
    SetDlgItemTextA(dialog, IDC_COPY_CHOICE, COPY_CHOICE_TEXT);
    return TRUE; // the dialog sets the focus itself
}

// OK: the buttons' states go into the record.
void AcceptChoice(HWND dialog) {
    ConduitChoice choice;
    choice.doNothing = IsDlgButtonChecked(dialog, IDC_DO_NOTHING_CHOICE) == BST_CHECKED;
    choice.setAsDefault = IsDlgButtonChecked(dialog, IDC_SET_AS_DEFAULT) == BST_CHECKED;
    ApplyChoice(&choice, openSettings);
}

} // namespace

INT_PTR CALLBACK ConduitDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return InitialiseDialog(dialog, (ConduitSettings *)lParam);
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            AcceptChoice(dialog);
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL: // the Cancel button and the close box
            EndDialog(dialog, 1);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

extern "C" int32_t ConfigureConduit(ConduitSettings *settings) {
    INT_PTR shown = DialogBoxParamA(moduleInstance, MAKEINTRESOURCEA(IDD_CONDUIT_SETTINGS), nullptr,
                                    ConduitDialogProc, (LPARAM)settings);
    openSettings = nullptr;
    if (shown == -1)
        MessageBoxA(nullptr, CANNOT_SHOW_TEXT, CANNOT_SHOW_CAPTION, MB_OK | MB_ICONWARNING);
    return 0;
}

#endif
