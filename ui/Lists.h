// The combo-box calls every handler makes on the main window's lists.
#pragma once
#include <windows.h>

// The title, audio and subtitle lists show the numbers -1 to 64: item i is
// number i - 1.
const int kFirstNumber = -1;
const int kLastNumber = 64;

// The list's selected index; -1 when it has none.
inline int ListSelection(HWND window, int id)
{
    return static_cast<int>(SendDlgItemMessageA(window, id, CB_GETCURSEL, 0, 0));
}

// Reads item index of list into text (cap bytes); empty when there is no
// such item or its text does not fit.
inline void ReadListItem(HWND list, int index, char* text, size_t cap)
{
    text[0] = '\0';
    WPARAM item = static_cast<WPARAM>(index);
    LRESULT length = SendMessageA(list, CB_GETLBTEXTLEN, item, 0);
    if (index < 0 || length < 0 || static_cast<size_t>(length) >= cap ||
        SendMessageA(list, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text)) < 0)
        text[0] = '\0';
}

// Selects an item without a notification; an index past the end selects
// none, as Windows does (Wine would keep the selection before).
inline void SelectListItem(HWND window, int id, int index)
{
    HWND list = GetDlgItem(window, id);
    if (index >= SendMessageA(list, CB_GETCOUNT, 0, 0))
        index = -1;
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}
