// The window glue in a dialog of the test's own: the real controls, the
// Params and option commands, clicks through BM_CLICK.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "state/AppState.h"
#include "tests/vlccmd/RedirectImport.h"
#include "tests/vlccmd/TestDialog.h"
#include "text/TextOps.h"
#include "ui/ControlIds.h"
#include "ui/Layout.h"
#include "ui/OptionCommands.h"
#include "ui/Params.h"
#include "vlccmd/Compose.h"
#include "winsvc/VlcLocation.h"

namespace {

// MessageBeep, observed through this program's own import table.
std::vector<UINT> Beeps;

// Stands in for MessageBeep, so it needs the same signature and calling convention. It makes no
// sound, and TRUE reports success to the caller.
BOOL WINAPI RecordBeep(UINT type)
{
    Beeps.push_back(type);
    return TRUE;
}


// One dialog serves the whole suite, and SetUp resets the shared AppState before each test.
// LastMethod, the output file, the text box and the check boxes are not reset, so a test that
// depends on them has to set them itself.
class WindowGlue : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(RedirectImport("user32.dll", "MessageBeep", reinterpret_cast<void*>(RecordBeep)));
        DLGTEMPLATE& t = AppState.DialogTemplate.Header;
        // WS_VISIBLE is not among the styles, so creating the dialog does not show it.
        t.style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_CENTER | DS_3DLOOK;
        t.cx = 280;
        t.cy = 110;
        // A modeless dialog: the call returns once the window exists, and the tests then drive it
        // with sent messages, which need no message loop.
        Window = CreateDialogIndirectParamA(GetModuleHandleA(NULL), &t, NULL, OptionTestDialogProc, 0);
        ASSERT_NE(static_cast<HWND>(NULL), Window);
    }

    static void TearDownTestSuite() { DestroyWindow(Window); }

    void SetUp() override
    {
        // A fixed profile folder makes the composed output paths predictable on any machine.
        SetEnvironmentVariableA("USERPROFILE", "C:\\Users\\user");
        CopyText(AppState.VideoFile, kLongTextCap, "");
        CopyText(AppState.AudioCodecSpec, kShortTextCap, "mp4a,ab=128,channels=2");
        AppState.UseAc3 = false;
        AppState.PalMode = 1;
        AppState.TitleInt = AppState.AudioInt = AppState.SubInt = 0;
        // Item 1 of the list is D: in the expected texts, and item 2 is E:.
        SelectDrive(1);
        Beeps.clear();
    }

    // CB_SETCURSEL sends the dialog no selection notice, so AppState.DriveInt changes only when
    // the program reads the list itself. An index of -1 clears the selection.
    static void SelectDrive(int index)
    {
        SendDlgItemMessageA(Window, IDC_DRIVE, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }

    // Returns a copy, so a text kept from an earlier call survives the next one although the
    // buffer is static. At most 8191 characters come back.
    static std::string Box()
    {
        static char text[8192];
        GetDlgItemTextA(Window, IDC_PARAMS, text, sizeof text);
        return text;
    }

    // BM_CLICK makes the button notify its dialog just as a mouse click does. The message is sent,
    // not posted, so the command has been handled when this returns.
    static void Click(int id) { SendDlgItemMessageA(Window, id, BM_CLICK, 0, 0); }

    static UINT Checked(int id) { return IsDlgButtonChecked(Window, id); }

    static HWND Window;
};

HWND WindowGlue::Window = NULL;

TEST_F(WindowGlue, MethodParamsReadTheDriveListAndExpandTheProfile)
{
    // List positions are one above VLC's numbers: title 3 becomes "#2:0-2:0" and subtitle 2
    // becomes ":sub-track=1".
    AppState.LastMethod = 2;
    AppState.TitleInt = 3;
    AppState.SubInt = 2;
    BuildMethodParams(Window);
    EXPECT_EQ("-vvv \"dvdsimple:///D:#2:0-2:0\" :sub-track=1 --no-sout-all --sout-x264-lookahead=0 :sout=\"#transcode{"
              "vcodec=h264,vb=800,hq=rd,vfilter=canvas{width=720,height=576,aspect=16:9},soverlay,"
              "acodec=mp4a,ab=128,channels=2,audio-sync}:duplicate{dst=std{access=file,mux=mp4,"
              "dst=\"C:\\Users\\"
              "user\\Desktop\\Tesmora-Transcoded.mp4\"}}\" vlc://quit",
              Box());
    // The same path as in the dst part of the text: the file looked for afterwards has to be the
    // one VLC writes.
    EXPECT_STREQ("C:\\Users\\user\\Desktop\\Tesmora-Transcoded.mp4", AppState.OutputFile);
    EXPECT_EQ(1, AppState.DriveInt);

    // Method 0 copies everything: the audio and subtitle choices of 3 leave no trace in the text,
    // and title 1 adds no "#" part.
    AppState.LastMethod = 0;
    AppState.TitleInt = 1;
    AppState.AudioInt = AppState.SubInt = 3;
    SelectDrive(2);
    BuildMethodParams(Window);
    EXPECT_EQ("-vvv \"dvdsimple:///E:\" --sout-all :sout=\"#standard{access=file,mux=ps,dst=\""
              "C:\\Users\\user\\Desktop\\Tesmora-Copy.vob\"}\" vlc://quit",
              Box());
    EXPECT_EQ(2, AppState.DriveInt);

    // A video file wins over the drive, and the drive list is still read.
    AppState.LastMethod = 4;
    // Position 2 is track 1, which shows up both in the option and in the name of the output file.
    AppState.AudioInt = 2;
    AppState.SubInt = 0;
    CopyText(AppState.VideoFile, kLongTextCap, "C:\\Videos\\Film.vob");
    SelectDrive(0);
    BuildMethodParams(Window);
    EXPECT_EQ("-vvv \"C:\\Videos\\Film.vob\" :audio-track=1 --no-sout-all :sout=\"#transcode{vn,"
              "acodec=mp3,ab=128,channels=2,audio-sync}:duplicate{dst=std{access=file,mux=mp3,"
              "dst=\"C:\\Users\\user\\Desktop\\Tesmora-Audio-track-1.mp3\"},select=\"novideo\"}\" "
              "vlc://quit",
              Box());
    EXPECT_STREQ("C:\\Users\\user\\Desktop\\Tesmora-Audio-track-1.mp3", AppState.OutputFile);
    EXPECT_EQ(0, AppState.DriveInt);
}

TEST_F(WindowGlue, DriveListWithoutSelectionOrWithTheQuestionItem)
{
    AppState.LastMethod = 0;
    // Without a selection the list answers -1, which is stored as it is, and the drive part of the
    // address stays empty.
    SelectDrive(-1);
    BuildMethodParams(Window);
    EXPECT_EQ(-1, AppState.DriveInt);
    EXPECT_EQ(0u, Box().find("-vvv \"dvdsimple:///\" --sout-all :sout=")) << Box();

    // Item 0 puts the two characters "- " where a drive would have its letter and colon.
    SelectDrive(0);
    BuildMethodParams(Window);
    EXPECT_EQ(0u, Box().find("-vvv \"dvdsimple:///- \" --sout-all :sout=")) << Box();
}

TEST_F(WindowGlue, MethodOutsideTheFiveEmptiesTheBoxOnly)
{
    // The methods run from 0 to 4, so 5 is the first one past the end and -1 the first one before
    // the start.
    const int outside[] = {7, -1, 5};
    for (int method : outside) {
        // A valid method fills the box first; otherwise an empty box would prove nothing.
        AppState.LastMethod = 1;
        BuildMethodParams(Window);
        ASSERT_FALSE(Box().empty());
        AppState.LastMethod = method;
        // Neither 42 nor "kept" could come from the list or from a composed path, so both show
        // that nothing but the box was touched.
        AppState.DriveInt = 42;
        SelectDrive(2);
        CopyText(AppState.OutputFile, kPathTextCap, "kept");
        BuildMethodParams(Window);
        EXPECT_EQ("", Box()) << method;
        EXPECT_STREQ("kept", AppState.OutputFile);
        EXPECT_EQ(42, AppState.DriveInt);
    }
}

TEST_F(WindowGlue, ProfileFolderWithABlankReachesVlcQuoted)
{
    // With a blank in the path the inner quotes are written as \". A plain quote would end the
    // quoted :sout= argument, and the blank would then split the path in two. The stored output
    // file carries no quotes.
    SetEnvironmentVariableA("USERPROFILE", "C:\\Users\\Anna Maria");
    AppState.LastMethod = 0;
    BuildMethodParams(Window);
    EXPECT_STREQ("C:\\Users\\Anna Maria\\Desktop\\Tesmora-Copy.vob", AppState.OutputFile);
    EXPECT_EQ("-vvv \"dvdsimple:///D:\" --sout-all :sout=\"#standard{access=file,mux=ps,dst=\\\""
              "C:\\Users\\Anna Maria\\Desktop\\Tesmora-Copy.vob\\\"}\" vlc://quit",
              Box());
}

// The choices before Play is pressed, given as list positions, and the command line they must
// produce.
struct PlayCase {
    const char* VideoFile;
    int Drive;
    int Title;
    const char* Expected;
};

TEST_F(WindowGlue, PlayCommandSetsTheListsBackAndQuotesTheExecutable)
{
    // No VLC is expected in this folder, so the search goes on to the Program Files folder.
    CopyText(AppState.ProgramW6432Dir, kPathTextCap, "C:\\nowhere\\");
    CopyText(AppState.ProgramFilesDir, kPathTextCap, "C:\\Program Files\\");
    // Title 4 becomes "#3:0", while 0 and 1 name no title at all. With a video file neither drive
    // nor title gets into the command.
    const PlayCase cases[] = {
        {"", 1, 4, "\"C:\\Program Files\\VideoLAN\\VLC\\VLC.EXE\" \"dvdsimple:///D:#3:0\" "},
        {"", 1, 1, "\"C:\\Program Files\\VideoLAN\\VLC\\VLC.EXE\" \"dvdsimple:///D:\" "},
        {"C:\\Videos\\Film.vob", 2, 9,
         "\"C:\\Program Files\\VideoLAN\\VLC\\VLC.EXE\" -vvv \"C:\\Videos\\Film.vob\" "},
        {"", 0, 0, "\"C:\\Program Files\\VideoLAN\\VLC\\VLC.EXE\" \"dvdsimple:///- \" "},
        {"", -1, 0, "\"C:\\Program Files\\VideoLAN\\VLC\\VLC.EXE\" \"dvdsimple:///\" "},
        {"", 2, 100, "\"C:\\Program Files\\VideoLAN\\VLC\\VLC.EXE\" \"dvdsimple:///E:#99:0\" "},
    };
    for (const PlayCase& c : cases) {
        CopyText(AppState.VideoFile, kLongTextCap, c.VideoFile);
        SelectDrive(c.Drive);
        AppState.TitleInt = c.Title;
        // 5 and 7 differ from each other and from the title in each case, so lists that were mixed
        // up would be noticed.
        AppState.AudioInt = 5;
        AppState.SubInt = 7;
        BuildPlayCommand(Window);
        EXPECT_STREQ(c.Expected, AppState.CommandLine);
        EXPECT_EQ(c.Drive, AppState.DriveInt);
        EXPECT_EQ(c.Title, AppState.TitleInt);
        EXPECT_EQ(5, SendDlgItemMessageA(Window, IDC_AUDIO, CB_GETCURSEL, 0, 0));
        EXPECT_EQ(7, SendDlgItemMessageA(Window, IDC_SUBTITLE, CB_GETCURSEL, 0, 0));
        // Title 100 is checked through AppState.TitleInt and the "#99" in the command, not through
        // the list's selection.
        if (c.Title < 66) {
            EXPECT_EQ(c.Title, SendDlgItemMessageA(Window, IDC_TITLE, CB_GETCURSEL, 0, 0));
        }
    }
}

TEST_F(WindowGlue, VlcUnderProgramW6432WinsThenProgramFiles)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string root = std::string(temp) + "tesmora-findvlc\\";
    std::string both[2] = {root + "w6432\\", root + "files\\"};
    for (const std::string& dir : both) {
        std::string path = dir;
        // CreateDirectoryA makes one level at a time, hence the sequence. Its results are not
        // checked, since folders left by an earlier run serve as well.
        CreateDirectoryA(root.c_str(), NULL);
        CreateDirectoryA(path.c_str(), NULL);
        CreateDirectoryA((path + "VideoLAN").c_str(), NULL);
        CreateDirectoryA((path + "VideoLAN\\VLC").c_str(), NULL);
        // An empty file is enough, as the search goes by the file's presence and nothing here runs
        // it.
        HANDLE file = CreateFileA((path + "VideoLAN\\VLC\\VLC.EXE").c_str(), GENERIC_WRITE, 0,
                                  NULL, CREATE_ALWAYS, 0, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        CloseHandle(file);
    }
    CopyText(AppState.ProgramW6432Dir, kPathTextCap, both[0].c_str());
    CopyText(AppState.ProgramFilesDir, kPathTextCap, both[1].c_str());
    char exe[kVlcPathCap];
    FindVlcExe(AppState.ProgramW6432Dir, AppState.ProgramFilesDir, exe, sizeof exe);
    EXPECT_EQ(both[0] + "VideoLAN\\VLC\\VLC.EXE", exe);

    // With the first candidate gone the second one has to be found, although its folders still
    // exist.
    DeleteFileA((both[0] + "VideoLAN\\VLC\\VLC.EXE").c_str());
    FindVlcExe(AppState.ProgramW6432Dir, AppState.ProgramFilesDir, exe, sizeof exe);
    EXPECT_EQ(both[1] + "VideoLAN\\VLC\\VLC.EXE", exe);

    // An unexpanded variable names no folder; the fallback is not looked at.
    CopyText(AppState.ProgramW6432Dir, kPathTextCap, "%ProgramW6432%\\");
    // There is no VLC in this folder either, yet its path is the result: the last candidate is
    // returned without having been found.
    CopyText(AppState.ProgramFilesDir, kPathTextCap, "C:\\none\\");
    FindVlcExe(AppState.ProgramW6432Dir, AppState.ProgramFilesDir, exe, sizeof exe);
    EXPECT_STREQ("C:\\none\\VideoLAN\\VLC\\VLC.EXE", exe);

    char line[kLongTextCap];
    ComposeCommandLine(exe, "-vvv x", line, sizeof line);
    EXPECT_STREQ("\"C:\\none\\VideoLAN\\VLC\\VLC.EXE\" -vvv x", line);
    // Seven characters and the NUL: the opening quote counts, and the cut leaves it without its
    // partner.
    char small[8];
    ComposeCommandLine(exe, "-vvv x", small, sizeof small);
    EXPECT_STREQ("\"C:\\non", small);
}

// The option commands through real clicks, in the order a user works them.
TEST_F(WindowGlue, OptionClicksOnAMethodThreeText)
{
    // CheckDlgButton sets a box without notifying the dialog, so flag and boxes have to be brought
    // into agreement by hand before the clicks.
    AppState.PalMode = 0;
    CheckDlgButton(Window, IDC_PAL, BST_UNCHECKED);
    CheckDlgButton(Window, IDC_DEINT, BST_UNCHECKED);
    CheckDlgButton(Window, IDC_AC3, BST_UNCHECKED);
    AppState.LastMethod = 3;
    CopyText(AppState.VideoFile, kLongTextCap, "C:\\Videos\\Film.vob");
    BuildMethodParams(Window);
    const std::string start = Box();
    // The end of the text with AC3 chosen, which the later clicks must leave as it is.
    const std::string tail =
        "acodec=a52,ab=128,channels=2,audio-sync}:duplicate{dst=std{access=file,mux=mp4,dst=\""
        "C:\\Users\\user\\Desktop\\Tesmora-Transcoded.mp4\"}}\" vlc://quit";

    Click(IDC_DEINT);
    EXPECT_EQ(BST_CHECKED, Checked(IDC_DEINT));
    EXPECT_TRUE(Beeps.empty());
    EXPECT_NE(std::string::npos, Box().find("--sout-all --sout-x264-lookahead=0 --sout-transcode-deinterlace --sout-deinterlace-mode=yadif :sout="));

    // The 720p size goes in behind "hq=rd,", and the second click further down puts "scale=1,"
    // back in its place.
    Click(IDC_720P);
    EXPECT_NE(std::string::npos, Box().find("hq=rd,width=1280,height=720,vfilter=canvas{"));

    Click(IDC_AC3);
    EXPECT_TRUE(AppState.UseAc3);
    EXPECT_STREQ("a52,ab=128,channels=2", AppState.AudioCodecSpec);
    EXPECT_EQ(BST_CHECKED, Checked(IDC_AC3));

    // Three clicks go once round the states: 1 writes fps=25, 2 (the indeterminate box) writes no
    // fps, and 0 writes fps=23.976.
    Click(IDC_PAL);
    EXPECT_EQ(1, AppState.PalMode);
    EXPECT_NE(std::string::npos, Box().find("aspect=16:9},fps=25,acodec=a52"));
    Click(IDC_PAL);
    EXPECT_EQ(2, AppState.PalMode);
    EXPECT_EQ(BST_INDETERMINATE, Checked(IDC_PAL));
    EXPECT_NE(std::string::npos, Box().find("aspect=16:9},acodec=a52"));
    Click(IDC_PAL);
    EXPECT_EQ(0, AppState.PalMode);
    Click(IDC_720P);
    EXPECT_TRUE(Beeps.empty());

    // Taking the choice back removes the inserted options but gives one warning beep, whereas
    // setting it was silent.
    Click(IDC_DEINT);
    EXPECT_EQ(BST_UNCHECKED, Checked(IDC_DEINT));
    ASSERT_EQ(1u, Beeps.size());
    EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), Beeps[0]);
    EXPECT_EQ("-vvv \"C:\\Videos\\Film.vob\" --sout-all --sout-x264-lookahead=0 :sout=\"#transcode{vcodec=h264,"
              "fps=23.976,vb=1600,hq=rd,scale=1," + tail,
              Box());
    // The edits do not restore the composed text: fps=23.976 now follows vcodec=h264, while a
    // fresh composition puts it right before acodec.
    EXPECT_NE(start, Box());

    // The box and the flag carry the choice into the next composition.
    BuildMethodParams(Window);
    EXPECT_NE(std::string::npos, Box().find("fps=23.976,acodec=a52,ab=128,channels=2,"));
}

TEST_F(WindowGlue, DeinterlaceUndoesItselfWhereItCannotApply)
{
    // Audio only and plain copy: neither text has a video transcoding that deinterlacing could
    // join.
    const int methods[] = {4, 0};
    for (int method : methods) {
        AppState.LastMethod = method;
        BuildMethodParams(Window);
        const std::string before = Box();
        CheckDlgButton(Window, IDC_DEINT, BST_UNCHECKED);
        Beeps.clear();
        // The click checks the box before the command runs, so the command itself has to uncheck
        // it, beep and leave the text alone.
        Click(IDC_DEINT);
        EXPECT_EQ(BST_UNCHECKED, Checked(IDC_DEINT)) << method;
        ASSERT_EQ(1u, Beeps.size()) << method;
        EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), Beeps[0]);
        EXPECT_EQ(before, Box());
    }
}

TEST_F(WindowGlue, Ac3AndPalFollowTheControlsWhateverTheText)
{
    // The text of this method does not take up the AC3 choice, so only the flag and the codec text
    // may change.
    AppState.LastMethod = 1;
    BuildMethodParams(Window);
    const std::string mpeg2 = Box();
    CheckDlgButton(Window, IDC_AC3, BST_UNCHECKED);
    Click(IDC_AC3);
    EXPECT_TRUE(AppState.UseAc3);
    EXPECT_STREQ("a52,ab=128,channels=2", AppState.AudioCodecSpec);
    EXPECT_EQ(mpeg2, Box());
    Click(IDC_AC3);
    EXPECT_FALSE(AppState.UseAc3);
    EXPECT_STREQ("mp4a,ab=128,channels=2", AppState.AudioCodecSpec);

    AppState.LastMethod = 0;
    BuildMethodParams(Window);
    const std::string copy = Box();
    CheckDlgButton(Window, IDC_PAL, BST_UNCHECKED);
    // SetUp left PalMode at 1 while the box is unchecked. The first click gives 1 and not 2, so
    // the control decides the next state, not the old flag.
    const int states[] = {1, 2, 0, 1};
    for (int state : states) {
        Click(IDC_PAL);
        EXPECT_EQ(state, AppState.PalMode);
        EXPECT_EQ(copy, Box());
    }
}

TEST_F(WindowGlue, FullBoxesAreReadAtTheirCapacity)
{
    // The 720p copy is written whole: 4096 characters grow to 4160.
    std::string text = std::string(4088, 'w') + "scale=1,";
    SetDlgItemTextA(Window, IDC_PARAMS, text.c_str());
    Click(IDC_720P);
    // "scale=1," has 8 characters and the 720p size with its canvas 72, so 4088 + 72 = 4160.
    EXPECT_EQ(4160u, Box().size());

    // Reading stores at most 8191 characters; the edit stays within them.
    text = std::string(9000, 'x');
    // The 18 characters replace as many, so the length stays 9000. At 8000 the place where the
    // options go in lies within the part that is read.
    text.replace(8000, 18, " :sout=\"#transcode");
    SetDlgItemTextA(Window, IDC_PARAMS, text.c_str());
    CheckDlgButton(Window, IDC_DEINT, BST_UNCHECKED);
    Click(IDC_DEINT);
    EXPECT_EQ(8191u, Box().size());
    EXPECT_EQ(BST_CHECKED, Checked(IDC_DEINT));
}

}  // namespace
