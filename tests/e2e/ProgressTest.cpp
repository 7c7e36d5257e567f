// What Convert shows while VLC converts, from VLC's web interface, and what
// it says afterwards about the file.
#include "E2eFixture.h"

namespace e2e {
namespace {

const char kCaption[] = "Tesmora - Copy DVDs with VLC   [Press F1 for Help]";
const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

std::string ConvertingText(int percent)
{
    return "Converting . . . " + std::to_string(percent) + " %    [wait or interrupt VLC to stop]";
}

// The longest the window took to answer a message while VLC ran, over ms.
DWORD LongestAnswerMs(const App& app, DWORD ms)
{
    LARGE_INTEGER frequency, start, before, after;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    double longest = 0;
    do {
        QueryPerformanceCounter(&before);
        DWORD_PTR result = 0;
        SendMessageTimeoutA(app.Window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
        QueryPerformanceCounter(&after);
        const double took = 1000.0 * (after.QuadPart - before.QuadPart) / frequency.QuadPart;
        if (took > longest)
            longest = took;
        Sleep(5);
    } while (1000.0 * (after.QuadPart - start.QuadPart) / frequency.QuadPart < ms);
    return static_cast<DWORD>(longest + 0.5);
}

class Progress : public E2eTest {
protected:
    std::string Status() { return Text(Item(app, 108)); }

    // Convert pressed with the fake VLC waiting to be released.
    VlcCall StartConversion(int number)
    {
        DeleteOutputs();
        ClickAsync(app, 6);
        VlcCall call = WaitForVlcCall(number);
        EXPECT_TRUE(WaitUntil([&] { return IsIconic(app.Window) != FALSE; }));
        return call;
    }

    void FinishConversion()
    {
        ReleaseVlc();
        ExpectIdle();
        SetVlcBehaviour(0, -1);
    }
};

TEST_F(Progress, PercentagesInStatusAndCaptionThenWhatWasWritten)
{
    SetVlcHttp("answer 0.107 0.34 0.92");
    SetVlcBehaviour(0, -1, 12897485);
    app = Start();
    const VlcCall call = StartConversion(1);
    // Right behind VLC's path, on the loopback address; the Parameters text as it stands.
    EXPECT_EQ(kQuotedVlc + Text(Item(app, 107)), call.Line);
    EXPECT_GT(call.Http.Port, 0);
    EXPECT_GE(call.Http.Password.size(), 16u);
    // The console title too: the whole command line.
    EXPECT_EQ(call.Line + "Tesmora", call.Title);
    // No position before the first answer.
    EXPECT_EQ(kConvertText, Status());
    EXPECT_EQ(kCaption, Text(app.Window));

    for (int percent : {10, 34, 92}) {
        EXPECT_TRUE(WaitUntil([&] { return Status() == ConvertingText(percent); }, 5000))
            << Status();
        EXPECT_EQ(std::to_string(percent) + " % - " + kCaption, Text(app.Window));
    }
    ExpectInputsEnabled(false);
    EXPECT_TRUE(IsIconic(app.Window));
    // Restored by the user, the window shows it too.
    PostMessageA(app.Window, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsIconic(app.Window); }));
    Sleep(300);
    RECT area;
    GetWindowRect(app.Window, &area);
    EXPECT_TRUE(SaveScreenshot(area, "converting"));

    const std::string requests = VlcHttpRequests(1);
    EXPECT_EQ(0u, requests.find("GET /requests/status.json HTTP/1.1\r\n")) << requests;
    // One connection for all of them, as VLC keeps it.
    EXPECT_EQ(std::string::npos, requests.find(" on connection 2\n")) << requests;
    EXPECT_NE(std::string::npos, requests.find("--- 200 on connection 1\n")) << requests;
    EXPECT_NE(std::string::npos,
              requests.find("Host: 127.0.0.1:" + std::to_string(call.Http.Port) + "\r\n"));
    EXPECT_EQ(std::string::npos, requests.find("--- 401")) << requests;

    FinishConversion();
    EXPECT_EQ(kCaption, Text(app.Window));
    EXPECT_EQ("Written: Tesmora-Copy.vob (12.3 MB) on the desktop", Status());
    Sleep(300);
    EXPECT_TRUE(SaveScreenshot(area, "written"));
    // A disc read that ends meanwhile leaves it standing; a choice ends it.
    PostMessageA(app.Window, WM_APP + 2, 0, 0);
    Sync(app);
    Sleep(300);
    EXPECT_EQ("Written: Tesmora-Copy.vob (12.3 MB) on the desktop", Status());
    Choose(app, 104, 2);
    EXPECT_EQ("-", Status());

    // Each run its own password; Play names no web interface.
    SetVlcBehaviour(0, 0, 4096);
    DeleteOutputs();
    ClickAsync(app, 6);
    const VlcCall second = WaitForVlcCall(2);
    EXPECT_GE(second.Http.Password.size(), 16u);
    EXPECT_NE(call.Http.Password, second.Http.Password);
    ExpectIdle();
    EXPECT_EQ("Written: Tesmora-Copy.vob (4.0 KB) on the desktop", Status());
    ClickAsync(app, IDOK);
    const VlcCall play = WaitForVlcCall(3);
    EXPECT_TRUE(play.Http.Text.empty());
    EXPECT_EQ(std::string::npos, play.Line.find("--http"));
    ExpectIdle();
    EXPECT_EQ("-", Status());
}

struct SilentCase {
    const char* Script;  // NULL: VLC opens no web interface
    bool Asked;          // whether a request reaches it
};

// VLCs that never tell: the window answers within 100 ms throughout, the
// status stays as it was, and the run ends as before.
TEST_F(Progress, AVlcThatDoesNotAnswerHoldsNothingUp)
{
    const SilentCase cases[] = {
        {NULL, false},           {"silent", true},        {"slow 0.5", true},
        {"close", true},         {"deny 0.5", true},
    };
    SetVlcBehaviour(0, -1);
    app = Start();
    int number = 0;
    for (const SilentCase& c : cases) {
        SCOPED_TRACE(c.Script ? c.Script : "no interface");
        SetVlcHttp(c.Script);
        StartConversion(++number);
        EXPECT_LT(LongestAnswerMs(app, 3000), 100u);
        EXPECT_EQ(kConvertText, Status());
        EXPECT_EQ(kCaption, Text(app.Window));
        const std::string requests = VlcHttpRequests(number);
        EXPECT_EQ(c.Asked, requests.find("GET /requests/status.json") != std::string::npos)
            << requests;
        FinishConversion();
        EXPECT_EQ("Written: Tesmora-Copy.vob (256.0 KB) on the desktop", Status());
    }
}

// A desktop that Windows keeps elsewhere: the whole path says where the file is.
TEST_F(Progress, OutputBesideAMovedDesktopIsNamedWhole)
{
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kShellFolders, 0,
                                           KEY_QUERY_VALUE | KEY_SET_VALUE, &key));
    char saved[MAX_PATH] = "";
    DWORD size = sizeof saved;
    DWORD type = 0;
    RegQueryValueExA(key, "Desktop", NULL, &type, reinterpret_cast<BYTE*>(saved), &size);
    const char moved[] = "D:\\Schreibtisch";
    RegSetValueExA(key, "Desktop", 0, REG_SZ, reinterpret_cast<const BYTE*>(moved), sizeof moved);
    app = Start();
    ClickAsync(app, 6);
    WaitForVlcCall(1);
    ExpectIdle();
    EXPECT_EQ("Written: " + DesktopFile("Tesmora-Copy.vob") + " (256.0 KB)", Status());
    RegSetValueExA(key, "Desktop", 0, type, reinterpret_cast<const BYTE*>(saved), size);
    RegCloseKey(key);
}

}  // namespace
}  // namespace e2e
