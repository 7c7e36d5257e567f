// What the window shows when it opens: with and without saved values and drives.
#include "E2eFixture.h"

namespace e2e {
namespace {

// What method 0 composes for D: when nothing else is chosen, compared once WithProfile has been
// applied. The quotes around the dst value are bare ones, which the command-line split takes away;
// a profile path with spaces is expected with \" instead, as in UnicodeTest.cpp.
const char kCopyFromD[] =
    "-vvv \"dvdsimple:///D:\" --sout-all :sout=\"#standard{access=file,mux=ps,"
    "dst=\"%P%\\Desktop\\Tesmora-Copy.vob\"}\" vlc://quit";

class FirstStart : public E2eTest {};
class NoDrive : public E2eTest {};
class Restore : public E2eTest {};

TEST_F(FirstStart, NoSavedValuesAndOneDrive)
{
    app = Start();
    EXPECT_EQ("Tesmora - Copy DVDs with VLC   [Press F1 for Help]", Text(app.Window));
    ASSERT_EQ(2, ItemCount(app, 101));
    EXPECT_EQ("- ? -", ItemText(app, 101, 0));
    EXPECT_EQ("D:\\", ItemText(app, 101, 1));
    EXPECT_EQ(1, Selection(app, 101));

    ASSERT_EQ(5, ItemCount(app, 106));
    EXPECT_EQ(0, Selection(app, 106));
    EXPECT_EQ(kFirstMethodEnglish, ItemText(app, 106, 0));
    // A0 and D7 are single bytes here, not UTF-8. The literal is cut after \xD7 because the digits
    // 576 would otherwise be read as part of the hex escape.
    EXPECT_EQ("3\xA0-\xA0\xA0MP4  h264 / aac (or ac3)  - 720\xD7" "576/480", ItemText(app, 106, 2));
    for (int id : {103, 104, 105}) {
        // Index i shows i - 1, so the 66 entries run from -1 at index 0 to 64 at index 65.
        ASSERT_EQ(66, ItemCount(app, id)) << id;
        EXPECT_EQ(0, Selection(app, id)) << id;
        EXPECT_EQ("-1", ItemText(app, id, 0)) << id;
        EXPECT_EQ("64", ItemText(app, id, 65)) << id;
    }
    // Method 0 has no options; an English user starts with NTSC.
    for (int id : {109, 110, 111, 112})
        EXPECT_FALSE(Enabled(app, id)) << id;
    for (int id : {109, 111, 112})
        EXPECT_EQ(BST_UNCHECKED, CheckState(app, id)) << id;
    for (int id : {1, 6, 101, 102, 103, 104, 105, 106, 107})
        EXPECT_TRUE(Enabled(app, id)) << id;
    EXPECT_EQ("-", Text(Item(app, 108)));
    EXPECT_EQ(WithProfile(kCopyFromD), Text(Item(app, 107)));

    CloseAndConfirm(app);
    ExpectSaved(0, 1, 0, 0, 0);
}

TEST_F(NoDrive, OnlyTheFileItemIsListedAndSelected)
{
    // A saved drive that the list does not have: with the file item alone the selection falls to
    // 0, and 0 replaces the 2 on closing.
    SetSaved("DriveInt", 2);
    app = Start();
    ASSERT_EQ(1, ItemCount(app, 101));
    EXPECT_EQ(0, Selection(app, 101));
    EXPECT_EQ(WithProfile("-vvv \"dvdsimple:///- \" --sout-all :sout=\"#standard{access=file,"
                          "mux=ps,dst=\"%P%\\Desktop\\Tesmora-Copy.vob\"}\" vlc://quit"),
              Text(Item(app, 107)));

    ClickAsync(app, IDOK);
    VlcCall call = WaitForVlcCall(1);
    // Playing passes the source without -vvv or the output chain. The space inside the quotes
    // stays part of the argument; the one after them does not.
    EXPECT_EQ(std::string(kQuotedVlc) + "\"dvdsimple:///- \" ", call.Line);
    EXPECT_EQ((std::vector<std::string>{"C:\\Program Files\\VideoLAN\\VLC\\VLC.EXE",
                                        "dvdsimple:///- "}),
              call.Args);
    ExpectIdle();
    CloseAndConfirm(app);
    ExpectSaved(0, 0, 0, 0, 0);
}

// One start with five saved values. Title, Audio and Sub are list indexes as well, and must come
// back as selections and be saved unchanged.
struct RestoreCase {
    int Drive, Method, Title, Audio, Sub;
    int DriveShown, MethodShown;  // the lists' selections
    bool Options;                 // PAL, De-int. and Dolby-AC3 enabled
    bool Option720p;
    int DriveSaved;               // what the composition read from the drive list
};

TEST_F(Restore, SavedValuesInAndOutOfRange)
{
    // Drive 2 in a list of two items selects nothing. With method 0 the composition reads that -1
    // and it is saved; with method 7 nothing is composed, so the 2 is saved as it was.
    const RestoreCase cases[] = {
        {1, 3, 4, 2, 3, 1, 3, true, true, 1},
        {0, 4, 0, 0, 0, 1, 4, false, false, 1},       // DriveInt below 1 becomes 1
        {-5, 1, 0, 0, 0, 1, 1, true, false, 1},
        {2, 0, 0, 0, 0, -1, 0, false, false, -1},     // only one drive
        {2, 7, 0, 0, 0, -1, -1, false, false, 2},     // no method 7: no composition
        {1, -1, 0, 0, 0, 1, -1, false, false, 1},
    };
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "drive " << c.Drive << " method " << c.Method);
        SetSaved("DriveInt", c.Drive);
        SetSaved("LastMethod", c.Method);
        SetSaved("TitleInt", c.Title);
        SetSaved("AudioInt", c.Audio);
        SetSaved("SubInt", c.Sub);
        app = Start();
        EXPECT_EQ(c.DriveShown, Selection(app, 101));
        EXPECT_EQ(c.MethodShown, Selection(app, 106));
        EXPECT_EQ(c.Title, Selection(app, 103));
        EXPECT_EQ(c.Audio, Selection(app, 104));
        EXPECT_EQ(c.Sub, Selection(app, 105));
        EXPECT_EQ(c.Options, Enabled(app, 112));
        EXPECT_EQ(c.Options, Enabled(app, 109));
        EXPECT_EQ(c.Options, Enabled(app, 111));
        EXPECT_EQ(c.Option720p, Enabled(app, 110));
        if (c.MethodShown < 0) {
            EXPECT_EQ("", Text(Item(app, 107)));
        }
        CloseAndConfirm(app);
        // The method is saved as it was read even where the list shows none: 7 stays 7. Sub goes
        // before Audio here, the reverse of RestoreCase.
        ExpectSaved(c.Method, c.DriveSaved, c.Title, c.Sub, c.Audio);
        Kill(app);
    }
}

TEST_F(Restore, TitleBeyondTheListIsKeptAndPlayed)
{
    // Index 100 lies past the last one, 65, yet it is used as stored: title 100 - 1 = 99 is
    // played, and 100 is saved again.
    SetSaved("TitleInt", 100);
    app = Start();
    // Windows leaves the list without a selection; Wine keeps the one before.
    EXPECT_NE(100, Selection(app, 103));
    ClickAsync(app, IDOK);
    VlcCall call = WaitForVlcCall(1);
    EXPECT_EQ(std::string(kQuotedVlc) + "\"dvdsimple:///D:#99:0\" ", call.Line);
    ExpectIdle();
    CloseAndConfirm(app);
    ExpectSaved(0, 1, 100, 0, 0);
}

}  // namespace
}  // namespace e2e
