// The number lists drawn by the window: the number alone when closed, what
// the disc says of it when dropped.
#include "ui/NumberLists.h"

#include <string.h>

#include "dvdinfo/DiscLabels.h"
#include "ui/ControlIds.h"
#include "ui/Lists.h"

namespace {

// The number an item begins with: everything before its first blank.
int NumberLength(const char* text)
{
    const char* blank = strchr(text, ' ');
    return static_cast<int>(blank ? blank - text : strlen(text));
}

int WindowHeight(HWND window)
{
    RECT area;
    GetWindowRect(window, &area);
    return area.bottom - area.top;
}

}  // namespace

bool IsNumberList(int id)
{
    return id == IDC_TITLE || id == IDC_AUDIO || id == IDC_SUBTITLE;
}

UINT NumberListItemHeight(HWND window, int id, bool field)
{
    HWND drives = GetDlgItem(window, IDC_DRIVE);
    LRESULT height = SendMessageA(drives, CB_GETITEMHEIGHT, field ? static_cast<WPARAM>(-1) : 0, 0);
    // Where the system pads a closed field beyond the height it is given, the
    // title list, made first, shows by how much; the lists after it take that off.
    HWND titles = GetDlgItem(window, IDC_TITLE);
    if (field && id != IDC_TITLE && titles != NULL)
        height -= WindowHeight(titles) - WindowHeight(drives);
    return height > 0 ? static_cast<UINT>(height) : 1;
}

void MatchNumberListHeights(HWND window)
{
    // Each change of a height costs a millisecond or two of the start on Wine.
    HWND drives = GetDlgItem(window, IDC_DRIVE);
    HWND titles = GetDlgItem(window, IDC_TITLE);
    const int excess = WindowHeight(titles) - WindowHeight(drives);
    if (excess != 0) {
        const LRESULT field = SendMessageA(titles, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
        SendMessageA(titles, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field - excess);
    }
}

bool SetNumberItem(HWND list, int index, const char* text)
{
    char current[kListItemCap];
    ReadListItem(list, index, current, sizeof current);
    if (strcmp(current, text) == 0)
        return false;
    LRESULT selected = SendMessageA(list, CB_GETCURSEL, 0, 0);
    SendMessageA(list, CB_DELETESTRING, index, 0);
    SendMessageA(list, CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(text));
    if (SendMessageA(list, CB_GETCURSEL, 0, 0) != selected)
        SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    return true;
}

void FitDroppedWidth(HWND list)
{
    HDC dc = GetDC(list);
    HGDIOBJ font = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(list, WM_GETFONT, 0, 0)));
    int widest = 0;
    int count = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
    for (int index = 0; index < count; ++index) {
        char text[kListItemCap];
        ReadListItem(list, index, text, sizeof text);
        SIZE size = {0, 0};
        GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), &size);
        if (size.cx > widest)
            widest = size.cx;
    }
    SelectObject(dc, font);
    ReleaseDC(list, dc);
    // The text's margin on either side, the scroll bar and the list's border.
    int width = widest + 8 + GetSystemMetrics(SM_CXVSCROLL) + 2 * GetSystemMetrics(SM_CXBORDER);
    SendMessageA(list, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
}

// As the lists draw their own items: the closed list's text one pixel in
// from the left and the top, the dropped list's one in from the left.
void OnDrawNumberItem(const DRAWITEMSTRUCT* item)
{
    HDC dc = item->hDC;
    RECT area = item->rcItem;
    bool field = (item->itemState & ODS_COMBOBOXEDIT) != 0;
    char text[kListItemCap] = "";
    if (item->itemID != static_cast<UINT>(-1))
        ReadListItem(item->hwndItem, static_cast<int>(item->itemID), text, sizeof text);
    int length = field ? NumberLength(text) : static_cast<int>(strlen(text));
    // The colours changed are put back as they were.
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const bool grey = !selected && (item->itemState & ODS_DISABLED) != 0;
    COLORREF back = 0, fore = 0;
    if (selected) {
        back = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        fore = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else if (grey) {
        fore = SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    ExtTextOutA(dc, area.left + 1, area.top + (field ? 1 : 0), ETO_OPAQUE | ETO_CLIPPED, &area, text,
                static_cast<UINT>(length), NULL);
    if (item->itemState & ODS_FOCUS)
        DrawFocusRect(dc, &area);
    if (selected)
        SetBkColor(dc, back);
    if (selected || grey)
        SetTextColor(dc, fore);
}
