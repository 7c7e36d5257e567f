// The controls made in their places; the Parameters box painted once for
// each new text.
#include "ui/Layout.h"

#include "state/AppState.h"
#include "ui/ControlIds.h"

namespace {

const DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DISABLENOSCROLL |
                         CBS_HASSTRINGS | CBS_DROPDOWNLIST;  // 0x50210A03
// The number lists draw their items, so that closed they show the number alone.
const DWORD kNumberListStyle = kListStyle | CBS_OWNERDRAWFIXED;  // 0x50210A13
const DWORD kLabelStyle = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT;
const DWORD kOptionStyle = WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP;

struct ControlRow {
    int Id;
    const char* ClassName;
    const char* English;
    const char* German;
    DWORD Style;
    DWORD ExStyle;
    int X, Y, Width, Height;
    bool GuiFont;
};

// In creation order, which is also the keyboard order.
const ControlRow kControls[] = {
    {IDC_ICON, "STATIC", "i", "i", WS_CHILD | WS_VISIBLE | SS_ICON, 0, 20, 165, 32, 32, false},
    {IDOK, "BUTTON", "&Play...", "Abs&pielen...",
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CENTER | BS_DEFPUSHBUTTON, 0, 455, 5, 100, 30, true},
    {IDC_CONVERT, "BUTTON", "&Convert...", "&Konvertieren...",
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CENTER | BS_PUSHBUTTON, 0, 455, 70, 100, 30, true},
    {0, "STATIC", "&DVD-Drive:", "&DVD-Laufw.:", kLabelStyle, 0, 5, 8, 80, 20, true},
    {IDC_DRIVE, "COMBOBOX", "-", "-", kListStyle, WS_EX_CLIENTEDGE, 80, 5, 50, 100, true},
    {0, "STATIC", "&Title:", "&Titel:", kLabelStyle, 0, 150, 8, 80, 20, true},
    {IDC_TITLE, "COMBOBOX", "-", "-", kNumberListStyle, WS_EX_CLIENTEDGE, 180, 5, 66, 300, true},
    {0, "STATIC", "&Audio:", "&Audio:", kLabelStyle, 0, 250, 8, 80, 20, true},
    {IDC_AUDIO, "COMBOBOX", "-", "-", kNumberListStyle, WS_EX_CLIENTEDGE, 285, 5, 45, 300, true},
    {0, "STATIC", "&Subtitle:", "&Untertitel:", kLabelStyle, 0, 340, 8, 75, 20, true},
    {IDC_SUBTITLE, "COMBOBOX", "-", "-", kNumberListStyle, WS_EX_CLIENTEDGE, 390, 5, 40, 300, true},
    {0, "STATIC", "Video file:", "Videodatei:", kLabelStyle, 0, 5, 40, 80, 20, true},
    {IDC_OPEN, "BUTTON", "&Open...", "\xD6" "ffn&en...", kOptionStyle | BS_PUSHBUTTON, 0, 80, 35,
     50, 22, true},
    {IDC_PAL, "BUTTON", "PA&L (25fps)", "PA&L (25fps)", kOptionStyle | BS_AUTO3STATE, 0, 150, 35,
     75, 20, true},
    {IDC_AC3, "BUTTON", "Dolby-AC&3", "Dolby-AC&3", kOptionStyle | BS_AUTOCHECKBOX, 0, 250, 35, 80,
     20, true},
    {IDC_DEINT, "BUTTON", "De&int.", "De&int.", kOptionStyle | BS_AUTOCHECKBOX, 0, 345, 35, 50, 20,
     true},
    {IDC_720P, "BUTTON", "&720p", "&720p", kOptionStyle | BS_PUSHBUTTON, 0, 400, 35, 30, 20, true},
    {0, "STATIC", "&Format:", "&Format:", kLabelStyle, 0, 5, 77, 125, 20, true},
    {IDC_METHOD, "COMBOBOX", "method", "method", kListStyle, WS_EX_CLIENTEDGE, 80, 75, 355, 160,
     true},
    {IDC_STATUS, "STATIC", "-", "-", kLabelStyle, 0, 80, 102, 470, 20, false},
    {0, "STATIC", "&Parameters:", "&Parameter:", kLabelStyle, 0, 5, 127, 70, 20, true},
    {IDC_PARAMS, "EDIT", "", "",
     WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_AUTOVSCROLL | ES_MULTILINE,
     WS_EX_CLIENTEDGE, 80, 125, 470, 90, true},
};

bool SameScroll(const SCROLLINFO& a, const SCROLLINFO& b)
{
    return a.nMin == b.nMin && a.nMax == b.nMax && a.nPage == b.nPage && a.nPos == b.nPos;
}

SCROLLINFO VerticalScroll(HWND box)
{
    SCROLLINFO info;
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
            row.ExStyle, row.ClassName, Localized(row.English, row.German), row.Style,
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
    SetWindowTextA(box, text);
    DefWindowProcA(box, WM_SETREDRAW, TRUE, 0);
    UINT parts = RDW_INVALIDATE | RDW_ERASE;
    if (!SameScroll(before, VerticalScroll(box)))
        parts |= RDW_FRAME;
    RedrawWindow(box, NULL, NULL, parts);
}
