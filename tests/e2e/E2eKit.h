// Drives the real Tesmora.exe from outside, as a user would, on Wine.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace e2e {

// VLC's web interface as Convert names it, right behind VLC's quoted path.
struct HttpOptions {
    std::string Text;  // the options with the blank behind them, empty for none
    int Port = 0;
    std::string Password;
};

// One start of the fake VLC as it recorded it. Line, Title and Args leave
// out the web interface's options when they stand right behind the quoted
// path; Http then holds them.
struct VlcCall {
    std::string Line;   // the whole command line
    std::string Title;  // the console title
    std::vector<std::string> Args;
    HttpOptions Http;
};

// text without the first run of the web interface's options in it, found
// where it stands; found receives them.
std::string WithoutHttpOptions(const std::string& text, HttpOptions* found = NULL);

// How the program is started: its arguments after the quoted exe, its
// current folder, and a %USERPROFILE% and %ProgramFiles% of its own when not
// empty. All in UTF-8, which reaches the program as UTF-16.
struct StartOptions {
    std::string Arguments;
    std::string Directory = "C:\\";
    std::string UserProfile;
    std::string ProgramFiles;
};

// The running program and its main window.
struct App {
    PROCESS_INFORMATION Process = {};
    HWND Window = NULL;
};

// UTF-8 and UTF-16, for names in any script.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
// Files and folders named in UTF-8.
bool MakeFolder(const std::string& path);  // with the folders above it
bool MakeFile(const std::string& path, size_t bytes = 0);
bool PathExists(const std::string& path);
long long FileBytes(const std::string& path);  // -1 when there is none
void RemoveFile(const std::string& path);

// Paths inside the test's prefix.
std::string UserProfile();
std::string DesktopFile(const char* name);
const char* VlcPath();  // where the fake VLC is installed

// Fake VLC: installed, removed, told how to behave; its calls read back.
void InstallFakeVlc();
void RemoveFakeVlc();
// waitMs -1: until ReleaseVlc. outputBytes: what it writes to each chain's
// destination, -1 nothing; by default a real-sized file after exit code 0.
// skipped: the items (from 1, "2,4") whose files it leaves unwritten.
const int kDefaultOutput = -2;
void SetVlcBehaviour(int exitCode, int waitMs, int outputBytes = kDefaultOutput,
                     const char* skipped = NULL);
void ReleaseVlc();
// How the fake VLC's web interface answers: "MODE [POSITION...]" (FakeVlc.cpp),
// NULL for no interface.
void SetVlcHttp(const char* script);
// The heads of the requests that start number received, each ended by
// "--- ANSWER".
std::string VlcHttpRequests(int number);
void ForgetVlcCalls();
int VlcCallCount();
VlcCall WaitForVlcCall(int number);  // 1 for the first start
bool VlcCallDone(int number);

// The five saved values.
void ClearSaved();
void SetSaved(const char* name, int value);
bool ReadSaved(const char* name, int* value);

App Start(const StartOptions& options = StartOptions());
void WaitForExit(App& app, DWORD ms = 15000);
bool HasExited(const App& app);
void Kill(App& app);

HWND Item(const App& app, int id);
std::string Text(HWND window);
// A window's or a box's text and a list item as Unicode, in UTF-8.
std::string TextUtf8(HWND window);
std::string BoxTextUtf8(HWND box);
std::string ItemTextUtf8(const App& app, int id, int index);
std::string ItemText(const App& app, int id, int index);
int ItemCount(const App& app, int id);
int Selection(const App& app, int id);
bool Enabled(const App& app, int id);
int CheckState(const App& app, int id);
// Sets the edit control's text as typing would leave it.
void SetText(const App& app, int id, const char* text);

// A completed choice in a list: the new selection and CBN_SELENDOK.
void Choose(const App& app, int id, int index);
// The same, posted, for choices that open a dialog.
void ChooseAsync(const App& app, int id, int index);
// Any other notification of a list, such as CBN_SELCHANGE.
void Notify(const App& app, int id, int index, WORD code);
// A click on a button or check box (BM_CLICK), answered when it has been
// handled; the posted form is for Play, Convert and Open, which open boxes or
// wait for VLC.
void Click(const App& app, int id);
void ClickAsync(const App& app, int id);
void PressF1(const App& app);
void PressEsc(const App& app);
void CloseBox(const App& app);
// Holds Ctrl or Shift for the program (0 releases both).
void HoldKey(const App& app, int virtualKey);

// Dialog boxes of the program other than its main window.
HWND WaitForBox(const App& app, const char* caption, DWORD ms = 10000);
HWND FindBox(const App& app);
int CountBoxes(const App& app);
std::string BoxText(HWND box);
bool IsDefaultButton(HWND box, int id);
void Answer(HWND box, int id);
void WaitForBoxGone(HWND box, DWORD ms = 10000);
// The open-file dialog: types the name (UTF-8) and presses Open, or cancels.
void ChooseFileInDialog(HWND dialog, const char* path);

// Waits until predicate holds; false on time-out.
template <typename Predicate>
bool WaitUntil(Predicate predicate, DWORD ms = 10000)
{
    DWORD start = GetTickCount();
    while (!predicate()) {
        if (GetTickCount() - start > ms)
            return false;
        Sleep(20);
    }
    return true;
}

// The thirteen controls that a run disables.
extern const int kInputIds[13];

// What Windows sends every window when a disc arrives in drive
// (DBT_DEVICEARRIVAL) or leaves it (DBT_DEVICEREMOVECOMPLETE).
void SendDeviceChange(const App& app, WPARAM event, char drive);

// The screen's pixels in area, bottom row first, as 24-bit rows padded to
// four bytes; shape, where given, says so.
std::vector<BYTE> ScreenPixels(const RECT& area, BITMAPINFOHEADER* shape = NULL);
// Saves what the screen shows in area as <build>/screenshots/NAME.bmp, which
// run-group.sh turns into a PNG.
bool SaveScreenshot(const RECT& area, const char* name);

// The list a combo box of the program has dropped, a window of its own; NULL
// while none is.
HWND DroppedList(const App& app);
// Drops list id, scrolls its item topIndex to the top and saves the window
// and the list in one picture as SaveScreenshot does; closes it again.
bool SaveDroppedList(const App& app, int id, int topIndex, const char* name);

// Returns when the program has handled everything sent or posted before.
void Sync(const App& app);

// Ends the program through the end question; the five values then saved.
void CloseAndConfirm(App& app);

// A text split as Windows splits a command line, in UTF-8.
std::vector<std::string> SplitText(const std::string& text);

// The extent of text in a stock font, as the program's lists and statics draw it.
int TextWidth(int stockFont, const std::string& text);
// How far the ink of text reaches in a stock font, from where it is drawn:
// its extent less the blank that its last letter's advance leaves.
int InkWidth(int stockFont, const std::string& text);
// The width of a closed list's field, where the program draws the chosen item.
int ClosedFieldWidth(const App& app, int id);

}  // namespace e2e
