/*
 * Checks the folder of a path, the message box and the open-file dialog, the last two by driving
 * real windows. Both calls block the test's thread until the window closes, so a second thread is
 * started first; it finds the window by a caption used only once, notes what it shows, answers it
 * and waits for it to go. The two threads share a script struct: the test fills in the caption and
 * the answer, the second thread the rest, and the test reads it after that thread has ended. Help
 * requests take another way, through the owner window's procedure into globals that a test must
 * clear first.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>
#include <commctrl.h>
#include <dlgs.h>

#include <string.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "text/TextOps.h"
#include "winsvc/Shell.h"

using namespace winsvc_test;

namespace {

// Returns what FolderOfPath wrote, reading at most cap characters, so a result without its
// terminator comes back cap characters long and fails the comparison instead of running into the
// guard bytes. The default of 513 holds 512 characters and the terminator.
std::string FolderOf(const std::string& path, size_t cap = 513)
{
    // Guard bytes behind the capacity show a write past it.
    std::vector<char> out(cap + 8, '#');
    FolderOfPath(path.c_str(), out.data(), cap);
    for (size_t i = cap; i < out.size(); ++i)
        EXPECT_EQ('#', out[i]) << path;
    return std::string(out.data(), strnlen(out.data(), cap));
}

TEST(FolderOfPath, DropsTheLastBackslashAndWhatFollows)
{
    struct Case {
        std::string Path;
        std::string Folder;
    };
    // The second backslash stands at index 303 (3 + 300 characters before it), inside the first
    // 512 of the 604 characters, so the folder is the first 303. In the last case the only
    // backslash is at index 2, which leaves "C:".
    const std::string deep = "C:\\" + std::string(300, 'a') + "\\" + std::string(300, 'b');
    const Case cases[] = {
        {"C:\\Videos\\Film.vob", "C:\\Videos"},
        {"C:\\Film.vob", "C:"},
        {"C:\\Videos\\", "C:\\Videos"},
        {"Film.vob", "Film.vob"},
        {"\\Film.vob", "\\Film.vob"},  // a backslash in the first place does not count
        {"\\\\server\\share", "\\\\server"},
        {"\\\\", "\\"},
        {"", ""},
        {deep, deep.substr(0, 303)},  // the folder of the first 512 characters
        {"C:\\" + std::string(600, 'c'), "C:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Folder, FolderOf(c.Path)) << c.Path;
}

TEST(FolderOfPath, CutsAtTheCapacity)
{
    // The folder is found first and cut afterwards: cutting the path to four characters first
    // would give "C:\V" and then "C:". Capacity 10 just fits the nine characters of "C:\Videos"
    // with the terminator, and capacity 1 has room for the terminator alone.
    EXPECT_EQ("C:\\V", FolderOf("C:\\Videos\\Film.vob", 5));
    EXPECT_EQ("C:\\Videos", FolderOf("C:\\Videos\\Film.vob", 10));
    EXPECT_EQ("", FolderOf("C:\\Videos\\Film.vob", 1));
    EXPECT_EQ(std::string(512, 'd'), FolderOf(std::string(700, 'd'), 513));
}

// An owner window that records the help requests it gets.
std::vector<DWORD> helpContexts;
// Counted up on the thread that owns the window and polled by the answering thread in PressF1,
// hence volatile and the interlocked increment. The vector beside it is touched by the test's
// thread alone.
volatile LONG helpSeen = 0;
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HELP)
    {
        helpContexts.push_back(static_cast<DWORD>(reinterpret_cast<HELPINFO*>(lParam)->dwContextId));
        InterlockedIncrement(&helpSeen);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Each test that needs an owner calls this. From the second call on, registering the class fails
// because it exists already, and the window is made from the first registration, so the result is
// not checked.
HWND MakeOwner()
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = OwnerProc;
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.lpszClassName = "TesmoraShellTestOwner";
    RegisterClassA(&windowClass);
    return CreateWindowA("TesmoraShellTestOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20,
                         300, 200, NULL, NULL, GetModuleHandleA(NULL), NULL);
}

enum Answer { kPressYes, kPressNo, kPressCancel, kPressOk, kPressEscape, kCloseBox, kF1ThenOk };

// What the second thread saw of the box before it answered.
struct BoxScript {
    std::string Caption;
    Answer How;
    bool Found;
    HICON Icon;
    HWND Owner;
    // Set when the box was still there about five seconds (250 waits of 20 ms) after the answer;
    // the result then comes from the forced cancel, not from the answer under test.
    bool StayedOpen;
    int DefaultButton;
    std::string Text;
    std::vector<int> Buttons;
};

// Posted, not sent, so the answering thread does not wait inside the click while the box closes.
void Press(HWND dialog, int id)
{
    PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// Runs on the answering thread while the box's own message loop serves the queries. It must come
// before the answer, since the controls are gone once the box closes.
void ReadBox(HWND box, BoxScript& script)
{
    script.Icon = reinterpret_cast<HICON>(SendMessageA(GetDlgItem(box, 0x440), STM_GETICON, 0, 0));
    script.Owner = GetWindow(box, GW_OWNER);
    char text[256] = "";
    GetWindowTextA(GetDlgItem(box, 0xFFFF), text, sizeof text);
    script.Text = text;
    // The buttons are collected in the order of the child windows, and the test compares that
    // order too, not just which buttons are there.
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char windowClass[32];
        GetClassNameA(child, windowClass, sizeof windowClass);
        if (lstrcmpiA(windowClass, "Button") != 0)
            continue;
        script.Buttons.push_back(GetDlgCtrlID(child));
        // Message boxes mark their default button by its style.
        if ((GetWindowLongA(child, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON)
            script.DefaultButton = GetDlgCtrlID(child);
    }
}

// F1 becomes a help request only when it comes through the keyboard input,
// which goes to the foreground window; other tests' windows may take that
// for a moment, so it is tried a few times.
void PressF1(HWND box)
{
    // Ends as soon as the owner has counted a request, so helpSeen must be 0 on entry or no key is
    // ever sent.
    for (int attempt = 0; attempt < 20 && helpSeen == 0; ++attempt) {
        SetForegroundWindow(box);
        Sleep(50);
        // The key would go to whichever window is in front, so nothing is sent unless that is the
        // box.
        if (GetForegroundWindow() != box)
            continue;
        INPUT input[2] = {};
        input[0].type = INPUT_KEYBOARD;
        input[0].ki.wVk = VK_F1;
        input[1] = input[0];
        input[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, input, sizeof input[0]);
        for (int i = 0; i < 10 && helpSeen == 0; ++i)
            Sleep(30);
    }
}

DWORD WINAPI AnswerBox(void* arg)
{
    BoxScript& script = *static_cast<BoxScript*>(arg);
    HWND box = WaitForWindow("#32770", script.Caption.c_str());
    script.Found = box != NULL;
    if (!box)
        return 0;
    ReadBox(box, script);
    switch (script.How) {
    case kPressYes: Press(box, IDYES); break;
    case kPressNo: Press(box, IDNO); break;
    case kPressCancel: Press(box, IDCANCEL); break;
    case kPressOk: Press(box, IDOK); break;
    // The key goes to the box's own queue, so unlike F1 it needs no foreground window.
    case kPressEscape: PostMessageA(box, WM_KEYDOWN, VK_ESCAPE, 0x00010001); break;
    case kCloseBox: PostMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case kF1ThenOk:
        PressF1(box);
        Press(box, IDOK);
        break;
    }
    // A box that stays open would hang the test: close it and say so.
    for (int i = 0; i < 250 && IsWindow(box); ++i)
        Sleep(20);
    if (IsWindow(box)) {
        script.StayedOpen = true;
        PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    }
    return 0;
}

// Shows the box on the calling thread while AnswerBox answers it from another. The process id and
// a running number make each caption unique, so the thread cannot pick up the box of an earlier
// call or of another test program.
BoxScript ShowAndAnswer(HWND owner, const char* iconName, UINT style, Answer how, int* result)
{
    static int serial = 0;
    BoxScript script = {};
    script.Caption = "Tesmora box " + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
    script.How = how;
    HANDLE thread = CreateThread(NULL, 0, AnswerBox, &script, 0, NULL);
    *result = ShowInfoBox(owner, "Overwrite the file?", script.Caption.c_str(), iconName, style);
    // The thread writes into script, a local of this function, so it must have ended before script
    // is returned.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return script;
}

TEST(ShowInfoBox, ReturnsTheAnswerAndShowsTheProgramsIcon)
{
    struct Case {
        UINT Style;
        const char* Icon;
        Answer How;
        int Expected;
        int DefaultButton;
    };
    // Style 0x183 differs from 0x83 in the bit 0x100, and with it the default button moves from
    // Yes to No. The icon is asked for as "i" and as "I" because resource names ignore case, and
    // both must give the same icon.
    const Case cases[] = {
        {0x183, "i", kPressYes, IDYES, IDNO},
        {0x183, "i", kPressNo, IDNO, IDNO},
        {0x83, "i", kPressCancel, IDCANCEL, IDYES},
        {0x83, "I", kPressEscape, IDCANCEL, IDYES},
        {0x83, "i", kCloseBox, IDCANCEL, IDYES},
        {0x80, "I", kPressOk, IDOK, IDOK},
    };
    HWND owner = MakeOwner();
    // LoadIconA hands out a shared icon, the same handle for the same resource, so the box's icon
    // can be compared by handle.
    HICON programIcon = LoadIconA(GetModuleHandleA(NULL), "I");
    ASSERT_NE(nullptr, programIcon);
    for (const Case& c : cases) {
        int result = 0;
        BoxScript seen = ShowAndAnswer(owner, c.Icon, c.Style, c.How, &result);
        ASSERT_TRUE(seen.Found) << c.Style;
        EXPECT_EQ(c.Expected, result) << c.Style << " " << c.How;
        EXPECT_EQ(programIcon, seen.Icon) << c.Style << " " << c.How;
        EXPECT_EQ(owner, seen.Owner);
        EXPECT_FALSE(seen.StayedOpen) << c.Style << " " << c.How;
        EXPECT_EQ(c.DefaultButton, seen.DefaultButton) << c.Style;
        EXPECT_EQ("Overwrite the file?", seen.Text);
        std::vector<int> buttons = c.Style == 0x80 ? std::vector<int>{IDOK}
                                                   : std::vector<int>{IDYES, IDNO, IDCANCEL};
        EXPECT_EQ(buttons, seen.Buttons) << c.Style;
    }
    DestroyWindow(owner);
}

TEST(ShowInfoBox, MissingIconLeavesTheBoxWithoutOne)
{
    HWND owner = MakeOwner();
    int result = 0;
    BoxScript seen = ShowAndAnswer(owner, "nosuch", 0x83, kPressYes, &result);
    ASSERT_TRUE(seen.Found);
    EXPECT_FALSE(seen.StayedOpen);
    EXPECT_EQ(IDYES, result);
    EXPECT_EQ(nullptr, seen.Icon);
    DestroyWindow(owner);
}

TEST(ShowInfoBox, F1AsksTheOwnerForHelpWithContextOne)
{
    HWND owner = MakeOwner();
    // Both are cleared before the box opens: PressF1 stops on a count left over, and the check
    // below looks at the first context recorded.
    helpContexts.clear();
    helpSeen = 0;
    int result = 0;
    BoxScript seen = ShowAndAnswer(owner, "I", 0x80, kF1ThenOk, &result);
    ASSERT_TRUE(seen.Found);
    EXPECT_FALSE(seen.StayedOpen);
    EXPECT_EQ(IDOK, result);
    // Wine passes the request on a second time, as the box's parent, with id 0.
    ASSERT_FALSE(helpContexts.empty());
    EXPECT_EQ(1u, helpContexts[0]);
    DestroyWindow(owner);
}

// What the second thread saw of the open-file dialog before it answered.
struct DialogScript {
    std::string Title;
    std::string Typed;  // typed into the name field and opened; empty: cancel
    bool Found;
    std::string Folder;
    std::string NameField;
    std::vector<std::string> Filters;
    bool ReadOnlyShown;
    int ListedFiles;
    bool StayedOpen;
};

// Looks for the edit field nested in the two combo boxes and, where the dialog is not built that
// way, falls back to the plain edit control edt1.
HWND NameField(HWND dialog)
{
    HWND box = FindWindowExA(dialog, NULL, "ComboBoxEx32", NULL);
    HWND combo = box ? FindWindowExA(box, NULL, "ComboBox", NULL) : NULL;
    HWND edit = combo ? FindWindowExA(combo, NULL, "Edit", NULL) : NULL;
    return edit ? edit : GetDlgItem(dialog, edt1);
}

void ReadDialog(HWND dialog, DialogScript& script)
{
    char text[MAX_PATH] = "";
    SendMessageA(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(text));
    script.Folder = text;
    // Emptied before each query, so that one that fails reads as empty and not as the answer
    // before it.
    text[0] = '\0';
    GetWindowTextA(NameField(dialog), text, MAX_PATH);
    script.NameField = text;
    HWND types = GetDlgItem(dialog, cmb1);
    LRESULT count = SendMessageA(types, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        text[0] = '\0';
        SendMessageA(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        script.Filters.push_back(text);
    }
    script.ReadOnlyShown = IsWindowVisible(GetDlgItem(dialog, chx1)) != FALSE;
    HWND view = FindWindowExA(FindWindowExA(dialog, NULL, "SHELLDLL_DefView", NULL), NULL,
                              "SysListView32", NULL);
    script.ListedFiles = static_cast<int>(SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
}

// The characters are posted to the same thread's queue as the click that follows in AnswerDialog,
// so all of them arrive before OK is pressed. The cast to BYTE keeps a character above 127 from
// being sign-extended.
void Type(HWND field, const std::string& text)
{
    for (char c : text)
        PostMessageA(field, WM_CHAR, static_cast<BYTE>(c), 1);
}

DWORD WINAPI AnswerDialog(void* arg)
{
    DialogScript& script = *static_cast<DialogScript*>(arg);
    HWND dialog = WaitForWindow("#32770", script.Title.c_str());
    script.Found = dialog != NULL;
    if (!dialog)
        return 0;
    Sleep(300);  // the folder view fills after the dialog shows
    ReadDialog(dialog, script);
    if (script.Typed.empty()) {
        Press(dialog, IDCANCEL);
    } else {
        Type(NameField(dialog), script.Typed);
        Press(dialog, IDOK);
    }
    for (int i = 0; i < 250 && IsWindow(dialog); ++i)
        Sleep(20);
    if (IsWindow(dialog)) {
        script.StayedOpen = true;
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    return 0;
}

// buffer_ goes both ways: the path in it on entry decides the folder the dialog opens in, and the
// chosen path comes back in it. It starts empty for each test.
class ChooseVideoFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        videos_ = ScratchFolder("tesmora-shell") + "Videos";
        CreateDirectoryA(videos_.c_str(), NULL);
        MakeFile(videos_ + "\\Film.vob");
        memset(buffer_, 0, sizeof buffer_);
        AwayFromTheVideos();
    }
    // The dialog moves the current directory to a chosen file's folder, and
    // would open there again whatever it is told.
    void AwayFromTheVideos()
    {
        char windows[MAX_PATH];
        GetWindowsDirectoryA(windows, MAX_PATH);
        SetCurrentDirectoryA(windows);
    }
    void MakeFile(const std::string& path)
    {
        CloseHandle(CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));
    }
    // Opens the dialog on buffer_ and answers it by typing `typed` or cancelling.
    DialogScript Choose(const std::string& typed, bool* chosen)
    {
        static int serial = 0;
        DialogScript script = {};
        script.Title = "Choose a video " + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
        script.Typed = typed;
        HANDLE thread = CreateThread(NULL, 0, AnswerDialog, &script, 0, NULL);
        *chosen = ChooseVideoFile(NULL, buffer_, script.Title.c_str(), 1);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        return script;
    }

    void CopyTextForTest(const std::string& text) { lstrcpynA(buffer_, text.c_str(), sizeof buffer_); }

    std::string videos_;
    char buffer_[4097];
};

TEST_F(ChooseVideoFileTest, ChoiceComesBackWholeAndTheNextDialogOpensInItsFolder)
{
    bool chosen = false;
    DialogScript first = Choose(videos_ + "\\Film.vob", &chosen);
    ASSERT_TRUE(first.Found);
    EXPECT_FALSE(first.StayedOpen);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(videos_ + "\\Film.vob", std::string(buffer_));

    // With the current directory moved away, the path left in buffer_ by the first choice is what
    // leads the second dialog back to the folder.
    AwayFromTheVideos();
    // A file that does not exist is taken as chosen. (Wine's open dialog adds
    // no default extension to a bare name, so the test types one.)
    DialogScript second = Choose("Clip.vob", &chosen);
    ASSERT_TRUE(second.Found);
    EXPECT_FALSE(second.StayedOpen);
    EXPECT_EQ(videos_, second.Folder);
    EXPECT_EQ("", second.NameField);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(videos_ + "\\Clip.vob", std::string(buffer_));
}

TEST_F(ChooseVideoFileTest, CancelGivesFalseWithTheBufferEmpty)
{
    // A folder no dialog has visited: only the initial folder can lead there.
    std::string other = videos_ + "\\Other";
    CreateDirectoryA(other.c_str(), NULL);
    MakeFile(other + "\\Film.vob");
    MakeFile(other + "\\notes.txt");
    CopyTextForTest(other + "\\Film.vob");
    // Starts as true, so the false expected below can only come from the call.
    bool chosen = true;
    DialogScript seen = Choose("", &chosen);
    ASSERT_TRUE(seen.Found);
    EXPECT_FALSE(seen.StayedOpen);
    EXPECT_FALSE(chosen);
    EXPECT_EQ('\0', buffer_[0]);
    EXPECT_EQ(other, seen.Folder);
    EXPECT_EQ("", seen.NameField);
    EXPECT_EQ(std::vector<std::string>{"Multimedia"}, seen.Filters);
    EXPECT_FALSE(seen.ReadOnlyShown);
    EXPECT_EQ(1, seen.ListedFiles);  // Film.vob; the filter hides notes.txt
}

TEST_F(ChooseVideoFileTest, PathLongerThanTheDialogsBufferFails)
{
    CopyTextForTest(videos_ + "\\Film.vob");
    bool chosen = true;
    // With a folder of 50 characters the name gets 209: 50 + 1 + 209 = 260, and ".vob" makes it
    // 264. The length follows the scratch folder's, so the whole path is the same length on every
    // machine.
    std::string name(259 - videos_.size(), 'n');  // with the backslash: 260 characters
    DialogScript seen = Choose(name + ".vob", &chosen);
    ASSERT_TRUE(seen.Found);
    EXPECT_FALSE(seen.StayedOpen);
    EXPECT_FALSE(chosen);
}

}  // namespace
