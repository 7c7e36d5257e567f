#include "ui/MainDialog.h"

#include "app/AppState.h"
#include "ui/Layout.h"

namespace {

void OnInitDialog(HWND window)
{
    CreateControls(window);
    SetWindowTextA(window, Localized("Tesmora - Copy DVDs with VLC   [Press F1 for Help]",
                                     "Tesmora - DVD kopieren mit VLC   [F1 f\xFCr Hilfe]"));
}

}  // namespace

INT_PTR CALLBACK MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog(window);
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL)
            EndDialog(window, static_cast<INT_PTR>(wParam));
        break;
    }
    return FALSE;
}
