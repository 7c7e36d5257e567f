// A video file named on the command line ("Open with", a file dropped on the
// exe) becomes the source, as if chosen with Open...
#include "E2eFixture.h"

namespace e2e {
namespace {

// Starts the program with command line arguments and checks that one existing file becomes the
// source, while anything else gives an ordinary start. SetUp puts a file with blanks in its name
// in place before each test, StartWith passes the arguments and the current folder, and Params
// reads the composed text in which the source shows.
const char kSpaced[] = "C:\\Videos\\My Film (1).vob";
const char kCopyFromD[] =
    "-vvv \"dvdsimple:///D:\" --sout-all :sout=\"#standard{access=file,mux=ps,"
    "dst=\"%P%\\Desktop\\Tesmora-Copy.vob\"}\" vlc://quit";

class OpenWith : public E2eTest {
protected:
    void SetUp() override
    {
        E2eTest::SetUp();
        // An empty file will do, since the fake VLC is only handed its path.
        FILE* f = fopen(kSpaced, "wb");
        ASSERT_TRUE(f != NULL);
        fclose(f);
    }

    App StartWith(const std::string& arguments, const char* directory = "C:\\")
    {
        StartOptions options;
        options.Arguments = arguments;
        options.Directory = directory;
        return Start(options);
    }

    std::string Params() { return Text(Item(app, 107)); }
};

TEST_F(OpenWith, AQuotedPathWithBlanksPlaysAndConverts)
{
    // The quotes keep the path one argument; without them it would split at its blanks into three.
    app = StartWith(std::string("\"") + kSpaced + "\"");
    EXPECT_EQ(1, Selection(app, 106));  // from method 0, as Open... does
    EXPECT_EQ(1, Selection(app, 101));  // the drive list untouched
    for (int id : {109, 110, 111, 112})
        EXPECT_FALSE(Enabled(app, id)) << id;  // as method 0 left them
    EXPECT_EQ(0u, Params().find("-vvv \"C:\\Videos\\My Film (1).vob\" --no-sout-all :sout=\"#transcode{vcodec=mp2v"))
        << Params();
    EXPECT_EQ(0, CountBoxes(app));
    int value;
    EXPECT_FALSE(ReadSaved("LastMethod", &value));  // nothing written for it

    ClickAsync(app, IDOK);
    VlcCall play = WaitForVlcCall(1);
    EXPECT_EQ((std::vector<std::string>{VlcPath(), "-vvv", kSpaced}), play.Args);
    ExpectIdle();
    ClickAsync(app, 6);
    VlcCall convert = WaitForVlcCall(2);
    EXPECT_EQ(kQuotedVlc + Params(), convert.Line);
    // Guards the index below: Args holds the executable, then -vvv, then the source.
    ASSERT_GT(convert.Args.size(), 2u);
    EXPECT_EQ(kSpaced, convert.Args[2]);
    ExpectIdle();
    CloseAndConfirm(app);
    // The method that the file brought is saved only now, at closing.
    ExpectSaved(1, 1, 0, 0, 0);
}

TEST_F(OpenWith, ARelativePathCountsFromTheCurrentFolder)
{
    app = StartWith("Film.vob", "C:\\Videos");
    EXPECT_EQ(0u, Params().find("-vvv \"C:\\Videos\\Film.vob\" ")) << Params();
    EXPECT_EQ(1, Selection(app, 106));
}

TEST_F(OpenWith, ASavedMethodAboveZeroIsKept)
{
    // Has to be set before the start. Method 0 would give way to 1, but 3 stays.
    SetSaved("LastMethod", 3);
    app = StartWith(kVideo);
    EXPECT_EQ(3, Selection(app, 106));
    for (int id : {109, 110, 111, 112})
        EXPECT_TRUE(Enabled(app, id)) << id;
    EXPECT_EQ(0u, Params().find("-vvv \"C:\\Videos\\Film.vob\" --sout-all --sout-x264-lookahead=0 :sout=\"#transcode{vcodec=h264,vb=1600"))
        << Params();
}

TEST_F(OpenWith, AnythingElseStartsAsWithoutArguments)
{
    CreateDirectoryA("C:\\Videos\\Folder.vob", NULL);
    // In turn a missing file, a folder named like a video, two files, a pattern that could match
    // an existing file, and a path of 10 + 250 + 4 = 264 characters, beyond MAX_PATH (260).
    const std::string cases[] = {
        "C:\\Videos\\Missing.vob",
        "C:\\Videos\\Folder.vob",
        std::string(kVideo) + " " + kVideo,
        "C:\\Videos\\F*.vob",
        "C:\\Videos\\" + std::string(250, 'x') + ".vob",
    };
    // A file whose full path (264 characters) the open-file dialog could not give.
    FILE* f = fopen(("C:\\Videos\\" + std::string(250, 'x') + ".vob").c_str(), "wb");
    ASSERT_TRUE(f != NULL);
    fclose(f);
    for (const std::string& arguments : cases) {
        SCOPED_TRACE(arguments);
        app = StartWith(arguments);
        // Method 0 and drive D: in the text show that the argument left no trace; with a file
        // accepted, method 1 would be selected.
        EXPECT_EQ(0, Selection(app, 106));
        EXPECT_EQ(WithProfile(kCopyFromD), Params());
        EXPECT_EQ(0, CountBoxes(app));
        Kill(app);
    }
}

}  // namespace
}  // namespace e2e
