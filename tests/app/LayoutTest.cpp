/*
 * Creates the main window's controls inside the test process and compares each with
 * kExpectedControls, first as the arguments passed to window creation and then as the window that
 * came of them. CreateMainWindow sets the language, empties the request record and hands
 * RecordCreation to the creation hook. ExpectLayout then walks the record, the table and the child
 * windows in step, so all three must have the same order. The language flag and the record are
 * globals, which is why each run sets them anew.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "ControlsOnly.h"
#include "ExpectedLayout.h"
#include "app/StartUp.h"
#include "state/AppState.h"

namespace {

// What CreateControls asked the platform for, as the creation hook saw it.
struct CreateRequest {
    char ClassName[32];
    char Text[64];
    DWORD Style;
    DWORD ExStyle;
    int X, Y, Width, Height;
};

CreateRequest gRequests[40];
int gRequestCount;

void RecordCreation(const CREATESTRUCTA* cs)
{
    // Requests past the 40th are dropped so the array is not overrun; any surplus still shows as a
    // count other than 22.
    if (gRequestCount >= 40)
        return;
    CreateRequest& r = gRequests[gRequestCount++];
    // A class may be given as an atom, whose high word is zero; the pointer is then no string to
    // read, so a fixed text stands in for it.
    lstrcpynA(r.ClassName, HIWORD(cs->lpszClass) ? cs->lpszClass : "#atom", 32);
    lstrcpynA(r.Text, cs->lpszName ? cs->lpszName : "", 64);
    r.Style = static_cast<DWORD>(cs->style);
    r.ExStyle = cs->dwExStyle;
    r.X = cs->x;
    r.Y = cs->y;
    r.Width = cs->cx;
    r.Height = cs->cy;
}

HWND CreateMainWindow(bool german)
{
    AppState.IsGerman = german;
    gRequestCount = 0;
    // A scale of 1.0 is 96 dots per inch, the size the expected pixel positions are for.
    FillDialogTemplate(1.0, 1.0);
    return CreateControlsOnly(RecordCreation);
}

RECT ClientRectOf(HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    // A RECT is two POINTs in a row, so a count of 2 maps both corners from the screen to the
    // parent's client area, the origin that creation coordinates use too.
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool IsComboBox(const char* className)
{
    return lstrcmpiA(className, "ComboBox") == 0;
}

void ExpectLayout(bool german)
{
    HWND window = CreateMainWindow(german);
    ASSERT_NE(static_cast<HWND>(NULL), window);
    // Must hold before the loop, which reads 22 entries of the record by index.
    ASSERT_EQ(22, gRequestCount);
    HGDIOBJ guiFont = GetStockObject(DEFAULT_GUI_FONT);
    HWND control = GetWindow(window, GW_CHILD);
    for (int i = 0; i < 22; ++i) {
        const ExpectedControl& e = kExpectedControls[i];
        const CreateRequest& asked = gRequests[i];
        SCOPED_TRACE(e.English);
        ASSERT_NE(static_cast<HWND>(NULL), control);

        // Exactly what was passed to CreateWindowExA.
        EXPECT_EQ(0, lstrcmpiA(e.ClassName, asked.ClassName)) << asked.ClassName;
        EXPECT_STREQ(german ? e.German : e.English, asked.Text);
        EXPECT_EQ(e.Style, asked.Style) << std::hex << asked.Style;
        EXPECT_EQ(e.ExStyle, asked.ExStyle) << std::hex << asked.ExStyle;
        EXPECT_EQ(e.X, asked.X);
        EXPECT_EQ(e.Y, asked.Y);
        EXPECT_EQ(e.Width, asked.Width);
        EXPECT_EQ(e.Height, asked.Height);

        // What the window then is. A combo box keeps its own height, moves its
        // edge and scroll bar styles inside and keeps no window text.
        char className[32];
        GetClassNameA(control, className, sizeof className);
        EXPECT_EQ(e.Id, GetDlgCtrlID(control));
        EXPECT_EQ(0, lstrcmpiA(e.ClassName, className)) << className;
        RECT r = ClientRectOf(control);
        EXPECT_EQ(e.X, r.left);
        EXPECT_EQ(e.Y, r.top);
        EXPECT_EQ(e.Width, r.right - r.left);
        if (!IsComboBox(className)) {
            char text[64];
            GetWindowTextA(control, text, sizeof text);
            EXPECT_STREQ(german ? e.German : e.English, text);
            EXPECT_EQ(e.Height, r.bottom - r.top);
            EXPECT_EQ(e.Style, static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE)));
            EXPECT_EQ(e.ExStyle, static_cast<DWORD>(GetWindowLongA(control, GWL_EXSTYLE)));
        }
        HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0));
        // A control that was never sent a font answers WM_GETFONT with NULL and draws in the
        // system font.
        if (e.GuiFont)
            EXPECT_EQ(guiFont, font);
        else
            EXPECT_EQ(static_cast<HGDIOBJ>(NULL), font);
        // A label shows its whole text on one line in its font (the test's
        // prefix has Windows' fonts, whose metrics are Windows' own).
        if (e.Id == 0 && e.GuiFont) {
            HDC dc = GetDC(control);
            // A fresh device context has the system font selected, so the control's own font must
            // go in before measuring; DT_CALCRECT then draws nothing and only sets the rectangle.
            HGDIOBJ old = SelectObject(dc, font);
            RECT needed = {0, 0, 0, 0};
            DrawTextA(dc, german ? e.German : e.English, -1, &needed, DT_CALCRECT | DT_SINGLELINE);
            SelectObject(dc, old);
            ReleaseDC(control, dc);
            EXPECT_LE(needed.right, e.Width) << "the label is cut";
        }
        control = GetWindow(control, GW_HWNDNEXT);
    }
    EXPECT_EQ(static_cast<HWND>(NULL), control) << "more controls than expected";
    DestroyWindow(window);
    AppState.IsGerman = false;
}

TEST(Layout, TwentyTwoControlsInEnglish)
{
    ExpectLayout(false);
}

TEST(Layout, TwentyTwoControlsInGerman)
{
    ExpectLayout(true);
}

TEST(Layout, ClientAreaHoldsEveryControl)
{
    HWND window = CreateMainWindow(false);
    RECT client;
    GetClientRect(window, &client);
    // Lower bounds only: the template is in dialog units, whose size in pixels depends on the
    // font.
    EXPECT_GE(client.right, 555);
    EXPECT_GE(client.bottom, 215);
    DestroyWindow(window);
}

}  // namespace
