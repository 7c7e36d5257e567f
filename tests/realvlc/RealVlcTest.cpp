// The real Tesmora.exe with the real Linux VLC behind the hand-over VLC.EXE,
// driven as a user would. The conversions come from realvlc.py's table
// (E2E_REALVLC_CASES); each output is kept in E2E_REALVLC_RESULTS under its
// case's name, where realvlc.py judges it with ffprobe.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "E2eFixture.h"

namespace e2e {
namespace {

const char kHandOverScript[] = "C:\\Program Files\\VideoLAN\\VLC\\vlc-handover.sh";
const char kVlcPidFile[] = "C:\\Program Files\\VideoLAN\\VLC\\vlc.pid";
const char kFilm[] = "C:\\Videos\\Film.mpg";
const char* const kOutputs[] = {"Tesmora-Copy.vob", "Tesmora-Transcoded.mpg",
                                "Tesmora-Transcoded.mp4", "Tesmora-Transcoded.mp4",
                                "Tesmora-Audio.mp3"};
const DWORD kRunMs = 300000;
const char kNoOutputText[] =
    "\r\n\r\nVLC has ended, but wrote no usable file. Check the source (disc, title or file) "
    "and the Parameters.";

std::string Env(const char* name)
{
    const char* value = getenv(name);
    return value ? value : "";
}

std::string Extension(const std::string& name)
{
    return name.substr(name.rfind('.'));
}

// One conversion of the table, its fields separated by tabs: name, source
// ("disc" in D:, "disc-e" in E:, or "file"), the Format list's index, the
// Title list's index, a profile folder's name ("-": the user's own), and the
// desktop files it writes, separated by commas, where it writes others than
// the method's one file: those are kept under their own names, the method's
// file under the conversion's.
struct Conversion {
    std::string Name, Source;
    int Method = 0, Title = 0;
    std::string Profile;
    std::vector<std::string> Outputs;
};

std::vector<std::string> Fields(const std::string& text, char separator)
{
    std::vector<std::string> fields;
    std::istringstream in(text);
    std::string field;
    while (std::getline(in, field, separator))
        fields.push_back(field);
    return fields;
}

std::vector<Conversion> ReadConversions()
{
    std::vector<Conversion> conversions;
    std::ifstream in(Env("E2E_REALVLC_CASES"));
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = Fields(line, '\t');
        if (fields.size() < 5)
            continue;
        Conversion c;
        c.Name = fields[0];
        c.Source = fields[1];
        c.Method = atoi(fields[2].c_str());
        c.Title = atoi(fields[3].c_str());
        c.Profile = fields[4];
        if (fields.size() > 5)
            c.Outputs = Fields(fields[5], ',');
        conversions.push_back(c);
    }
    return conversions;
}

// The end-to-end fixture's checks, with the hand-over in place of the fake VLC.
class RealVlc : public E2eTest {
protected:
    void SetUp() override
    {
        CreateDirectoryA("C:\\Program Files\\VideoLAN", NULL);
        CreateDirectoryA("C:\\Program Files\\VideoLAN\\VLC", NULL);
        ASSERT_TRUE(CopyFileA(Env("E2E_HANDOVER_VLC").c_str(), VlcPath(), FALSE));
        ASSERT_TRUE(CopyFileA(Env("E2E_HANDOVER_SCRIPT").c_str(), kHandOverScript, FALSE));
        CreateDirectoryA("C:\\Videos", NULL);
        ASSERT_TRUE(CopyFileA(Env("E2E_REALVLC_FILM").c_str(), kFilm, FALSE));
        CreateDirectoryA((UserProfile() + "\\Desktop").c_str(), NULL);
        ClearSaved();
        DeleteOutputs();
    }

    void TearDown() override
    {
        if (app.Process.hProcess)
            Kill(app);
    }

    // Convert pressed, and the run waited for: the window busy, then idle.
    void RunConvert()
    {
        ClickAsync(app, 6);  // Convert...
        EXPECT_TRUE(WaitUntil([&] { return !Enabled(app, IDOK); })) << "no run started";
        EXPECT_TRUE(WaitUntil([&] { return Enabled(app, IDOK) || CountBoxes(app) > 0; }, kRunMs))
            << "still running: " << Text(Item(app, 108));
    }

    void ExpectIdleWithoutBox()
    {
        ExpectIdle();
        Sync(app);
        EXPECT_EQ(0, CountBoxes(app));
    }

    void Keep(const std::string& output, const std::string& name)
    {
        const std::string kept = Env("E2E_REALVLC_RESULTS") + "\\" + name;
        EXPECT_TRUE(MoveFileExA(output.c_str(), kept.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
            << output << " -> " << kept;
    }
};

// The Title list's item of a series' episodes, after "64".
const int kEpisodesItem = 66;

// Until the disc's read has named the title (or offers its episodes), which
// the text of a disc title needs for its stop time and its chapters.
void WaitForTheRead(const App& app, int title)
{
    EXPECT_TRUE(WaitUntil([&] {
        return title == kEpisodesItem ? ItemCount(app, 103) > kEpisodesItem
                                      : ItemText(app, 103, title).find(' ') != std::string::npos;
    })) << "the read has not named the Title list's item " << title;
}

void StartFor(App* app, const std::string& source, const std::string& profileDir)
{
    StartOptions options;
    if (source == "file")
        options.Arguments = std::string("\"") + kFilm + "\"";
    options.UserProfile = profileDir;
    *app = Start(options);
}

// Each conversion of the table through Convert, one start of the program for
// each source and profile, as a user would go from method to method.
TEST_F(RealVlc, Conversions)
{
    std::string started;
    for (const Conversion& c : ReadConversions()) {
        SCOPED_TRACE(c.Name);
        std::string profileDir;
        if (c.Profile != "-") {
            profileDir = OtherProfile(c.Profile.c_str());
            CreateDirectoryA(profileDir.c_str(), NULL);
            CreateDirectoryA((profileDir + "\\Desktop").c_str(), NULL);
        }
        if (started != c.Source + "|" + c.Profile) {
            if (app.Process.hProcess)
                CloseAndConfirm(app);
            Kill(app);
            StartFor(&app, c.Source, profileDir);
            ASSERT_TRUE(app.Window != NULL);
            started = c.Source + "|" + c.Profile;
            if (c.Source == "disc-e")
                Choose(app, 101, 2);
            // The disc's read sets the PAL and De-int. boxes and the text.
            if (c.Source != "file") {
                const std::string read = c.Source == "disc-e" ? "DVD in E:" : "DVD in D:";
                EXPECT_TRUE(WaitUntil([&] { return Text(Item(app, 108)).find(read) == 0; }))
                    << Text(Item(app, 108));
            }
        }
        const std::string desktop = (profileDir.empty() ? UserProfile() : profileDir) + "\\Desktop\\";
        const std::vector<std::string> outputs =
            c.Outputs.empty() ? std::vector<std::string>{kOutputs[c.Method]} : c.Outputs;
        for (const std::string& output : outputs)
            DeleteFileA((desktop + output).c_str());
        Choose(app, 106, c.Method);
        if (c.Source != "file") {
            WaitForTheRead(app, c.Title);
            Choose(app, 103, c.Title);
        }
        if (!profileDir.empty()) {
            EXPECT_NE(std::string::npos, Text(Item(app, 107)).find(profileDir + "\\Desktop\\"))
                << Text(Item(app, 107));
        }
        RunConvert();
        ExpectIdleWithoutBox();
        // An MP4 whose index the program could not complete says so here.
        const std::string status = Text(Item(app, 108));
        EXPECT_TRUE(status.find("Written: ") == 0 || status.find("Geschrieben: ") == 0) << status;
        EXPECT_EQ(std::string::npos, status.find("could not be completed")) << status;
        EXPECT_EQ(std::string::npos, status.find("nicht erg")) << status;
        if (outputs.size() > 1) {  // the groups of several files are English
            const std::string head = "Written: " + std::to_string(outputs.size()) + " files (";
            const std::string tail = ") on the desktop";
            EXPECT_EQ(0u, status.find(head)) << status;
            EXPECT_EQ(status.size() - tail.size(), status.rfind(tail)) << status;
        }
        for (const std::string& output : outputs)
            Keep(desktop + output, c.Outputs.empty() ? c.Name + Extension(output) : output);
    }
}

// A title folder VLC cannot read: VLC ends with 0 and leaves a few bytes or
// none, and the program says so.
TEST_F(RealVlc, UnreadableTitleFolderGivesTheConversionFailedBox)
{
    app = Start();
    Choose(app, 101, 2);  // E:, an empty VIDEO_TS
    for (int method : {0, 4}) {
        SCOPED_TRACE(method);
        DeleteOutputs();
        Choose(app, 106, method);
        RunConvert();
        HWND box = WaitForBox(app, "Conversion failed");
        ASSERT_TRUE(box != NULL);
        EXPECT_EQ(DesktopFile(kOutputs[method]) + kNoOutputText, BoxText(box));
        Answer(box, IDOK);
        WaitForBoxGone(box);
        ExpectIdleWithoutBox();
    }
}

// A profile folder whose desktop's path is longer than MAX_PATH allows (the
// output's some 350 units): the MP4 is written there, said to be written,
// and mended in place (realvlc_browser judges it).
TEST_F(RealVlc, ConvertsOntoADesktopLongerThanMaxPath)
{
    const std::wstring users = Wide(UserProfile().substr(0, UserProfile().rfind('\\') + 1));
    const std::wstring top = users + L"\x141ukasz " + std::wstring(190, L'p');
    const std::wstring profile = top + L"\\" + std::wstring(100, L'q');
    const std::wstring desktop = profile + L"\\Desktop";
    const std::wstring prefix = L"\\\\?\\";
    for (const std::wstring& folder : {top, profile, desktop})
        CreateDirectoryW((prefix + folder).c_str(), NULL);
    const std::wstring output = prefix + desktop + L"\\Tesmora-Transcoded.mp4";
    DeleteFileW(output.c_str());
    ASSERT_GT(output.size() - prefix.size(), 259u);

    StartOptions options;
    options.UserProfile = Utf8(profile);
    app = Start(options);
    ASSERT_TRUE(app.Window != NULL);
    Choose(app, 106, 2);  // MP4 at DVD size
    Choose(app, 103, 3);  // title 2
    RunConvert();
    ExpectIdleWithoutBox();
    const std::string status = Text(Item(app, 108));
    EXPECT_EQ(0u, status.find("Written: Tesmora-Transcoded.mp4 (")) << status;
    EXPECT_NE(std::string::npos, status.find(" KB) on the desktop")) << status;
    EXPECT_EQ(std::string::npos, status.find("index")) << status;
    const std::wstring kept = Wide(Env("E2E_REALVLC_RESULTS") + "\\long-desktop.mp4");
    EXPECT_TRUE(MoveFileExW(output.c_str(), kept.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        << "no output on the long desktop";
}

std::string ReadVlcPid()
{
    std::string pid;
    FILE* f = fopen(kVlcPidFile, "rb");
    if (!f)
        return pid;
    char text[32] = "";
    if (fgets(text, sizeof text, f))
        pid = text;
    fclose(f);
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == '\r'))
        pid.pop_back();
    return pid;
}

// A Linux program, started and left to itself, as Wine starts one.
void RunLinux(const std::string& commandLine, const std::string& program)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::string line = commandLine;
    ASSERT_TRUE(CreateProcessA(program.c_str(), &line[0], NULL, NULL, FALSE, 0, NULL, NULL,
                               &startup, &process));
}

struct EndCase {
    const char* Signal;
    const char* Box;  // NULL: none, VLC ended as when its window is closed
};

// The Linux VLC ended from outside while it plays: a TERM ends it as closing
// its window would (exit code 0), a KILL with an error that the program shows.
TEST_F(RealVlc, PlayEndedFromOutside)
{
    const EndCase cases[] = {{"TERM", NULL}, {"KILL", "E R R O R"}};
    app = Start();
    Choose(app, 103, 3);  // title 2
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.Signal);
        DeleteFileA(kVlcPidFile);
        ClickAsync(app, IDOK);
        std::string pid;
        ASSERT_TRUE(WaitUntil([&] { return !(pid = ReadVlcPid()).empty(); }, 20000));
        EXPECT_EQ(kPlayText, Text(Item(app, 108)));
        Sleep(1500);  // playing, its signal handlers in place
        RunLinux("kill -" + std::string(c.Signal) + " " + pid, "Z:\\bin\\kill");
        if (c.Box) {
            HWND box = WaitForBox(app, c.Box, 20000);
            ASSERT_TRUE(box != NULL);
            Answer(box, IDOK);
            WaitForBoxGone(box);
        }
        EXPECT_TRUE(WaitUntil([&] { return Enabled(app, IDOK); }, 20000));
        ExpectIdleWithoutBox();
        ExpectEnabledAfterRun();
    }
}

std::wstring Widened(const std::string& utf8)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, NULL, 0);
    std::wstring out(n > 0 ? n - 1 : 0, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &out[0], n);
    return out;
}

DWORD RunHandOver(const std::wstring& arguments)
{
    std::wstring line = L"\"" + Widened(VlcPath()) + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(NULL, &line[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
        return 12345;
    WaitForSingleObject(process.hProcess, kRunMs);
    DWORD code = 12345;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return code;
}

struct HandOverCase {
    const char* Name;       // of the kept output; NULL: none
    const wchar_t* Arguments;
    const wchar_t* Output;  // NULL: none
    DWORD ExitCode;
};

// Names that no Windows code page holds reach the Linux VLC exactly: a
// source file (with a "#" and a "%" that a URI would read otherwise), a disc
// folder, and outputs in both quoting forms at both nestings; an output in
// the long-path form. VLC's exit code comes back.
TEST_F(RealVlc, HandOverPassesUnicodeNamesAndTheExitCode)
{
    const std::wstring film =
        L"C:\\Videos\\\x141\xF3" L"d\x17A \x65E5\x672C \xD83D\xDE00 #1 %41.mpg";
    const std::wstring disc = L"C:\\Discs\\P\x142yta \x65E5\x672C";
    const std::wstring out = L"C:\\users\\\x141ukasz \x17B\xF3\x142\x107 \x674E \xD83D\xDE00";
    ASSERT_TRUE(CopyFileW(Widened(kFilm).c_str(), film.c_str(), FALSE));
    CreateDirectoryW(L"C:\\Discs", NULL);
    CreateDirectoryW(disc.c_str(), NULL);
    CreateDirectoryW((disc + L"\\VIDEO_TS").c_str(), NULL);
    for (const wchar_t* name : {L"VIDEO_TS.IFO", L"VIDEO_TS.BUP", L"VTS_01_0.IFO", L"VTS_01_0.BUP",
                                L"VTS_01_1.VOB"})
        ASSERT_TRUE(CopyFileW((std::wstring(L"D:\\VIDEO_TS\\") + name).c_str(),
                              (disc + L"\\VIDEO_TS\\" + name).c_str(), FALSE))
            << name;
    CreateDirectoryW(out.c_str(), NULL);
    const std::wstring copy = out + L"\\copy.vob";
    const std::wstring plain = L"C:\\Videos\\\x65E5\x672C.vob";  // needs no quotes in the chain
    const std::wstring audio = out + L"\\audio \x65E5\x672C.mp3";
    const std::wstring mpeg2 = L"C:\\Videos\\\x141\xF3" L"d\x17A.mpg";
    // The long-path form, its leading backslashes escaped for VLC.
    const std::wstring longForm = L"C:\\Videos\\long form.vob";
    const std::wstring longEscaped = L"\\\\\\\\?\\" + longForm;
    const std::wstring arguments[] = {
        L"-vvv \"" + film + L"\" --sout-all :sout=\"#standard{access=file,mux=ps,dst=\\\"" + copy +
            L"\\\"}\" vlc://quit",
        L"-vvv \"dvdsimple:///" + disc + L"#2:0-2:0\" --no-sout-all :sout=\"#transcode{vn,acodec=mp3,"
            L"ab=128,channels=2,audio-sync}:duplicate{dst=std{access=file,mux=mp3,dst=\\\"" + audio +
            L"\\\"},select=\\\"novideo\\\"}\" vlc://quit",
        L"-vvv \"" + film + L"\" --no-sout-all :sout=\"#transcode{vcodec=mp2v,vb=8000,width=720,"
            L"height=576,acodec=mp2a,ab=192,channels=2}:duplicate{dst=std{access=file,mux=ps, dst=\"" +
            mpeg2 + L"\"}}\" vlc://quit",
        L"-vvv \"" + film + L"\" --sout-all :sout=\"#standard{access=file,mux=ps,dst=\"" + plain +
            L"\"}\" vlc://quit",
        L"--no-such-option",
        L"-vvv \"" + film + L"\" --sout-all :sout=\"#standard{access=file,mux=ps,dst=\\\"" +
            longEscaped + L"\\\"}\" vlc://quit",
    };
    const HandOverCase cases[] = {
        {"unicode-copy.vob", arguments[0].c_str(), copy.c_str(), 0},
        {"unicode-disc.mp3", arguments[1].c_str(), audio.c_str(), 0},
        {"unicode-mpeg2.mpg", arguments[2].c_str(), mpeg2.c_str(), 0},
        {"unicode-plain.vob", arguments[3].c_str(), plain.c_str(), 0},
        {NULL, arguments[4].c_str(), NULL, 1},
        {"long-form.vob", arguments[5].c_str(), longForm.c_str(), 0},
    };
    for (const HandOverCase& c : cases) {
        SCOPED_TRACE(c.Name ? c.Name : "exit code");
        if (c.Output)
            DeleteFileW(c.Output);
        EXPECT_EQ(c.ExitCode, RunHandOver(c.Arguments));
        if (!c.Output)
            continue;
        const std::wstring kept = Widened(Env("E2E_REALVLC_RESULTS")) + L"\\" + Widened(c.Name);
        EXPECT_TRUE(MoveFileExW(c.Output, kept.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
            << "no output at its Unicode path";
    }
}

// The status line's percentage, or -1 when it shows none.
int ShownPercent(const std::string& status)
{
    const std::string head = "Converting . . . ";
    if (status.compare(0, head.size(), head) != 0 || status.find(" %") == std::string::npos)
        return -1;
    return atoi(status.c_str() + head.size());
}

// A 60 s title, its encoder made slow enough to watch: while VLC converts,
// its position as VLC's web interface tells it rises in the status line and
// the caption; afterwards the status says what was written.
TEST_F(RealVlc, PercentageRisesWhileConverting)
{
    app = Start();
    Choose(app, 106, 2);  // MP4 at DVD size
    Choose(app, 103, 2);  // title 1
    std::string text = Text(Item(app, 107));
    const size_t codec = text.find("vcodec=h264,");
    ASSERT_NE(std::string::npos, codec) << text;
    text.insert(codec + 12, "venc=x264{preset=veryslow,threads=1},");
    SetText(app, 107, text.c_str());
    const std::string output = DesktopFile("Tesmora-Transcoded.mp4");
    DeleteFileA(output.c_str());

    ClickAsync(app, 6);
    std::vector<int> shown;
    bool captioned = false;
    EXPECT_TRUE(WaitUntil([&] { return !Enabled(app, IDOK); })) << "no run started";
    EXPECT_TRUE(WaitUntil([&] {
        const int percent = ShownPercent(Text(Item(app, 108)));
        if (percent >= 0 && (shown.empty() || shown.back() != percent))
            shown.push_back(percent);
        captioned = captioned || Text(app.Window).find(" % - Tesmora - ") != std::string::npos;
        return Enabled(app, IDOK) || CountBoxes(app) > 0;
    }, kRunMs)) << "still running: " << Text(Item(app, 108));
    std::string seen;
    for (int percent : shown)
        seen += std::to_string(percent) + " ";
    ASSERT_GE(shown.size(), 2u) << seen;
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_GT(shown[i], shown[i - 1]) << seen;
    EXPECT_TRUE(captioned);
    ExpectIdleWithoutBox();
    const std::string status = Text(Item(app, 108));
    EXPECT_EQ(0u, status.find("Written: Tesmora-Transcoded.mp4 (")) << status;
    EXPECT_NE(std::string::npos, status.find(" MB) on the desktop")) << status;
    EXPECT_EQ("Tesmora - Copy DVDs with VLC   [Press F1 for Help]", Text(app.Window));
    printf("percentages shown: %s\n", seen.c_str());
    Keep(output, "slow-title.mp4");
}

}  // namespace
}  // namespace e2e
