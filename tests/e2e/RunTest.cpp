// Play and Convert as VLC receives them, and the window while VLC runs.
#include <algorithm>

#include "E2eFixture.h"

namespace e2e {
namespace {

// Presses Play and Convert and compares what the fake VLC receives, both as a raw command line and
// as split arguments, with the window's choices. Play passes on just the source, Convert the whole
// Parameters text. Where the window is checked during a run, VLC is held by SetVlcBehaviour(0,
// -1): the test waits for the numbered call, looks at the window, and only then calls ReleaseVlc
// and ExpectIdle, so that the checks do not race the end of the run.
const char kVlcExe[] = "C:\\Program Files\\VideoLAN\\VLC\\VLC.EXE";

// Adds nothing to the fixture; it gives the tests of Play a suite name of their own.
class Play : public E2eTest {};

// The colour on screen near the bottom left corner of a control, where the
// Parameters box shows its background.
COLORREF BackgroundOf(HWND control)
{
    RECT r;
    // Screen coordinates, as the screen's device context below needs them. A control with left 20
    // and bottom 300 is read at (30, 292).
    GetWindowRect(control, &r);
    HDC screen = GetDC(NULL);
    // Reads what is displayed, so a window lying over the control would give its own colour, and a
    // repaint still due gives the old one. Callers therefore poll.
    COLORREF colour = GetPixel(screen, r.left + 10, r.bottom - 8);
    ReleaseDC(NULL, screen);
    return colour;
}
class Convert : public E2eTest {};

TEST_F(Play, DvdTitleWhileTheWindowWaits)
{
    // Holds VLC until ReleaseVlc, so that the checks of the waiting window below have all the time
    // they need.
    SetVlcBehaviour(0, -1);
    app = Start();
    Choose(app, 103, 4);  // shown "3"
    ClickAsync(app, IDOK);
    VlcCall call = WaitForVlcCall(1);
    // Play names the title alone (#3:0), where Convert gives a range such as #2:0-2:0. The blank
    // at the end belongs to the line.
    const std::string line = std::string(kQuotedVlc) + "\"dvdsimple:///D:#3:0\" ";
    EXPECT_EQ(line, call.Line);
    EXPECT_EQ((std::vector<std::string>{kVlcExe, "dvdsimple:///D:#3:0"}), call.Args);
    EXPECT_EQ(line + "Tesmora", call.Title);

    // VLC may report its call before the window has set its status, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return Text(Item(app, 108)) == kPlayText; }));
    ExpectInputsEnabled(false);
    EXPECT_FALSE(IsIconic(app.Window));  // Play does not minimise
    // The window stays responsive and the help box still opens.
    PressF1(app);
    HWND help = WaitForBox(app, "Tesmora - Copy DVDs with VLC");
    const std::string hint = "\r\n\r\nHint: open the Title list to see each title's length\r\n"
                             "and chapters; the longest is usually the film. Audio\r\n"
                             "and Subtitle name each track's language.\r\n"
                             "A series' episodes: the last item under Title.";
    const std::string about = BoxText(help);
    // Compares only the end of the help text. The min keeps the subtraction from wrapping: a text
    // shorter than the hint is compared whole and fails, where substr would otherwise throw.
    EXPECT_EQ(hint, about.substr(about.size() - std::min(about.size(), hint.size())));
    Answer(help, IDOK);
    WaitForBoxGone(help);

    ReleaseVlc();
    ExpectIdle();
    // Method 0's options stay disabled, as the method has them.
    ExpectEnabledAfterRun();
    // Opening the help during the run must not have started a second VLC.
    EXPECT_EQ(1, VlcCallCount());
}

TEST_F(Play, ParametersBoxIsDarkGreyOnlyWhileEnabled)
{
    SetVlcBehaviour(0, -1);
    app = Start();
    HWND params = Item(app, 107);
    EXPECT_TRUE(WaitUntil([&] { return BackgroundOf(params) == RGB(64, 64, 64); }));
    ClickAsync(app, IDOK);
    WaitForVlcCall(1);
    // No particular colour is asked of the disabled box; anything other than the dark grey passes.
    EXPECT_TRUE(WaitUntil([&] { return BackgroundOf(params) != RGB(64, 64, 64); }));
    ReleaseVlc();
    ExpectIdle();
    EXPECT_TRUE(WaitUntil([&] { return BackgroundOf(params) == RGB(64, 64, 64); }));
}

TEST_F(Play, FileWhateverTheDrive)
{
    app = Start();
    OpenFile(kVideo);
    // Position 5 is title 4. It must not reach the line for a file, which has no "#4:0", yet it is
    // saved at closing.
    Choose(app, 103, 5);
    ClickAsync(app, IDOK);
    VlcCall call = WaitForVlcCall(1);
    EXPECT_EQ(std::string(kQuotedVlc) + "-vvv \"C:\\Videos\\Film.vob\" ", call.Line);
    EXPECT_EQ((std::vector<std::string>{kVlcExe, "-vvv", kVideo}), call.Args);
    ExpectIdle();
    CloseAndConfirm(app);
    ExpectSaved(1, 1, 5, 0, 0);
}

// One method's expected result in two forms: Text as it stands in the Parameters box, and Args as
// VLC gets it once the command line is split. %P% stands for the profile folder until WithProfile
// fills it in.
struct MethodCase {
    int Method;
    const char* Text;
    std::vector<std::string> Args;  // after the executable
};

TEST_F(Convert, EachMethodAsVlcReceivesIt)
{
    // The start shared by methods 1 to 4. Method 0 spells out its own, because its text carries no
    // :audio-track even with a track chosen.
    const char* source = "-vvv \"dvdsimple:///D:#2:0-2:0\" :audio-track=1 ";
    // Splitting drops the quotes, so dst="X"} in Text becomes dst=X} in Args. Blanks inside a
    // quoted stretch, as before acodec in method 1, stay part of the argument.
    const MethodCase cases[] = {
        {0,
         "-vvv \"dvdsimple:///D:#2:0-2:0\" --sout-all :sout=\"#standard{access=file,mux=ps,"
         "dst=\"%P%\\Desktop\\Tesmora-Copy.vob\"}\" vlc://quit",
         {"-vvv", "dvdsimple:///D:#2:0-2:0", "--sout-all",
          ":sout=#standard{access=file,mux=ps,dst=%P%\\Desktop\\Tesmora-Copy.vob}", "vlc://quit"}},
        {1,
         "--no-sout-all :sout=\"#transcode{vcodec=mp2v,vb=8000,fps=23.976,vfilter=canvas{width=720,height=480,aspect=16:9},soverlay,scale=1,"
         " acodec=mp2a,ab=192,channels=2,audio-sync}:duplicate{dst=std{access=file,mux=ps, "
         "dst=\"%P%\\Desktop\\Tesmora-Transcoded.mpg\"}}\" vlc://quit",
         {"-vvv", "dvdsimple:///D:#2:0-2:0", ":audio-track=1", "--no-sout-all",
          ":sout=#transcode{vcodec=mp2v,vb=8000,fps=23.976,vfilter=canvas{width=720,height=480,aspect=16:9},soverlay,scale=1,"
          " acodec=mp2a,ab=192,channels=2,audio-sync}:duplicate{dst=std{access=file,mux=ps, "
          "dst=%P%\\Desktop\\Tesmora-Transcoded.mpg}}",
          "vlc://quit"}},
        {2,
         "--no-sout-all --sout-x264-lookahead=0 :sout=\"#transcode{vcodec=h264,vb=800,hq=rd,vfilter=canvas{width=720,height=480,aspect=16:9},"
         "acodec=mp4a,ab=128,channels=2,audio-sync}:duplicate{dst=std{access=file,mux=mp4,"
         "dst=\"%P%\\Desktop\\Tesmora-Transcoded.mp4\"}}\" vlc://quit",
         {"-vvv", "dvdsimple:///D:#2:0-2:0", ":audio-track=1", "--no-sout-all",
          "--sout-x264-lookahead=0", ":sout=#transcode{vcodec=h264,vb=800,hq=rd,vfilter=canvas{width=720,height=480,aspect=16:9},"
          "acodec=mp4a,ab=128,channels=2,audio-sync}:duplicate{dst=std{access=file,mux=mp4,"
          "dst=%P%\\Desktop\\Tesmora-Transcoded.mp4}}",
          "vlc://quit"}},
        {3,
         "--no-sout-all --sout-x264-lookahead=0 :sout=\"#transcode{vcodec=h264,vb=1600,hq=rd,scale=1,fps=23.976,acodec=mp4a,ab=128,"
         "channels=2,audio-sync}:duplicate{dst=std{access=file,mux=mp4,"
         "dst=\"%P%\\Desktop\\Tesmora-Transcoded.mp4\"}}\" vlc://quit",
         {"-vvv", "dvdsimple:///D:#2:0-2:0", ":audio-track=1", "--no-sout-all",
          "--sout-x264-lookahead=0", ":sout=#transcode{vcodec=h264,vb=1600,hq=rd,scale=1,fps=23.976,acodec=mp4a,ab=128,"
          "channels=2,audio-sync}:duplicate{dst=std{access=file,mux=mp4,"
          "dst=%P%\\Desktop\\Tesmora-Transcoded.mp4}}",
          "vlc://quit"}},
        {4,
         "--no-sout-all :sout=\"#transcode{vn,acodec=mp3,ab=128,channels=2,audio-sync}:duplicate{dst=std{"
         "access=file,mux=mp3,dst=\"%P%\\Desktop\\Tesmora-Audio-track-1.mp3\"},"
         "select=\"novideo\"}\" vlc://quit",
         {"-vvv", "dvdsimple:///D:#2:0-2:0", ":audio-track=1", "--no-sout-all",
          ":sout=#transcode{vn,acodec=mp3,ab=128,channels=2,audio-sync}:duplicate{dst=std{"
          "access=file,mux=mp3,dst=%P%\\Desktop\\Tesmora-Audio-track-1.mp3},select=novideo}",
          "vlc://quit"}},
    };
    SetVlcBehaviour(0, -1);
    app = Start();
    Choose(app, 103, 3);  // title "2"
    Choose(app, 104, 2);  // audio "1"
    // Calls are counted through the whole test, so the five methods are calls 1 to 5.
    int call = 0;
    for (const MethodCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << c.Method);
        DeleteOutputs();  // methods 2 and 3 write the same file
        Choose(app, 106, c.Method);
        std::string text = WithProfile(c.Method == 0 ? c.Text : std::string(source) + c.Text);
        EXPECT_EQ(text, Text(Item(app, 107)));
        // ReleaseVlc at the end of each round lifts the hold, so it has to be set again before the
        // next run.
        SetVlcBehaviour(0, -1);
        ClickAsync(app, 6);
        VlcCall got = WaitForVlcCall(++call);
        EXPECT_EQ(kQuotedVlc + text, got.Line);
        std::vector<std::string> args = {kVlcExe};
        for (const std::string& arg : c.Args)
            args.push_back(WithProfile(arg));
        // Comparing the whole list also catches an argument too many or one split in two.
        EXPECT_EQ(args, got.Args);
        EXPECT_EQ(kQuotedVlc + text + "Tesmora", got.Title);

        // Minimised and disabled while VLC converts; restored afterwards.
        EXPECT_TRUE(WaitUntil([&] { return IsIconic(app.Window) != FALSE; }));
        EXPECT_EQ(kConvertText, Text(Item(app, 108)));
        ExpectInputsEnabled(false);
        ReleaseVlc();
        ExpectIdle();
        ExpectEnabledAfterRun();
    }
    CloseAndConfirm(app);
    // The order is method, drive, title, subtitle, audio. The values are list positions, not the
    // numbers shown: title "2" is saved as 3 and audio "1" as 2.
    ExpectSaved(4, 1, 3, 0, 2);
}

TEST_F(Convert, RunsTheParametersTextAsEditedCutAtItsCapacity)
{
    app = Start();
    SetText(app, 107, "--my \"own\" text");
    ClickAsync(app, 6);
    VlcCall call = WaitForVlcCall(1);
    EXPECT_EQ(std::string(kQuotedVlc) + "--my \"own\" text", call.Line);
    // The quotes round own go in the splitting, while the raw line above keeps them.
    EXPECT_EQ((std::vector<std::string>{kVlcExe, "--my", "own", "text"}), call.Args);
    ExpectIdle();

    // The box keeps 8191 characters of a longer text; the command line all of them.
    std::string longText(9000, 'x');
    SetText(app, 107, longText.c_str());
    ClickAsync(app, 6);
    call = WaitForVlcCall(2);
    EXPECT_EQ(kQuotedVlc + longText.substr(0, 8191), call.Line);
    ExpectIdle();
}

TEST_F(Convert, OverwriteQuestionNoRunsNothingYesRuns)
{
    app = Start();
    const std::string output = DesktopFile("Tesmora-Copy.vob");
    // An empty file is enough to raise the question.
    FILE* f = fopen(output.c_str(), "wb");
    ASSERT_TRUE(f != NULL);
    fclose(f);
    // IDYES has to come last: the two refusals leave the file in place for the next question and
    // the number of calls at 0, which is checked after each of them.
    for (int answer : {IDNO, IDCANCEL, IDYES}) {
        SCOPED_TRACE(answer);
        ClickAsync(app, 6);
        HWND box = WaitForBox(app, "Confirmation");
        ASSERT_TRUE(box != NULL);
        EXPECT_EQ(output + "\r\n\r\nalready exists. Overwrite?", BoxText(box));
        // With No as the default button, a hasty Enter does not overwrite the file.
        EXPECT_TRUE(IsDefaultButton(box, IDNO));
        EXPECT_FALSE(IsDefaultButton(box, IDYES));
        EXPECT_FALSE(IsIconic(app.Window));
        Answer(box, answer);
        WaitForBoxGone(box);
        Sync(app);
        if (answer != IDYES) {
            // Gives a VLC started by mistake time to report its call before the count is checked.
            Sleep(300);
            EXPECT_EQ(0, VlcCallCount());
            EXPECT_EQ("-", Text(Item(app, 108)));
            EXPECT_FALSE(IsIconic(app.Window));
            // Nothing disabled; method 0's options stay as the method left them.
            for (int id : {1, 6, 101, 102, 103, 104, 105, 106, 107})
                EXPECT_TRUE(Enabled(app, id)) << id;
            EXPECT_FALSE(Enabled(app, 109));
        }
    }
    // Being call 1 confirms that only the Yes started VLC.
    EXPECT_EQ(std::string(kQuotedVlc) + Text(Item(app, 107)), WaitForVlcCall(1).Line);
    ExpectIdle();
}

}  // namespace
}  // namespace e2e
