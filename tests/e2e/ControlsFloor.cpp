// The benchmark's second floor: Tesmora's window with its 22 controls, made
// by the product's own CreateControls, and nothing else of its start-up.
// Built twice: with MinGW's C start-up (WinMain), and as Tesmora is built,
// optimised at link time and entered without that start-up (FLOOR_BARE).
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

namespace {

void ShowFloor(HINSTANCE instance)
{
    // Tesmora's template at 96 dots per inch.
    alignas(4) static Template dialog = {
        {WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_CENTER | DS_3DLOOK,
         WS_EX_APPWINDOW | WS_EX_DLGMODALFRAME, 0, 0, 0, 280, 110},
        0, 0, 0};
    DialogBoxIndirectParamA(instance, &dialog.Header, NULL, FloorProc, 0);
}

}  // namespace

#if defined(FLOOR_BARE)
extern "C" void __stdcall FloorEntry()
{
    ShowFloor(GetModuleHandleA(NULL));
    ExitProcess(0);
}
#else
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    ShowFloor(instance);
    return 0;
}
#endif
