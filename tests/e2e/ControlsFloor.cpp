// The benchmark's second floor: Tesmora's window with its 22 controls, made
// by the product's own CreateControls, and nothing else of its start-up.
#include <windows.h>

#include "ui/Layout.h"

namespace {

struct Template {
    DLGTEMPLATE Header;
    WORD Menu, WindowClass, Title;
};

INT_PTR CALLBACK FloorProc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        CreateControls(window);
        SetWindowTextA(window, "Controls - floor");
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)
        EndDialog(window, 0);
    return FALSE;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    // Tesmora's template at 96 dots per inch.
    alignas(4) static Template dialog = {
        {WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_CENTER | DS_3DLOOK,
         WS_EX_APPWINDOW | WS_EX_DLGMODALFRAME, 0, 0, 0, 280, 110},
        0, 0, 0};
    DialogBoxIndirectParamA(instance, &dialog.Header, NULL, FloorProc, 0);
    return 0;
}
