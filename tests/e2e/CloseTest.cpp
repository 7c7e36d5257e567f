// Error boxes after a run, and ending the program in every state.
#include "E2eFixture.h"

namespace e2e {
namespace {

const char kErrorStart[] = "Error:  VLC not found? -> https://www.videolan.org/vlc/\r\r";
const char kHelpCaption[] = "Tesmora - Copy DVDs with VLC";

class Errors : public E2eTest {
protected:
    // Runs the command, answers its error box and checks the window afterwards.
    void ExpectErrorBox(int command, const char* caption, const std::string& line)
    {
        ClickAsync(app, command);
        HWND box = WaitForBox(app, caption);
        ASSERT_TRUE(box != NULL);
        // Convert's line names VLC's web interface, with the run's own port and password.
        EXPECT_EQ(kErrorStart + line, WithoutHttpOptions(BoxText(box)));
        // Checked while the box is still open: by then the status must be back to "-" and the
        // window must not be minimised.
        EXPECT_EQ("-", Text(Item(app, 108)));
        EXPECT_FALSE(IsIconic(app.Window));
        Answer(box, IDOK);
        WaitForBoxGone(box);
        // ExpectEnabledAfterRun reads the controls once without waiting, so ExpectIdle has to wait
        // for the end of the run first.
        ExpectIdle();
        ExpectEnabledAfterRun();
    }
};

class Close : public E2eTest {};

TEST_F(Errors, NonZeroExitOfPlayAndConvert)
{
    SetVlcBehaviour(3, 0);
    app = Start();
    ExpectErrorBox(IDOK, "E R R O R", std::string(kQuotedVlc) + "\"dvdsimple:///D:\" ");
    EXPECT_EQ(1, VlcCallCount());
    // The expected text is read from control 107 before the click, since arguments are evaluated
    // before the helper runs.
    ExpectErrorBox(6, "E R R O R", kQuotedVlc + Text(Item(app, 107)));
    EXPECT_EQ(2, VlcCallCount());
}

TEST_F(Errors, MissingVlc)
{
    RemoveFakeVlc();
    app = Start();
    Choose(app, 106, 4);
    ExpectErrorBox(IDOK, "E R R O R", std::string(kQuotedVlc) + "\"dvdsimple:///D:\" ");
    ExpectErrorBox(6, "E R R O R", kQuotedVlc + Text(Item(app, 107)));
    // After a method without options they stay disabled.
    EXPECT_FALSE(Enabled(app, 110));
    EXPECT_FALSE(Enabled(app, 112));
    CloseAndConfirm(app);
    ExpectSaved(4, 1, 0, 0, 0);
}

TEST_F(Errors, BoxShowsTheWholeCommandLineAtItsCapacity)
{
    RemoveFakeVlc();
    app = Start();
    std::string longText(9000, 'y');
    SetText(app, 107, longText.c_str());
    // Of the 9000 characters set, the box shows the first 8191, so 809 are cut; the quoted VLC
    // path in front does not count towards that limit.
    ExpectErrorBox(6, "E R R O R", kQuotedVlc + longText.substr(0, 8191));
}

TEST_F(Close, YesSavesWhatTheWindowShows)
{
    app = Start();
    // These four choices and the untouched drive item 1 give five different numbers, so a value
    // saved under the wrong name shows. ExpectSaved takes subtitles before audio: title 5, sub 4,
    // audio 3.
    Choose(app, 106, 2);
    Choose(app, 103, 5);
    Choose(app, 104, 3);
    Choose(app, 105, 4);
    PressEsc(app);
    HWND box = WaitForBox(app, "End Program");
    ASSERT_TRUE(box != NULL);
    EXPECT_EQ("Terminate Tesmora?", BoxText(box));
    EXPECT_TRUE(IsDefaultButton(box, IDYES));
    Answer(box, IDYES);
    WaitForExit(app);
    ExpectSaved(2, 1, 5, 4, 3);
}

TEST_F(Close, NoOrCancelKeepsTheProgramAndAsksAgain)
{
    app = Start();
    for (int answer : {IDNO, IDCANCEL}) {
        CloseBox(app);
        HWND box = WaitForBox(app, "End Program");
        ASSERT_TRUE(box != NULL);
        Answer(box, answer);
        WaitForBoxGone(box);
        Sync(app);
        Sleep(200);
        EXPECT_FALSE(HasExited(app));
    }
    int value;
    // Two refusals must have saved nothing, which can only be checked before CloseAndConfirm ends
    // the program with a Yes.
    EXPECT_FALSE(ReadSaved("LastMethod", &value));
    CloseAndConfirm(app);
}

TEST_F(Close, NoWithShiftHeldEndsAndSaves)
{
    app = Start();
    Choose(app, 103, 2);
    CloseBox(app);
    HWND box = WaitForBox(app, "End Program");
    ASSERT_TRUE(box != NULL);
    // Shift goes down only once the question is open, so it bears on the answer and not on the
    // close request.
    HoldKey(app, VK_SHIFT);
    Answer(box, IDNO);
    WaitForExit(app);
    ExpectSaved(0, 1, 2, 0, 0);
}

TEST_F(Close, WhileVlcRunsOnlyWithCtrl)
{
    SetVlcBehaviour(0, -1);
    app = Start();
    Choose(app, 103, 7);
    ClickAsync(app, IDOK);
    // Both waits are needed: the close request must come when VLC has been called and the window
    // has already disabled Play.
    WaitForVlcCall(1);
    EXPECT_TRUE(WaitUntil([&] { return !Enabled(app, IDOK); }));

    // No key: no question, nothing happens.
    CloseBox(app);
    Sync(app);
    // That nothing happens cannot be waited for, so a fixed pause gives a wrong box or exit time
    // to appear.
    Sleep(500);
    EXPECT_EQ(0, CountBoxes(app));
    EXPECT_FALSE(HasExited(app));
    int value;
    EXPECT_FALSE(ReadSaved("TitleInt", &value));

    // Ctrl: saved at once, and the program ends once VLC has.
    HoldKey(app, VK_CONTROL);
    CloseBox(app);
    EXPECT_TRUE(WaitUntil([&] { return ReadSaved("TitleInt", &value); }));
    HoldKey(app, 0);
    ExpectSaved(0, 1, 7, 0, 0);
    // The settings are saved by now, but the program has to outlive this pause because call 1 runs
    // until ReleaseVlc.
    Sleep(300);
    EXPECT_FALSE(HasExited(app));
    EXPECT_FALSE(VlcCallDone(1));
    ReleaseVlc();
    WaitForExit(app);
}

TEST_F(Close, HelpBoxOnceAndNoEndQuestionOverIt)
{
    app = Start();
    PressF1(app);
    HWND help = WaitForBox(app, kHelpCaption);
    ASSERT_TRUE(help != NULL);
    // Position 0 means the text begins with this; the version that follows is not compared.
    EXPECT_EQ(0u, BoxText(help).find("Tesmora - Copy DVDs with VLC\r\n\r\nVersion"));
    PressF1(app);
    CloseBox(app);
    Sync(app);
    Sleep(500);
    EXPECT_EQ(1, CountBoxes(app));
    Answer(help, IDOK);
    WaitForBoxGone(help);
    Sync(app);
    Sleep(200);
    EXPECT_FALSE(HasExited(app));

    // Closed again, the box opens again.
    PressF1(app);
    help = WaitForBox(app, kHelpCaption);
    Answer(help, IDOK);
    WaitForBoxGone(help);
    CloseAndConfirm(app);
}

}  // namespace
}  // namespace e2e
