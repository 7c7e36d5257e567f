// Starts the real Tesmora.exe and looks at its window from outside, as a
// user's tools would: ids, classes, styles, positions, texts and the title.
#include <gtest/gtest.h>

#include <windows.h>

#include "TestPaths.h"

#include <string>

#include "ExpectedLayout.h"

namespace {

struct FoundWindow {
    DWORD ProcessId;
    HWND Window;
};

BOOL CALLBACK MatchDialogOfProcess(HWND window, LPARAM lParam)
{
    FoundWindow* found = reinterpret_cast<FoundWindow*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char className[16];
    GetClassNameA(window, className, sizeof className);
    if (pid == found->ProcessId && lstrcmpA(className, "#32770") == 0 && IsWindowVisible(window)) {
        found->Window = window;
        return FALSE;
    }
    return TRUE;
}

// Runs Tesmora.exe; it inherits this process's user locale.
HWND StartTesmora(PROCESS_INFORMATION* process)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    std::string commandLine = "\"" + TesmoraExePath() + "\"";
    if (!CreateProcessA(NULL, &commandLine[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                        process))
        return NULL;
    FoundWindow found = {process->dwProcessId, NULL};
    for (int i = 0; i < 200 && found.Window == NULL; ++i) {
        Sleep(50);
        EnumWindows(MatchDialogOfProcess, reinterpret_cast<LPARAM>(&found));
    }
    return found.Window;
}

void StopTesmora(PROCESS_INFORMATION* process)
{
    TerminateProcess(process->hProcess, 0);
    WaitForSingleObject(process->hProcess, 5000);
    CloseHandle(process->hThread);
    CloseHandle(process->hProcess);
}

void ExpectWindow(bool german)
{
    PROCESS_INFORMATION process = {};
    HWND window = StartTesmora(&process);
    ASSERT_NE(static_cast<HWND>(NULL), window) << "no window from " << TesmoraExePath();
    char title[128];
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(german ? kTitleGerman : kTitleEnglish, title);
    // The template's dialog units at 96 dots per inch with Windows' own
    // fonts in the prefix; Wine's stand-in font makes it 635 wide.
    RECT frame;
    GetWindowRect(window, &frame);
    EXPECT_EQ(566, frame.right - frame.left);
    EXPECT_EQ(245, frame.bottom - frame.top);

    HWND control = GetWindow(window, GW_CHILD);
    for (const ExpectedControl& e : kExpectedControls) {
        SCOPED_TRACE(e.English);
        ASSERT_NE(static_cast<HWND>(NULL), control);
        char className[32];
        GetClassNameA(control, className, sizeof className);
        EXPECT_EQ(e.Id, GetDlgCtrlID(control));
        EXPECT_EQ(0, lstrcmpiA(e.ClassName, className)) << className;
        RECT r;
        GetWindowRect(control, &r);
        MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(e.X, r.left);
        EXPECT_EQ(e.Y, r.top);
        EXPECT_EQ(e.Width, r.right - r.left);
        // Enabling is the window's behaviour, not its layout.
        DWORD style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE)) & ~WS_DISABLED;
        if (lstrcmpiA(className, "ComboBox") != 0) {
            char text[64] = "";
            SendMessageA(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
            if (e.Id != 108 && e.Id != 107) {  // status and parameters change at once
                EXPECT_STREQ(german ? e.German : e.English, text);
            }
            EXPECT_EQ(e.Height, r.bottom - r.top);
            EXPECT_EQ(e.Style, style) << std::hex << style;
            EXPECT_EQ(e.ExStyle, static_cast<DWORD>(GetWindowLongA(control, GWL_EXSTYLE)));
        } else {
            EXPECT_EQ(e.Style & ~WS_VSCROLL, style & ~WS_VSCROLL) << std::hex << style;
        }
        control = GetWindow(control, GW_HWNDNEXT);
    }
    EXPECT_EQ(static_cast<HWND>(NULL), control) << "more controls than expected";
    StopTesmora(&process);
}

// ctest runs this once per user locale; TESMORA_EXPECT_LANGID names the one.
TEST(WindowProbe, WindowInTheUsersLanguage)
{
    const char* expected = getenv("TESMORA_EXPECT_LANGID");
    ASSERT_NE(static_cast<const char*>(NULL), expected);
    LANGID user = GetUserDefaultLangID();
    ASSERT_EQ(strtoul(expected, NULL, 16), user);
    ExpectWindow(PRIMARYLANGID(user) == LANG_GERMAN);
}

}  // namespace
