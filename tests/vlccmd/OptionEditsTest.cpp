/*
 * Checks the edits that the option boxes make to a composed VLC command line: deinterlacing, 720p,
 * AC3 audio and the PAL, NTSC or no-rate states. Apply turns an Edit value into the matching call,
 * so tables of texts and edits can drive several of the tests. The texts are either literals or
 * come from ComposeMethodText and ComposeEpisodesText, which ties the edits to the wording those
 * two produce. Whole texts are compared in many places, so the position and order of an option
 * count as much as its presence. The tests share no state, but the steps of the worked sequence
 * build on one another.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "text/TextOps.h"
#include "vlccmd/Compose.h"
#include "vlccmd/OptionEdits.h"

namespace {

// The deinterlace and AC3 values name the state to reach, while k720p is a toggle: its effect
// depends on whether the text already holds the 720p canvas.
enum Edit { kDeintOn, kDeintOff, k720p, kAc3On, kAc3Off, kPal, kNtsc, kNoRate };

// Rewrites text in its own buffer of cap bytes. With everyItem left at false only the first item's
// chain is changed. The switch has no default, so an Edit value added without a case here would
// leave the text as it was.
void Apply(Edit edit, char* text, size_t cap, bool everyItem = false)
{
    switch (edit) {
    case kDeintOn: EditDeinterlace(text, cap, true, everyItem); break;
    case kDeintOff: EditDeinterlace(text, cap, false, everyItem); break;
    case k720p: {
        // Toggle720p writes to a second buffer and is told no size, so that buffer has the full
        // working capacity. The copy back is what holds the result to cap.
        std::vector<char> out(kWorkTextCap);
        Toggle720p(text, out.data(), everyItem);
        CopyText(text, cap, out.data());
        break;
    }
    case kAc3On: EditAc3(text, cap, true, everyItem); break;
    case kAc3Off: EditAc3(text, cap, false, everyItem); break;
    // The modes are 1 for PAL (fps=25, height 576), 0 for NTSC (fps=23.976, height 480) and 2 for
    // no rate, which takes the fps entry out and leaves a 576 height alone.
    case kPal: EditPalMode(text, cap, 1, everyItem); break;
    case kNtsc: EditPalMode(text, cap, 0, everyItem); break;
    case kNoRate: EditPalMode(text, cap, 2, everyItem); break;
    }
}

// One edit of a running sequence, with the text expected after it and all the edits before it.
struct Step {
    Edit What;
    const char* Stretch;  // the text from "--sout-all" to "audio-sync}" afterwards
};

TEST(OptionEdits, TheWorkedSequenceStepByStep)
{
    // Head and tail frame the stretch under test and are compared at each step, so an edit that
    // touched the input file or the output chain would show up too.
    const char* head = "-vvv \"C:\\Videos\\Film.vob\" ";
    const char* tail =
        ":duplicate{dst=std{access=file,mux=mp4,dst=\"C:\\Users\\user\\Desktop\\Tesmora-"
        "Transcoded.mp4\"}}\" vlc://quit";
    const char* canvas = "width=1280,height=720,vfilter=canvas{width=1280,height=720,aspect=16:9},";
    // What stands before the first entry the later edits move or change, with the deinterlace
    // options already in it, since kDeintOn is the first step.
    const std::string d = "--sout-all --sout-x264-lookahead=0 --sout-transcode-deinterlace --sout-deinterlace-mode=yadif :sout=\"#transcode{vcodec=h264,";
    const std::string s2 = d + "vb=1600,hq=rd," + canvas + "fps=23.976,acodec=mp4a,ab=128,channels=2,audio-sync}";
    const std::string s3 = d + "vb=1600,hq=rd," + canvas + "fps=23.976,acodec=a52,ab=128,channels=2,audio-sync}";
    const std::string s4 = d + "vb=1600,hq=rd," + canvas + "fps=25,acodec=a52,ab=128,channels=2,audio-sync}";
    const std::string s5 = d + "vb=1600,hq=rd," + canvas + "acodec=a52,ab=128,channels=2,audio-sync}";
    // The rate comes back in another place than it left. Step 5 removed fps=23.976 from behind the
    // canvas, and with no fps entry to exchange, step 6 inserts one directly before vb=1600.
    const std::string s6 = d + "fps=23.976,vb=1600,hq=rd," + canvas + "acodec=a52,ab=128,channels=2,audio-sync}";
    const Step steps[] = {
        {kDeintOn, "--sout-all --sout-x264-lookahead=0 --sout-transcode-deinterlace --sout-deinterlace-mode=yadif :sout=\"#transcode{vcodec=h264,"
                   "vb=1600,hq=rd,scale=1,fps=23.976,acodec=mp4a,ab=128,channels=2,audio-sync}"},
        {k720p, s2.c_str()},
        {kAc3On, s3.c_str()},
        {kPal, s4.c_str()},
        {kNoRate, s5.c_str()},
        {kNtsc, s6.c_str()},
        {k720p, "--sout-all --sout-x264-lookahead=0 --sout-transcode-deinterlace --sout-deinterlace-mode=yadif :sout=\"#transcode{vcodec=h264,"
                "fps=23.976,vb=1600,hq=rd,scale=1,acodec=a52,ab=128,channels=2,audio-sync}"},
        {kDeintOff, "--sout-all --sout-x264-lookahead=0 :sout=\"#transcode{vcodec=h264,fps=23.976,vb=1600,hq=rd,"
                    "scale=1,acodec=a52,ab=128,channels=2,audio-sync}"},
    };

    // Filled by position, so the values must follow the order in which MethodInputs declares its
    // fields. PalMode is 0, which is why the text starts out with fps=23.976.
    MethodInputs in = {"C:\\Videos\\Film.vob", "D:", 0, 0, 0, 0, "mp4a,ab=128,channels=2",
                       "C:\\Users\\user\\Desktop\\Tesmora-Transcoded.mp4", "16:9"};
    char text[4097];
    ASSERT_TRUE(ComposeMethodText(3, in, text, sizeof text));
    int n = 1;
    for (const Step& step : steps) {
        // The text is not composed again between steps, so one wrong step usually makes the
        // following ones fail as well. Look at the lowest step number first.
        Apply(step.What, text, sizeof text);
        EXPECT_EQ(std::string(head) + step.Stretch + tail, text) << "step " << n++;
    }
}

struct EditCase {
    const char* Text;
    Edit What;
    const char* Expected;
};

// Unlike the worked sequence, each case starts from its own text. Cases whose expected text equals
// the input are there to show that an edit leaves a text alone when it lacks what the edit looks
// for.
TEST(OptionEdits, EachEditOnTheTextsItMeets)
{
    // An fps entry is exchanged where it stands, or removed with its comma; without one, a rate
    // goes in before vb=. Hence "#transcode{vn,acodec=mp3}", which has neither, stays unchanged.
    // Matching ignores case, but the replacement is written in lower case: "X,FPS=25,Y" becomes
    // "X,fps=23.976,Y".
    const EditCase cases[] = {
        // PAL on a method 2 text, which carries no frame rate; the size stands in the canvas.
        {"vcodec=h264,vb=800,hq=rd,vfilter=canvas{width=720,height=576,aspect=4:3},", kNoRate,
         "vcodec=h264,vb=800,hq=rd,vfilter=canvas{width=720,height=576,aspect=4:3},"},
        {"vcodec=h264,vb=800,hq=rd,vfilter=canvas{width=720,height=576,aspect=4:3},", kNtsc,
         "vcodec=h264,fps=23.976,vb=800,hq=rd,vfilter=canvas{width=720,height=480,aspect=4:3},"},
        {"vcodec=h264,fps=23.976,vb=800,hq=rd,vfilter=canvas{width=720,height=480,aspect=16:9},", kPal,
         "vcodec=h264,fps=25,vb=800,hq=rd,vfilter=canvas{width=720,height=576,aspect=16:9},"},
        {"vcodec=h264,vb=800,hq=rd,vfilter=canvas{width=720,height=480,aspect=16:9},", kPal,
         "vcodec=h264,fps=25,vb=800,hq=rd,vfilter=canvas{width=720,height=576,aspect=16:9},"},
        {"vb=8000,fps=25,vfilter=canvas{width=720,height=576,aspect=4:3}", kNoRate,
         "vb=8000,vfilter=canvas{width=720,height=576,aspect=4:3}"},
        {"vb=8000,fps=23.976,vfilter=canvas{width=720,height=480,aspect=4:3}", kPal,
         "vb=8000,fps=25,vfilter=canvas{width=720,height=576,aspect=4:3}"},
        // A size typed without the canvas is still exchanged; the 720p canvas is not a DVD size.
        {"vb=8000,fps=25,width=720,height=576,", kNtsc, "vb=8000,fps=23.976,width=720,height=480,"},
        {"x,vb=1,width=1280,height=720,vfilter=canvas{width=1280,height=720,aspect=16:9},", kNtsc,
         "x,fps=23.976,vb=1,width=1280,height=720,vfilter=canvas{width=1280,height=720,aspect=16:9},"},
        {"a,fps=25,b,fps=25", kNtsc, "a,fps=23.976,b,fps=25"},  // the first only
        {"#standard{access=file,mux=ps,dst=x}", kPal, "#standard{access=file,mux=ps,dst=x}"},
        {"#transcode{vn,acodec=mp3}", kNtsc, "#transcode{vn,acodec=mp3}"},
        {"X,FPS=25,Y", kNtsc, "X,fps=23.976,Y"},
        // Dolby-AC3 writes its own letters whatever the case of the match.
        {"ACODEC=MP4A,AB=128,CHANNELS=2}", kAc3On, "acodec=a52,ab=128,channels=2}"},
        {"ACODEC=A52,AB=128,CHANNELS=2}", kAc3Off, "acodec=mp4a,ab=128,channels=2}"},
        {"acodec=mp2a,ab=192,channels=2", kAc3On, "acodec=mp2a,ab=192,channels=2"},
        {"acodec=mpga,ab=128,channels=2", kAc3On, "acodec=mpga,ab=128,channels=2"},
        // De-int. finds the chain behind either global option, and inserts twice.
        {"x\" --no-sout-all :sout=\"#transcode{", kDeintOn,
         "x\" --no-sout-all --sout-transcode-deinterlace --sout-deinterlace-mode=yadif :sout=\"#transcode{"},
        {"a --sout-transcode-deinterlace :sout=\"#transcode{", kDeintOn,
         "a --sout-transcode-deinterlace --sout-transcode-deinterlace --sout-deinterlace-mode=yadif :sout=\"#transcode{"},
        {"a --sout-all :sout=\"#standard{", kDeintOn, "a --sout-all :sout=\"#standard{"},
        {"a :sout=\"#transcode{", kDeintOff, "a :sout=\"#transcode{"},
        // Off also takes the option as the box wrote it before it named a mode.
        {"a --sout-transcode-deinterlace :sout=\"#transcode{", kDeintOff, "a :sout=\"#transcode{"},
    };
    for (const EditCase& c : cases) {
        char text[256];
        // The copy is unchecked, so a case's text must stay under 256 characters, with room left
        // for what its edit inserts.
        strcpy(text, c.Text);
        Apply(c.What, text, sizeof text);
        EXPECT_STREQ(c.Expected, text) << c.Text << " / edit " << c.What;
    }
}

// The picture's edits: the deinterlacer of the source's mode, in place of
// the MPEG-2's kept fields and back; the NTSC state's frame rate as the
// source wants it, exchanged with every other rate the box writes.
TEST(OptionEdits, ThePictureAsTheSourceWantsIt)
{
    const std::string mpeg2 = " :sout=\"#transcode{vcodec=mp2v,vb=8000,fps=25,vfilter=canvas{width=720,height=576";
    char text[256];
    CopyText(text, sizeof text, ("a --no-sout-all --sout-avcodec-interlace" + mpeg2).c_str());
    // Switching on must take --sout-avcodec-interlace out as well as name the ivtc mode; switching
    // off below must put it back in the same place, giving the starting text again.
    EditDeinterlace(text, sizeof text, true, false, "ivtc", true);
    EXPECT_EQ("a --no-sout-all --sout-transcode-deinterlace --sout-deinterlace-mode=ivtc" + mpeg2,
              std::string(text));
    EditDeinterlace(text, sizeof text, false, false, "ivtc", true);
    EXPECT_EQ("a --no-sout-all --sout-avcodec-interlace" + mpeg2, std::string(text));

    // The rate choice matters in PAL mode 0 only. There kNtscRateSource drops fps=25 and writes
    // none, while the height still goes from 576 to 480. Modes 1 and 2 are given the film rate to
    // show that they ignore it.
    const struct {
        int PalMode, Rate;
        const char* Expected;
    } cases[] = {
        {0, kNtscRateSource, "vcodec=mp2v,vb=8000,vfilter=canvas{width=720,height=480"},
        {0, kNtscRateFilm, "vcodec=mp2v,vb=8000,fps=24000/1001,vfilter=canvas{width=720,height=480"},
        {0, kNtscRateAsBefore, "vcodec=mp2v,vb=8000,fps=23.976,vfilter=canvas{width=720,height=480"},
        {2, kNtscRateFilm, "vcodec=mp2v,vb=8000,vfilter=canvas{width=720,height=576"},
        {1, kNtscRateFilm, "vcodec=mp2v,vb=8000,fps=25,vfilter=canvas{width=720,height=576"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.PalMode << " " << c.Rate);
        CopyText(text, sizeof text, "vcodec=mp2v,vb=8000,fps=25,vfilter=canvas{width=720,height=576");
        EditPalMode(text, sizeof text, c.PalMode, false, c.Rate);
        EXPECT_STREQ(c.Expected, text);
        // Film's rate gives way as 23.976 does, and a rate is inserted where none is.
        CopyText(text, sizeof text, "vcodec=h264,fps=24000/1001,vb=800,hq=rd");
        // The mode is fixed at 1 while c.Rate varies, so each round must give the same fps=25.
        EditPalMode(text, sizeof text, 1, false, c.Rate);
        EXPECT_STREQ("vcodec=h264,fps=25,vb=800,hq=rd", text);
    }
    CopyText(text, sizeof text, "vcodec=h264,vb=800,hq=rd");
    EditPalMode(text, sizeof text, 0, false, kNtscRateFilm);
    EXPECT_STREQ("vcodec=h264,fps=24000/1001,vb=800,hq=rd", text);
}

// A text that already fills the box must be cut when an edit makes it longer, neither overrunning
// the buffer nor leaving the edit undone.
TEST(OptionEdits, EditsOfAFullBoxStayInIt)
{
    const Edit growing[] = {kDeintOn, kPal, kNtsc, k720p, kAc3Off};
    for (Edit edit : growing) {
        // Holds what each of the five edits looks for: the transcode chain, vb=, scale=1 and
        // acodec=a52. Standing at the very end, it leaves any growth nowhere to go.
        const std::string piece = " :sout=\"#transcode{x,vb=1,scale=1,acodec=a52,ab=128,channels=2";
        // The piece has 62 characters, so 4034 letters p bring the text to exactly 4096, the most
        // that 4097 bytes hold with the terminator.
        const std::string text = std::string(4096 - piece.size(), 'p') + piece;
        // The 16 bytes past the box keep their '#' unless an edit writes beyond its cap.
        std::vector<char> box(4097 + 16, '#');
        memcpy(box.data(), text.c_str(), text.size() + 1);
        Apply(edit, box.data(), 4097);
        // Even the smallest growth counts: kAc3Off turns a52 into mp4a, one character more, so
        // 4097 must be cut back to 4096. The next check rules out an edit that kept the length by
        // doing nothing.
        EXPECT_EQ(4096u, strlen(box.data())) << edit;
        EXPECT_NE(text, box.data()) << edit;
        for (size_t i = 4097; i < box.size(); ++i)
            ASSERT_EQ('#', box[i]) << edit;
    }
}

TEST(OptionEdits, AudioOnlyTextsAndCodecSpecs)
{
    // What counts is vn directly behind "#transcode{", in any case. A vn further along, after a
    // vcodec entry, does not make the text audio-only.
    EXPECT_TRUE(IsAudioOnlyText(":sout=\"#transcode{vn,acodec=mp3"));
    EXPECT_TRUE(IsAudioOnlyText("#TRANSCODE{VN,"));
    EXPECT_FALSE(IsAudioOnlyText(":sout=\"#transcode{vcodec=h264,vn,"));
    EXPECT_STREQ("a52,ab=128,channels=2", AudioCodecSpecFor(true));
    EXPECT_STREQ("mp4a,ab=128,channels=2", AudioCodecSpecFor(false));
}

// On a text of several items each edit changes every item's chain alike, or
// only the first; undone, it leaves the text as it was.
TEST(OptionEdits, EveryItemOfATextOfSeveral)
{
    // Three items, so an edit of every item must leave its mark three times.
    const std::vector<EpisodeItem> items = {{2, 185000}, {3, 0}, {5, 1000}};
    MethodInputs in;
    in.VideoFile = "";
    in.DriveText = "D:";
    in.TitleInt = 0;
    in.AudioInt = 0;
    in.SubInt = 0;
    // Starting from PAL gives the kNtsc rows something to change, and lets kPal restore the method
    // 1 text.
    in.PalMode = 1;
    in.AudioCodecSpec = AudioCodecSpecFor(false);
    in.OutputFile = "";
    in.DisplayAspect = "16:9";
    struct Case {
        int Method;
        // Method 2 after kNtsc is such a case: its PAL text carries no rate, so kPal would add an
        // fps=25 that was not there before.
        Edit Do, Undo;  // Undo kNoRate: the edit has no inverse
        const char* Made;  // what each edited item holds
    } cases[] = {
        {1, kDeintOn, kDeintOff, "--sout-transcode-deinterlace --sout-deinterlace-mode=yadif :sout=\"#transcode"},
        {2, kDeintOn, kDeintOff, "--sout-transcode-deinterlace --sout-deinterlace-mode=yadif :sout=\"#transcode"},
        {3, k720p, k720p, "width=1280,height=720,vfilter=canvas{width=1280,height=720,aspect=16:9},"},
        {2, kAc3On, kAc3Off, "acodec=a52,"},
        {3, kAc3On, kAc3Off, "acodec=a52,"},
        {1, kNtsc, kPal, "fps=23.976,vfilter=canvas{width=720,height=480,"},
        {2, kNtsc, kNoRate, "fps=23.976,vb=800,hq=rd,vfilter=canvas{width=720,height=480,"},
        {3, kNoRate, kNoRate, "scale=1,acodec"},
    };
    for (const Case& c : cases) {
        for (bool every : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.Method << " " << c.Made << (every ? " every" : " first"));
            char original[kWorkTextCap];
            // Composed afresh for each pass and then kept untouched, as the reference for the undo
            // check.
            ASSERT_EQ(3, ComposeEpisodesText(c.Method, in, "C:\\D", "S", items.data(), 3, original,
                                             sizeof original));
            char text[kWorkTextCap];
            CopyText(text, sizeof text, original);
            Apply(c.Do, text, sizeof text, every);
            int made = 0;
            // Counts the edited items. The last row's "scale=1,acodec" can only match where the
            // fps entry between the two is gone.
            for (const char* at = strstr(text, c.Made); at != NULL; at = strstr(at + 1, c.Made))
                ++made;
            // With every false, exactly one match also shows that the other two items were left
            // alone.
            EXPECT_EQ(every ? 3 : 1, made) << text;
            // A second 720p click on a text of several turns the next item's on.
            if (c.Undo != kNoRate && (every || c.Do != k720p)) {
                // The undo has to run with the same every as the edit; otherwise it would reach a
                // different set of items.
                Apply(c.Undo, text, sizeof text, every);
                EXPECT_STREQ(original, text);
            }
        }
    }
}

}  // namespace
