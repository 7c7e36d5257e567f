// The two combo-box calls every handler makes on the main window's lists.
#pragma once
#include <windows.h>

// The list's selected index; -1 when it has none.
inline int ListSelection(HWND window, int id)
{
    return static_cast<int>(SendDlgItemMessageA(window, id, CB_GETCURSEL, 0, 0));
}

// Selects an item without a notification; an index past the end selects none.
inline void SelectListItem(HWND window, int id, int index)
{
    SendDlgItemMessageA(window, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}
