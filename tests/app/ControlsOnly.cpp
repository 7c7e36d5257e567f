/*
 * Creates the dialog from AppState's template under a CBT hook on this thread and hands each
 * control's creation request to the caller's callback. gDialog is set only while CreateControls
 * runs, so the hook passes over creations outside that call.
 */
#include "ControlsOnly.h"

#include "state/AppState.h"
#include "ui/Layout.h"

namespace {

HWND gDialog;
ControlCreated gCreated;

LRESULT CALLBACK SeeCreation(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND && gDialog != NULL) {
        const CREATESTRUCTA* cs = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
        // Windows that a control creates inside itself have that control as parent and are
        // skipped.
        if (cs->hwndParent == gDialog)
            gCreated(cs);
    }
    return CallNextHookEx(NULL, code, wParam, lParam);
}

INT_PTR CALLBACK ControlsOnlyProc(HWND window, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) {
        gDialog = window;
        CreateControls(window);
        gDialog = NULL;
    }
    return FALSE;
}

}  // namespace

HWND CreateControlsOnly(ControlCreated created)
{
    gCreated = created;
    HHOOK hook = SetWindowsHookExA(WH_CBT, SeeCreation, NULL, GetCurrentThreadId());
    HWND window = CreateDialogIndirectParamA(GetModuleHandleA(NULL),
                                             &AppState.DialogTemplate.Header, NULL,
                                             ControlsOnlyProc, 0);
    UnhookWindowsHookEx(hook);
    return window;
}
