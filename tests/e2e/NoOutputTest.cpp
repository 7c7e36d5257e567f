// A conversion that wrote nothing usable is reported; everything else is not.
#include "E2eFixture.h"

#include <string.h>

namespace e2e {
namespace {

// Runs conversions against a fake VLC that writes a chosen number of bytes, and checks whether the
// box about an unusable file follows. Convert sets the behaviour, presses the button and waits for
// VLC to end; ExpectNoOutputBox or ExpectNoBox then checks the outcome and that the window is idle
// again. The tests vary the size, the method, the destination, the exit code and the profile
// folder, and one ends the program while VLC still runs.
const char kNoOutputCaption[] = "Conversion failed";
const char kNoOutputText[] =
    "\r\n\r\nVLC has ended, but wrote no usable file. Check the source (disc, title or file) "
    "and the Parameters.";

class NoOutput : public E2eTest {
protected:
    // Runs Convert with the fake VLC writing bytes (-1: no file) and waits
    // until VLC has ended.
    void Convert(int bytes)
    {
        // The arguments are VLC's exit code, its wait (-1 holds it until ReleaseVlc) and the bytes
        // it writes.
        SetVlcBehaviour(0, 0, bytes);
        // Starts the count of calls afresh, so that call 1 below is this run; in a loop the
        // previous run would otherwise satisfy the wait at once.
        ForgetVlcCalls();
        ClickAsync(app, 6);
        EXPECT_TRUE(WaitUntil([&] { return VlcCallDone(1); })) << "VLC did not end";
    }

    // The box after the run, answered; then the window is idle as after every run.
    void ExpectNoOutputBox(const std::string& text)
    {
        HWND box = WaitForBox(app, kNoOutputCaption);
        // A failed ASSERT leaves only this helper, so the calling test still goes on with its next
        // step.
        ASSERT_TRUE(box != NULL);
        EXPECT_EQ(text, BoxText(box));
        EXPECT_EQ("-", Text(Item(app, 108)));
        EXPECT_FALSE(IsIconic(app.Window));
        EXPECT_TRUE(GetDlgItem(box, IDOK) != NULL);
        // Only OK is offered: the box states a result and asks nothing.
        EXPECT_TRUE(GetDlgItem(box, IDNO) == NULL);
        Answer(box, IDOK);
        WaitForBoxGone(box);
        ExpectIdle();
        ExpectEnabledAfterRun();
    }

    void ExpectNoBox()
    {
        ExpectIdle();
        Sync(app);
        // The absence of a box cannot be waited for, so a late one gets 300 ms to appear before
        // the count.
        Sleep(300);
        EXPECT_EQ(0, CountBoxes(app));
        ExpectEnabledAfterRun();
    }
};

struct SizeCase {
    int Bytes;
    bool Box;
};

TEST_F(NoOutput, BoxBelowOneSectorOrWithoutAFile)
{
    // 2047 and 2048 lie on either side of the limit, one DVD sector of 2048 bytes. -1 leaves no
    // file at all, 0 an empty one.
    const SizeCase cases[] = {{-1, true}, {0, true}, {4, true}, {2047, true},
                              {2048, false}, {100000, false}};
    app = Start();
    const std::string output = DesktopFile("Tesmora-Copy.vob");
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.Bytes);
        // A file left by the previous case would bring up the overwrite question, and Convert
        // would wait for a VLC that never starts.
        DeleteOutputs();
        Convert(c.Bytes);
        if (c.Box)
            ExpectNoOutputBox(output + kNoOutputText);
        else
            ExpectNoBox();
        // The file stays as VLC left it.
        HANDLE file = CreateFileA(output.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                                  OPEN_EXISTING, 0, NULL);
        // For -1 the file must be missing; for 0 it must exist with size 0, even though both cases
        // show the box.
        EXPECT_EQ(c.Bytes >= 0, file != INVALID_HANDLE_VALUE);
        if (file != INVALID_HANDLE_VALUE) {
            EXPECT_EQ(static_cast<DWORD>(c.Bytes), GetFileSize(file, NULL));
            CloseHandle(file);
        }
    }
}

TEST_F(NoOutput, MethodsOneAndFourButNotPlay)
{
    app = Start();
    Choose(app, 104, 2);  // audio "1"
    const char* outputs[] = {"Tesmora-Transcoded.mpg", "Tesmora-Audio-track-1.mp3"};
    const int methods[] = {1, 4};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(methods[i]);
        Choose(app, 106, methods[i]);
        Convert(4);
        ExpectNoOutputBox(DesktopFile(outputs[i]) + kNoOutputText);
    }
    // Play has no output file, so the same zero bytes that bring the box after Convert must pass
    // in silence here.
    SetVlcBehaviour(0, 0, 0);
    ForgetVlcCalls();
    ClickAsync(app, IDOK);
    EXPECT_TRUE(WaitUntil([&] { return VlcCallDone(1); }));
    ExpectNoBox();
}

TEST_F(NoOutput, DestinationEditedOrNoneIsNotLookedAt)
{
    app = Start();
    std::string text = Text(Item(app, 107));
    const std::string composed = "Tesmora-Copy.vob";
    std::string edited = text;
    // The composed name has to be in the text: if find returned npos, replace would throw.
    edited.replace(edited.find(composed), composed.size(), "Mine.vob");
    const std::string texts[] = {edited, "--my own text vlc://quit"};
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        SetText(app, 107, t.c_str());
        // Zero bytes at the composed destination would show the box, so its absence comes from the
        // changed text alone.
        Convert(0);
        ExpectNoBox();
    }
    DeleteFileA(DesktopFile("Mine.vob").c_str());
}

TEST_F(NoOutput, NonZeroExitKeepsItsErrorBoxAlone)
{
    app = Start();
    // Exit code 5 comes together with an empty output, so both reports would have a cause; only
    // the error box may appear.
    SetVlcBehaviour(5, 0, 0);
    ClickAsync(app, 6);
    HWND box = WaitForBox(app, "E R R O R");
    ASSERT_TRUE(box != NULL);
    Answer(box, IDOK);
    WaitForBoxGone(box);
    ExpectNoBox();
}

TEST_F(NoOutput, MissingFolderIsNamed)
{
    const std::string profile = OtherProfile("moved");
    // Only the profile folder is made, not Desktop inside it, so VLC cannot write there although
    // it is told to write its default output.
    CreateDirectoryA(profile.c_str(), NULL);
    StartOptions options;
    options.UserProfile = profile;
    app = Start(options);
    Convert(kDefaultOutput);
    ExpectNoOutputBox(profile + "\\Desktop\\Tesmora-Copy.vob" + kNoOutputText +
                      "\r\n\r\nThe folder does not exist: " + profile + "\\Desktop");
}

TEST_F(NoOutput, ForcedEndWhileVlcRunsShowsNoBox)
{
    // VLC is held and would write zero bytes, which after an ordinary end brings the box.
    SetVlcBehaviour(0, -1, 0);
    app = Start();
    ClickAsync(app, 6);
    WaitForVlcCall(1);
    HoldKey(app, VK_CONTROL);
    CloseBox(app);
    int value;
    // The saved value shows that closing has gone through while VLC still runs. VLC may be
    // released only after that, or the run could end as an ordinary one.
    EXPECT_TRUE(WaitUntil([&] { return ReadSaved("LastMethod", &value); }));
    HoldKey(app, 0);
    ReleaseVlc();
    WaitForExit(app);
}

// VLC would read "\\'" as "'" and write beside the profile; inside
// duplicate{dst=...} it reads the path twice.
TEST_F(NoOutput, ProfileWithABackslashAheadOfAnApostrophe)
{
    const std::string profile = OtherProfile("'t Hooft");
    CreateDirectoryA(profile.c_str(), NULL);
    CreateDirectoryA((profile + "\\Desktop").c_str(), NULL);
    StartOptions options;
    options.UserProfile = profile;
    app = Start(options);
    const char* names[] = {"Tesmora-Copy.vob", "Tesmora-Transcoded.mp4"};
    // Without the C++ escapes these are two and four backslashes ahead of the apostrophe: one
    // level of doubling for method 0, two for method 2 with its duplicate{}.
    const char* pairs[] = {"\\\\'", "\\\\\\\\'"};
    const int methods[] = {0, 2};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(methods[i]);
        const std::string output = profile + "\\Desktop\\" + names[i];
        DeleteFileA(output.c_str());
        Choose(app, 106, methods[i]);
        Convert(kDefaultOutput);
        ExpectNoBox();
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(output.c_str())) << output;
        std::string escaped = output;
        // Replaces only the backslash directly ahead of the apostrophe; the other backslashes of
        // the path stay single.
        escaped.replace(escaped.find("\\'"), 2, pairs[i]);
        const std::vector<std::string> args = WaitForVlcCall(1).Args;
        const std::string sout = args[args.size() - 2];  // the chain, ahead of vlc://quit
        // Here the quotes round the path must reach VLC inside the argument, whereas RunTest.cpp
        // expects the path of a plain profile to arrive without them.
        EXPECT_NE(std::string::npos, sout.find("dst=\"" + escaped + "\"}")) << sout;
        DeleteFileA(output.c_str());
    }
}

}  // namespace
}  // namespace e2e
