// The controls made in their places; the Parameters box painted once for
// each new text.
#include "ui/Layout.h"

#include "state/AppState.h"
#include "ui/ControlIds.h"

namespace {

// CBS_HASSTRINGS matters for the owner-drawn lists built on this style: without it they would keep
// only a value for each item, and its text could not be read back.
const DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DISABLENOSCROLL |
                         CBS_HASSTRINGS | CBS_DROPDOWNLIST;  // 0x50210A03
// The number lists draw their items, so that closed they show the number alone.
const DWORD kNumberListStyle = kListStyle | CBS_OWNERDRAWFIXED;  // 0x50210A13
// A label takes no focus: its & letter passes it on to the control after it, so each such label
// must stay directly before its list or box in the table.
const DWORD kLabelStyle = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT;
// WS_GROUP on each button makes it a group of its own, so the arrow keys do not move from one
// option to the next.
const DWORD kOptionStyle = WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP;

// Small fields, so that the table takes some 600 bytes rather than 1,000.
enum ControlClass { kStatic, kButton, kComboBox, kEdit };
const char* const kClassNames[] = {"STATIC", "BUTTON", "COMBOBOX", "EDIT"};

struct ControlRow {
    unsigned short Id;
    unsigned char Class;  // ControlClass
    bool GuiFont;
    const char* English;
    const char* German;
    DWORD Style;
    DWORD ExStyle;
    short X, Y, Width, Height;
};

// In creation order, which is also the keyboard order.
const ControlRow kControls[] = {
    {IDC_ICON, kStatic, false, "i", "i", WS_CHILD | WS_VISIBLE | SS_ICON, 0, 20, 165, 32, 32},
    {IDOK, kButton, true, "&Play...", "Abs&pielen...",
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CENTER | BS_DEFPUSHBUTTON, 0, 455, 5, 100, 30},
    {IDC_CONVERT, kButton, true, "&Convert...", "&Konvertieren...",
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CENTER | BS_PUSHBUTTON, 0, 455, 70, 100, 30},
    {0, kStatic, true, "&DVD-Drive:", "&DVD-Laufw.:", kLabelStyle, 0, 5, 8, 80, 20},
    {IDC_DRIVE, kComboBox, true, "-", "-", kListStyle, WS_EX_CLIENTEDGE, 80, 5, 50, 100},
    {0, kStatic, true, "&Title:", "&Titel:", kLabelStyle, 0, 150, 8, 80, 20},
    {IDC_TITLE, kComboBox, true, "-", "-", kNumberListStyle, WS_EX_CLIENTEDGE, 180, 5, 66, 300},
    {0, kStatic, true, "&Audio:", "&Audio:", kLabelStyle, 0, 250, 8, 80, 20},
    {IDC_AUDIO, kComboBox, true, "-", "-", kNumberListStyle, WS_EX_CLIENTEDGE, 285, 5, 45, 300},
    {0, kStatic, true, "&Subtitle:", "&Untertitel:", kLabelStyle, 0, 340, 8, 75, 20},
    {IDC_SUBTITLE, kComboBox, true, "-", "-", kNumberListStyle, WS_EX_CLIENTEDGE, 390, 5, 40,
     300},
    {0, kStatic, true, "Video file:", "Videodatei:", kLabelStyle, 0, 5, 40, 80, 20},
    {IDC_OPEN, kButton, true, "&Open...", "\xD6" "ffn&en...", kOptionStyle | BS_PUSHBUTTON, 0, 80,
     35, 50, 22},
    {IDC_PAL, kButton, true, "PA&L (25fps)", "PA&L (25fps)", kOptionStyle | BS_AUTO3STATE, 0, 150,
     35, 75, 20},
    {IDC_AC3, kButton, true, "Dolby-AC&3", "Dolby-AC&3", kOptionStyle | BS_AUTOCHECKBOX, 0, 250, 35,
     80, 20},
    {IDC_DEINT, kButton, true, "De&int.", "De&int.", kOptionStyle | BS_AUTOCHECKBOX, 0, 345, 35, 50,
     20},
    {IDC_720P, kButton, true, "&720p", "&720p", kOptionStyle | BS_PUSHBUTTON, 0, 400, 35, 30, 20},
    {0, kStatic, true, "&Format:", "&Format:", kLabelStyle, 0, 5, 77, 125, 20},
    {IDC_METHOD, kComboBox, true, "method", "method", kListStyle, WS_EX_CLIENTEDGE, 80, 75, 355,
     160},
    {IDC_STATUS, kStatic, false, "-", "-", kLabelStyle, 0, 80, 102, 470, 20},
    {0, kStatic, true, "&Parameters:", "&Parameter:", kLabelStyle, 0, 5, 127, 70, 20},
    {IDC_PARAMS, kEdit, true, "", "",
     WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_AUTOVSCROLL | ES_MULTILINE,
     WS_EX_CLIENTEDGE, 80, 125, 470, 90},
};

// nTrackPos is left out, as VerticalScroll does not ask for it.
bool SameScroll(const SCROLLINFO& a, const SCROLLINFO& b)
{
    return a.nMin == b.nMin && a.nMax == b.nMax && a.nPage == b.nPage && a.nPos == b.nPos;
}

SCROLLINFO VerticalScroll(HWND box)
{
    SCROLLINFO info;
    // If GetScrollInfo fails, the zeros still give SameScroll defined values to compare.
    ZeroMemory(&info, sizeof info);
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    GetScrollInfo(box, SB_VERT, &info);
    return info;
}

}  // namespace

void CreateControls(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    HINSTANCE instance = GetModuleHandleA(NULL);
    HGDIOBJ guiFont = GetStockObject(DEFAULT_GUI_FONT);
    for (const ControlRow& row : kControls) {
        HWND control = CreateWindowExA(
            row.ExStyle, kClassNames[row.Class], Localized(row.English, row.German), row.Style,
            client.left + row.X, client.top + row.Y, row.Width, row.Height, window,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.Id)), instance, NULL);
        if (row.GuiFont)
            SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(guiFont), FALSE);
    }
}

// A new text moves the box's scroll bar twice, and Wine draws its themed bar
// at each move, some 7 ms a time; so the text goes in with drawing off
// (DefWindowProc's, which Wine's edit does not pass on) and the box is
// painted once, its frame only where the bar has changed.
void WriteParamsText(HWND window, const char* text)
{
    HWND box = GetDlgItem(window, IDC_PARAMS);
    const SCROLLINFO before = VerticalScroll(box);
    DefWindowProcA(box, WM_SETREDRAW, FALSE, 0);
    SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    DefWindowProcA(box, WM_SETREDRAW, TRUE, 0);
    UINT parts = RDW_INVALIDATE | RDW_ERASE;
    if (!SameScroll(before, VerticalScroll(box)))
        parts |= RDW_FRAME;
    RedrawWindow(box, NULL, NULL, parts);
}
