/*
 * Starts a small report child through RunVlc and compares what the child saw, and the code that
 * came back, with what was asked for. The child writes its report before it sleeps, and the tests
 * read it after RunVlc has returned, so the wait doubles as the synchronisation. Tests of the
 * waiting itself use a second thread to post messages or look at processes while RunVlc blocks the
 * main one. Results from the window procedure and the tick land in globals, which a test resets
 * before it starts that thread. The last tests call PumpMessages directly on a prepared queue.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "winsvc/ProcessRunner.h"

using namespace winsvc_test;

namespace {

// A console attribute with the background in the high four bits: black text on light grey. The
// child reports it back as dwFillAttribute.
const BYTE kGreyConsole = 0x70;

std::string ChildPath()
{
    return ProgramFolder() + "winsvc_report_child.exe";
}

// The child writes its report, sleeps sleepMs and exits with code.
std::string ChildCommand(const std::string& report, DWORD code, DWORD sleepMs = 0,
                         const std::string& tail = "")
{
    // Both paths are quoted so that a space in a folder does not split them. The tail is added as
    // it stands, so a caller begins it with its own space.
    return "\"" + ChildPath() + "\" \"" + report + "\" " + std::to_string(code) + " " +
           std::to_string(sleepMs) + tail;
}

// GetProcessHandleCount answers 0 on Wine, so count the handle values that
// are open instead.
DWORD HandleCount()
{
    DWORD count = 0;
    // Handle values are multiples of four, so this tries 4 to 0xFFFC. A closed value makes
    // GetHandleInformation fail and is not counted. Only the difference between two counts
    // matters, not the number itself.
    for (UINT_PTR value = 4; value < 0x10000; value += 4) {
        DWORD flags;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count;
    }
    return count;
}

// Console hosts of the children of this process: Wine starts one for each
// child that gets a console of its own.
int ChildConsoles()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry;
    // Process32First fails unless dwSize is set beforehand.
    entry.dwSize = sizeof entry;
    std::vector<DWORD> children;
    // The snapshot is copied because two passes are needed: a console host is a grandchild, and
    // may be listed before the child it belongs to.
    std::vector<PROCESSENTRY32> all;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        all.push_back(entry);
    CloseHandle(snapshot);
    for (const PROCESSENTRY32& e : all)
        if (e.th32ParentProcessID == GetCurrentProcessId())
            children.push_back(e.th32ProcessID);
    int count = 0;
    for (const PROCESSENTRY32& e : all)
        for (DWORD child : children)
            if (e.th32ParentProcessID == child && lstrcmpiA(e.szExeFile, "conhost.exe") == 0)
                ++count;
    return count;
}

class RunVlcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = ScratchFolder("tesmora-runner");
        report_ = folder_ + "report.txt";
        // With the old report gone, a child that fails to write one cannot pass on the report of
        // an earlier test.
        DeleteFileA(report_.c_str());
    }
    std::map<std::string, std::string> Report() { return ParseReport(ReadWholeFile(report_)); }

    std::string folder_;
    std::string report_;
};

TEST_F(RunVlcTest, ExitCodeComesBackUnchangedAndNoHandleStaysOpen)
{
    // Warm up: the first start may open handles that the process keeps anyway.
    ASSERT_EQ(0, RunVlc(ChildCommand(report_, 0).c_str(), "Tesmora", true, kGreyConsole, SW_SHOWNORMAL));
    DWORD before = HandleCount();
    // 70000 does not fit in 16 bits, and 0xC0000409 has the top bit set, so it comes back as the
    // negative int -1073740791. Either would show a code that was cut short or clamped.
    const DWORD codes[] = {0, 1, 70000, 0xC0000409};
    for (DWORD code : codes) {
        std::string command = ChildCommand(report_, code);
        EXPECT_EQ(static_cast<int>(code),
                  RunVlc(command.c_str(), "Tesmora", true, kGreyConsole, SW_SHOWNORMAL))
            << code;
    }
    EXPECT_EQ(before, HandleCount());
}

TEST_F(RunVlcTest, MissingProgramGivesMinusOneAtOnceWithNothingOpened)
{
    // One good start first, so that handles the process keeps from then on are already in the
    // count below.
    RunVlc(ChildCommand(report_, 0).c_str(), "Tesmora", true, kGreyConsole, SW_SHOWNORMAL);
    DWORD before = HandleCount();
    const char* commands[] = {
        "\"C:\\nowhere\\vlc.exe\" --intf dummy vlc://quit",
        "C:\\nowhere\\vlc.exe",
        "",
    };
    // Without the wait, a console opened by mistake would still be there.
    for (bool wait : {true, false}) {
        for (const char* command : commands) {
            DWORD start = GetTickCount();
            EXPECT_EQ(-1, RunVlc(command, "Tesmora", wait, kGreyConsole, SW_SHOWNORMAL)) << command;
            // The unsigned difference stays right even if the tick counter wraps to zero between
            // the two readings.
            EXPECT_LT(GetTickCount() - start, 1000u) << command;
            EXPECT_EQ(0, ChildConsoles()) << command;
        }
    }
    EXPECT_EQ(before, HandleCount());
}

TEST_F(RunVlcTest, ConsoleHostCheckSeesARunningChild)
{
    // Without this the "no console" check above could pass for a wrong reason.
    std::string command = ChildCommand(report_, 0, 1500);
    // RunVlc blocks this thread, so the look at the processes has to come from another one.
    struct Probe {
        static DWORD WINAPI Run(void* seen)
        {
            // 700 ms falls inside the child's sleep of 1500 ms, late enough for its console host
            // to have started.
            Sleep(700);
            *static_cast<int*>(seen) = ChildConsoles();
            return 0;
        }
    };
    // Stays -1 if the probe never ran, which differs from a probe that found no console.
    int seen = -1;
    HANDLE thread = CreateThread(NULL, 0, Probe::Run, &seen, 0, NULL);
    EXPECT_EQ(0, RunVlc(command.c_str(), "Tesmora", true, kGreyConsole, SW_SHOWNORMAL));
    // The probe writes into a local variable, so it must have ended before seen is read or goes
    // out of scope.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_EQ(1, seen);
}

// A command of exactly `length` characters: the child's command padded with x.
std::string CommandOfLength(const std::string& report, size_t length)
{
    // The tail " 0 " fills the event handle argument and opens the next one, so the padding
    // becomes one further argument that the child ignores. A length below that of the bare command
    // leaves it unpadded, as the case 0 does.
    std::string command = ChildCommand(report, 0, 0, " 0 ");
    if (command.size() < length)
        command.append(length - command.size(), 'x');
    return command;
}

// The longest command line Convert makes, 9,238 bytes, keeps its suffix too.
TEST_F(RunVlcTest, ChildGetsTheWholeCommandAndTheTitleAllOfItAndTheSuffix)
{
    // The largest case stays below the 32,767 characters that CreateProcess accepts, and with the
    // suffix its title of 32,007 still fits the child's title buffer.
    const size_t lengths[] = {0, 1033, 1034, 2000, 9238, 32000};
    for (size_t length : lengths) {
        std::string command = CommandOfLength(report_, length);
        ASSERT_EQ(0, RunVlc(command.c_str(), "Tesmora", true, kGreyConsole, SW_SHOWNORMAL));
        std::map<std::string, std::string> report = Report();
        EXPECT_EQ(command, report["commandline"]) << length;
        EXPECT_EQ(command + "Tesmora", report["consoletitle"]) << length;
        EXPECT_EQ(command + "Tesmora", report["lpTitle"]) << length;
    }
}

TEST_F(RunVlcTest, ConvertCommandGetsTheSuffixRightAfterQuit)
{
    std::string command = ChildCommand(report_, 0, 0, " 0 vlc://quit");
    ASSERT_EQ(0, RunVlc(command.c_str(), "Tesmora", true, kGreyConsole, SW_SHOWNORMAL));
    std::string title = Report()["consoletitle"];
    EXPECT_EQ("vlc://quitTesmora", title.substr(title.size() - 17));
}

TEST_F(RunVlcTest, ChildStartsWithTheRecordDirectoryAndEnvironmentAndNoHandles)
{
    struct Case {
        BYTE Fill;
        WORD Show;
    };
    // Two records that differ in both members, so a fixed colour or show value would fail one of
    // them.
    const Case cases[] = {{kGreyConsole, SW_SHOWNORMAL}, {0x1E, SW_SHOWMINNOACTIVE}};
    char saved[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, saved);
    // The child should start in the current directory of this process, so that is moved to the
    // scratch folder and put back at the end.
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
    SetEnvironmentVariableA("TESMORA_PROBE", "reached the child");
    // An inheritable handle that the child must not get.
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, NULL, TRUE};
    HANDLE event = CreateEventA(&inheritable, TRUE, FALSE, NULL);
    // The child calls SetEvent on this number. An inherited handle keeps its value in the child,
    // so the event would then be set; the timeout of the zero wait below shows that it was not.
    std::string tail = " " + std::to_string(reinterpret_cast<UINT_PTR>(event));

    for (const Case& c : cases) {
        std::string command = ChildCommand(report_, 0, 0, tail);
        ASSERT_EQ(0, RunVlc(command.c_str(), "Tesmora", true, c.Fill, c.Show));
        std::map<std::string, std::string> r = Report();
        // The size of STARTUPINFOA in a 32-bit process; a 64-bit child would report 104.
        EXPECT_EQ("68", r["cb"]);
        EXPECT_EQ("0", r["dwX"]);
        EXPECT_EQ("0", r["dwY"]);
        EXPECT_EQ("0", r["dwXSize"]);
        EXPECT_EQ("0", r["dwYSize"]);
        EXPECT_EQ("120", r["dwXCountChars"]);
        EXPECT_EQ("25", r["dwYCountChars"]);
        EXPECT_EQ(std::to_string(c.Fill), r["dwFillAttribute"]);
        // 0x1D is 1 + 4 + 8 + 16: show window, position, character counts and fill attribute. The
        // flag 2 for a size in pixels is absent, in line with the zero sizes above.
        EXPECT_EQ(std::to_string(0x1D), r["dwFlags"]);
        EXPECT_EQ(std::to_string(c.Show), r["wShowWindow"]);
        EXPECT_EQ("1", r["hasconsole"]);
        // folder_ ends in a backslash, which GetCurrentDirectoryA leaves off.
        EXPECT_EQ(folder_.substr(0, folder_.size() - 1), r["directory"]);
        EXPECT_EQ("reached the child", r["probe"]);
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0));
    }
    CloseHandle(event);
    SetEnvironmentVariableA("TESMORA_PROBE", NULL);
    SetCurrentDirectoryA(saved);
}

// What the test window saw while RunVlc waited.
struct Seen {
    DWORD PostedAt = 0;
    DWORD HandledAt = 0;
    bool Painted = false;
    bool AfterQuit = false;
};
Seen seen;
const UINT kPing = WM_APP + 1;
const UINT kAfterQuit = WM_APP + 2;

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kPing:
        seen.HandledAt = GetTickCount();
        return 0;
    case kAfterQuit:
        seen.AfterQuit = true;
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint marks the window as painted. Without it Windows would keep producing WM_PAINT
        // and the queue would never run empty.
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        seen.Painted = true;
        return 0;
    }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeTestWindow()
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = TestWindowProc;
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.lpszClassName = "TesmoraRunnerTest";
    // The second test to come here finds the class registered already; this call then fails
    // without harm and the window is created from the existing class.
    RegisterClassA(&windowClass);
    HWND window = CreateWindowA("TesmoraRunnerTest", "runner test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                10, 10, 200, 100, NULL, NULL, GetModuleHandleA(NULL), NULL);
    MSG msg;
    // Works off the messages of creation, the first paint among them, so that a later paint comes
    // from the request of the poking thread. The callers clear seen only after this.
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    return window;
}

struct Poker {
    HWND Window;
    DWORD UiThread;
};

// From another thread, while the child sleeps: a posted message, a repaint
// request, a quit request and one more message behind it.
DWORD WINAPI PokeWhileWaiting(void* arg)
{
    Poker* poker = static_cast<Poker*>(arg);
    // The pokes come about 600 and 800 ms after the thread starts, well within the child's sleep
    // of 2000 ms.
    Sleep(600);
    seen.PostedAt = GetTickCount();
    PostMessageA(poker->Window, kPing, 0, 0);
    InvalidateRect(poker->Window, NULL, TRUE);
    Sleep(200);
    PostThreadMessageA(poker->UiThread, WM_QUIT, 5, 0);
    PostMessageA(poker->Window, kAfterQuit, 0, 0);
    return 0;
}

TEST_F(RunVlcTest, WindowIsServedAtOnceWhileTheChildRunsAndQuitIsLost)
{
    HWND window = MakeTestWindow();
    seen = Seen();
    Poker poker = {window, GetCurrentThreadId()};
    HANDLE thread = CreateThread(NULL, 0, PokeWhileWaiting, &poker, 0, NULL);
    DWORD start = GetTickCount();
    int result = RunVlc(ChildCommand(report_, 3, 2000).c_str(), "Tesmora", true, kGreyConsole,
                        SW_SHOWNORMAL);
    DWORD ended = GetTickCount();
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);

    EXPECT_EQ(3, result);
    EXPECT_GE(ended - start, 2000u);
    ASSERT_NE(0u, seen.HandledAt);
    EXPECT_LT(seen.HandledAt - seen.PostedAt, 200u);
    EXPECT_LT(seen.HandledAt, ended);
    // The window procedure runs only when this thread dispatches messages, so these flags prove
    // that RunVlc did so during its wait, and went on after the quit request.
    EXPECT_TRUE(seen.Painted);
    EXPECT_TRUE(seen.AfterQuit);
    MSG msg;
    // No quit request is left: RunVlc took it out and did not post it again, unlike PumpMessages
    // below.
    EXPECT_FALSE(PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
    DestroyWindow(window);
}

std::vector<DWORD> tickTimes;

DWORD RecordTick(void* context)
{
    EXPECT_EQ(&tickTimes, context);
    tickTimes.push_back(GetTickCount());
    // The result is the time in milliseconds until the next tick.
    return 250;
}

// The tick comes once the child has started and then as it asks, messages
// that arrive meanwhile neither hurrying nor holding it up.
TEST_F(RunVlcTest, TickComesAtOnceThenAsItAsksWhileTheWindowIsServed)
{
    HWND window = MakeTestWindow();
    seen = Seen();
    tickTimes.clear();
    Poker poker = {window, GetCurrentThreadId()};
    HANDLE thread = CreateThread(NULL, 0, PokeWhileWaiting, &poker, 0, NULL);
    DWORD start = GetTickCount();
    int result = RunVlc(ChildCommand(report_, 3, 2000).c_str(), "Tesmora", true, kGreyConsole,
                        SW_SHOWNORMAL, RecordTick, &tickTimes);
    DWORD ended = GetTickCount();
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);

    EXPECT_EQ(3, result);
    // In 2000 ms, ticks at 0, 250 and so on to 1750 make eight; seven leaves room for one lost to
    // delay.
    ASSERT_GE(tickTimes.size(), 7u);
    // The first tick is free and each further one needs at least 240 ms: a run of 2100 ms allows 1
    // + 8 = 9.
    EXPECT_LE(tickTimes.size(), 1 + (ended - start) / 240);
    EXPECT_LT(tickTimes[0] - start, 200u);
    for (size_t i = 1; i < tickTimes.size(); ++i) {
        // GetTickCount moves in coarse steps, so a wait of 250 ms can measure a little less.
        EXPECT_GE(tickTimes[i] - tickTimes[i - 1], 240u) << i;
        EXPECT_LT(tickTimes[i] - tickTimes[i - 1], 400u) << i;
    }
    ASSERT_NE(0u, seen.HandledAt);
    EXPECT_LT(seen.HandledAt - seen.PostedAt, 200u);
    DestroyWindow(window);
}

TEST_F(RunVlcTest, WaitingTakesAlmostNoProcessorTime)
{
    // A generous bound: polling spends the whole wait, blocking next to nothing.
    double before = CpuSeconds();
    ASSERT_EQ(0, RunVlc(ChildCommand(report_, 0, 2000).c_str(), "Tesmora", true, kGreyConsole,
                        SW_SHOWNORMAL));
    EXPECT_LT(CpuSeconds() - before, 0.4);
}

TEST_F(RunVlcTest, WithoutWaitingTheRunningChildReportsStillActive)
{
    DWORD before = HandleCount();
    EXPECT_EQ(static_cast<int>(STILL_ACTIVE),
              RunVlc(ChildCommand(report_, 0, 500).c_str(), "Tesmora", false, kGreyConsole,
                     SW_SHOWNORMAL));
    // The handles of the child are closed although it is still running.
    EXPECT_EQ(before, HandleCount());
    // Outlasts the child's sleep of 500 ms, so that it has normally ended before another test
    // deletes or reads the report.
    Sleep(1000);
}

TEST(PumpMessages, EmptyQueueReturnsAtOnce)
{
    MSG msg;
    // Messages left by earlier tests would otherwise be pumped too.
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
    }
    DWORD start = GetTickCount();
    PumpMessages();
    EXPECT_LT(GetTickCount() - start, 500u);
}

int pings = 0;
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPing)
        ++pings;
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(PumpMessages, DispatchesUpToAQuitAndPostsTheQuitAgain)
{
    HWND window = CreateWindowA("STATIC", "", 0, 0, 0, 10, 10, HWND_MESSAGE, NULL, NULL, NULL);
    // Replaces the procedure of a ready-made window class, so the pings can be counted without
    // registering a class.
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingProc));
    pings = 0;
    PostMessageA(window, kPing, 0, 0);
    PostMessageA(window, kPing, 0, 0);
    // PostQuitMessage only sets a flag; WM_QUIT appears once the posted messages are gone, so both
    // pings come first.
    PostQuitMessage(7);
    PumpMessages();
    EXPECT_EQ(2, pings);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
    // The quit posted again carries 1, not the 7 it came with.
    EXPECT_EQ(1u, msg.wParam);
    // A message behind the quit request waits for the dialog's loop.
    PostMessageA(window, kPing, 0, 0);
    // Posted as an ordinary message, this quit keeps its place in the queue, between the ping and
    // kAfterQuit.
    PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 0, 0);
    PostMessageA(window, kAfterQuit, 0, 0);
    pings = 0;
    PumpMessages();
    EXPECT_EQ(1, pings);
    // The quit posted again comes out after kAfterQuit, which had been behind the original one.
    ASSERT_TRUE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE));
    EXPECT_EQ(kAfterQuit, msg.message);
    ASSERT_TRUE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE));
    EXPECT_EQ(static_cast<UINT>(WM_QUIT), msg.message);
    EXPECT_EQ(1u, msg.wParam);
    DestroyWindow(window);
}

}  // namespace
