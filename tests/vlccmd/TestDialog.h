// A main window with its controls and filled lists, whose procedure handles
// only the four option commands: enough to drive the composition glue.
#pragma once
#include <windows.h>

#include "text/TextOps.h"
#include "ui/ControlIds.h"
#include "ui/Layout.h"
#include "ui/OptionCommands.h"
#include "vlccmd/Compose.h"

inline void FillTestLists(HWND window)
{
    // The position in the list is what the tests select: 0 is the question item, 1 is D: and 2 is
    // E:.
    const char* drives[] = {"- ? -", "D:\\", "E:\\"};
    for (const char* drive : drives)
        SendDlgItemMessageA(window, IDC_DRIVE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(drive));
    // These are 66 items, so position p holds the number p - 1: position 0 shows "-1" and position
    // 4 shows "3". Expected texts in the tests keep this offset of one between a list index and
    // the track or title number.
    for (int n = -1; n <= 64; ++n) {
        char number[16] = "";
        AppendFormattedInt(number, sizeof number, "%i", n);
        const int lists[] = {IDC_AUDIO, IDC_SUBTITLE, IDC_TITLE};
        for (int id : lists)
            SendDlgItemMessageA(window, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(number));
    }
    for (int i = 0; i < kMethodCount; ++i)
        SendDlgItemMessageA(window, IDC_METHOD, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(MethodNames[0][i]));
}

inline INT_PTR CALLBACK OptionTestDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        // The controls must exist before the lists are filled, because a message to a missing
        // dialog item goes nowhere.
        CreateControls(window);
        FillTestLists(window);
        return TRUE;
    }
    if (message == WM_COMMAND) {
        switch (LOWORD(wParam)) {
        case IDC_DEINT: OnDeinterlaceCommand(window); break;
        case IDC_720P: On720pCommand(window); break;
        case IDC_AC3: OnAc3Command(window); break;
        case IDC_PAL: OnPalCommand(window); break;
        }
    }
    return FALSE;
}
