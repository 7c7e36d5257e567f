// Every selection path of the window: drives, the file item, Open, the number
// and method lists, and the option controls.
#include "E2eFixture.h"

namespace e2e {
namespace {

// A marker no handler would compose: while control 107 still holds it, nothing has rebuilt the
// text.
const char kEdited[] = "edited by the user";

class Select : public E2eTest {
protected:
    // The Parameters text, which a handler may rebuild, edit in place or leave alone; the tests
    // tell these apart by what survives in it.
    std::string Params() { return Text(Item(app, 107)); }
};

TEST_F(Select, PlainSelectionChangesDoNothing)
{
    app = Start();
    SetText(app, 107, kEdited);
    // Moving a list's selection, opening it and closing it must neither recompose the text nor
    // store a choice.
    for (int id : {101, 103, 104, 105, 106}) {
        Notify(app, id, 2, CBN_SELCHANGE);
        Notify(app, id, 2, CBN_DROPDOWN);
        Notify(app, id, 2, CBN_CLOSEUP);
    }
    EXPECT_EQ(kEdited, Params());
    EXPECT_EQ(0, CountBoxes(app));
    EXPECT_FALSE(Enabled(app, 112));  // method 2 was never chosen
    CloseAndConfirm(app);
    // The lists show item 2 now; what is saved is what the handlers stored.
    ExpectSaved(0, 1, 0, 0, 0);
}

TEST_F(Select, FileItemCancelledMovesToTheFirstDrive)
{
    app = Start();
    SetText(app, 107, kEdited);
    // NULL cancels the file dialog. The drive list then falls back from item 0 to item 1, and the
    // text is composed anew for D:, so the marker is gone.
    PickFileThroughDriveList(NULL);
    EXPECT_EQ(1, Selection(app, 101));
    EXPECT_EQ(0u, Params().find("-vvv \"dvdsimple:///D:\" --sout-all")) << Params();
}

TEST_F(Select, FileItemChosenShowsTheNoticeAndKeepsTheItem)
{
    app = Start();
    PickFileThroughDriveList(kVideo);
    EXPECT_EQ(0, Selection(app, 101));
    // A find result of 0 means the text begins with this source, not merely that it contains it.
    EXPECT_EQ(0u, Params().find("-vvv \"C:\\Videos\\Film.vob\" --sout-all")) << Params();
    EXPECT_FALSE(Enabled(app, 112));  // the file item does not pick a method

    // Drive 2 replaces the file.
    Choose(app, 101, 2);
    EXPECT_EQ(2, Selection(app, 101));
    EXPECT_EQ(0u, Params().find("-vvv \"dvdsimple:///E:\" --sout-all")) << Params();
    ClickAsync(app, IDOK);
    // Play passes the source and a trailing space, without the conversion options that stand in
    // the Parameters text.
    EXPECT_EQ(std::string(kQuotedVlc) + "\"dvdsimple:///E:\" ", WaitForVlcCall(1).Line);
    ExpectIdle();
    CloseAndConfirm(app);
    ExpectSaved(0, 2, 0, 0, 0);
}

TEST_F(Select, OpenChoosesMethodOneAndLeavesTheOptionsAlone)
{
    app = Start();
    OpenFile(kVideo);
    EXPECT_EQ(1, Selection(app, 106));
    EXPECT_EQ(0, CountBoxes(app));  // no notice for the Open button
    EXPECT_EQ(1, Selection(app, 101));
    // Method 1 picked in list 106 would enable 109, 111 and 112; set through Open, it leaves them
    // disabled.
    for (int id : {109, 110, 111, 112})
        EXPECT_FALSE(Enabled(app, id)) << id;
    EXPECT_EQ(WithProfile("-vvv \"C:\\Videos\\Film.vob\" --no-sout-all :sout=\"#transcode{vcodec=mp2v,vb=8000,"
                          "fps=23.976,vfilter=canvas{width=720,height=480,aspect=16:9},soverlay,scale=1, "
                          "acodec=mp2a,ab=192,channels=2,audio-sync}:duplicate{dst=std{access=file,mux=ps, "
                          "dst=\"%P%\\Desktop\\Tesmora-Transcoded.mpg\"}}\" vlc://quit"),
              Params());

    // Cancelled the next time: the file is forgotten, the text stays.
    SetText(app, 107, kEdited);
    // The text still names the film, or here the marker, so the dropped file shows only when Play
    // runs: it gets D: again.
    OpenFile(NULL);
    EXPECT_EQ(kEdited, Params());
    EXPECT_EQ(1, Selection(app, 101));
    ClickAsync(app, IDOK);
    EXPECT_EQ(std::string(kQuotedVlc) + "\"dvdsimple:///D:\" ", WaitForVlcCall(1).Line);
    ExpectIdle();
    CloseAndConfirm(app);
    // Method 1, set by the first Open, outlives the cancelled second one and is saved.
    ExpectSaved(1, 1, 0, 0, 0);
}

TEST_F(Select, OpenCancelledOnTheFileItemMovesToTheFirstDrive)
{
    app = Start();
    PickFileThroughDriveList(kVideo);
    SetText(app, 107, kEdited);
    // Unlike a cancel through the drive list, this one moves the selection off the file item
    // without recomposing the text.
    OpenFile(NULL);
    EXPECT_EQ(1, Selection(app, 101));
    EXPECT_EQ(kEdited, Params());
}

TEST_F(Select, NumbersAndMethodsRecomposeTheText)
{
    app = Start();
    Choose(app, 106, 2);
    // Item numbers run one ahead of the values they give: item 3 here yields title 2, as #2:0-2:0,
    // and item 2 of list 105 yields sub-track=1.
    Choose(app, 103, 3);
    Choose(app, 105, 2);
    EXPECT_EQ(WithProfile("-vvv \"dvdsimple:///D:#2:0-2:0\" :sub-track=1 --no-sout-all --sout-x264-lookahead=0 :sout=\"#transcode{"
                          "vcodec=h264,vb=800,hq=rd,vfilter=canvas{width=720,height=480,aspect=16:9},"
                          "soverlay,acodec=mp4a,ab=128,channels=2,audio-sync}:duplicate{dst=std{"
                          "access=file,mux=mp4,"
                          "dst=\"%P%\\Desktop\\Tesmora-Transcoded.mp4\"}}\" vlc://quit"),
              Params());
    // Item 4 gives audio-track=3, which goes in ahead of the sub-track option.
    Choose(app, 104, 4);
    EXPECT_NE(std::string::npos, Params().find("#2:0-2:0\" :audio-track=3 :sub-track=1 --no-sout-all --sout-x264-lookahead=0 :sout")) << Params();
    CloseAndConfirm(app);
    // The arguments are method, drive, then lists 103, 105 and 104, so the last two are not in the
    // order of their control ids.
    ExpectSaved(2, 1, 3, 2, 4);
}

TEST_F(Select, MethodChoiceSetsTheOptionsAndClearsDeinterlace)
{
    // Indexed by method: 1 to 3 have options, 0 and 4 have none.
    const bool options[5] = {false, true, true, true, false};
    app = Start();
    // This order crosses from methods with options to ones without and back, so controls must be
    // switched off as well as on.
    for (int method : {3, 1, 4, 2, 0}) {
        Choose(app, 106, method);
        EXPECT_EQ(options[method], Enabled(app, 112)) << method;
        EXPECT_EQ(options[method], Enabled(app, 109)) << method;
        EXPECT_EQ(options[method], Enabled(app, 111)) << method;
        EXPECT_EQ(method == 3, Enabled(app, 110)) << method;
    }
    Choose(app, 106, 3);
    Click(app, 109);
    EXPECT_EQ(BST_CHECKED, CheckState(app, 109));
    EXPECT_NE(std::string::npos, Params().find("--sout-all --sout-x264-lookahead=0 --sout-transcode-deinterlace --sout-deinterlace-mode=yadif :sout="));
    // A new method unchecks 109 and recomposes the text, so the deinterlace switches must go from
    // both places.
    Choose(app, 106, 2);
    EXPECT_EQ(BST_UNCHECKED, CheckState(app, 109));
    EXPECT_EQ(std::string::npos, Params().find("deinterlace"));
}

TEST_F(Select, OptionControlsEditTheTextInPlace)
{
    app = Start();
    Choose(app, 106, 3);
    // The suffix stands for a user's own edit. A control that recomposed the text instead of
    // replacing parts of it would lose it.
    SetText(app, 107, (Params() + " kept").c_str());
    Click(app, 112);  // NTSC to PAL
    EXPECT_EQ(BST_CHECKED, CheckState(app, 112));
    Click(app, 111);
    // Clicked after PAL, 110 sets 1280x720 in both the size and the canvas, while PAL still shows
    // as fps=25.
    Click(app, 110);
    std::string text = Params();
    EXPECT_NE(std::string::npos, text.find("hq=rd,width=1280,height=720,vfilter=canvas{width=1280,"
                                           "height=720,aspect=16:9},fps=25,acodec=a52,ab=128,"))
        << text;
    EXPECT_EQ(" kept", text.substr(text.size() - 5));
    // The choices of PAL and Dolby-AC3 reach the next composition.
    Choose(app, 106, 2);
    // Method 2 had height 480 and mp4a by default; now it gets 576 and a52, and the 1280x720 size
    // stays behind with method 3.
    EXPECT_NE(std::string::npos, Params().find("width=720,height=576,aspect=16:9},acodec=a52,ab=128"))
        << Params();
}

}  // namespace
}  // namespace e2e
