// The benchmark's floor: the smallest dialog program the same toolchain makes.
#include <windows.h>

namespace {

struct Template {
    DLGTEMPLATE Header;
    // Each a single zero word: no menu, the predefined dialog class, an empty title.
    WORD Menu, WindowClass, Title;
};

INT_PTR CALLBACK EmptyProc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        SetWindowTextA(window, "Empty - floor");
    // The close box and Esc arrive as IDCANCEL; without EndDialog the modal call never returns.
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)
        EndDialog(window, 0);
    return FALSE;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    // Windows requires a dialog template in memory to start on a DWORD boundary.
    alignas(4) static Template dialog = {
        {WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_CENTER, 0, 0, 0, 0, 280, 110}, 0, 0, 0};
    DialogBoxIndirectParamA(instance, &dialog.Header, NULL, EmptyProc, 0);
    return 0;
}
