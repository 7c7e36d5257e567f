/*
 * Pins down, byte for byte, the command line text for VLC that the composing functions build from
 * a method number, a source, track choices and an output path. Most tests fill a MethodInputs
 * through one helper, compose into a buffer of full size through another, then compare the whole
 * text or look for pieces in it. The later ones cover several titles composed into one text, their
 * file names and the stop time. Capacity tests put '#' bytes behind the buffer, so that a write
 * past its end shows up. The tests share constants only and can run in any order.
 */
#include <gtest/gtest.h>

#include <limits.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text/TextOps.h"
#include "vlccmd/Compose.h"
#include "vlccmd/OptionEdits.h"

namespace {

// Holds no blank, comma, apostrophe or brace, so it is expected between plain quotes; the tests
// for the \" form build their own paths.
const char kProfileMp4[] = "C:\\Users\\user\\Desktop\\Tesmora-Transcoded.mp4";
const char kFilm[] = "C:\\Videos\\Film.vob";

// Sets the AAC codec setting and 16:9 as defaults, which a test overrides in the returned struct
// where it needs others. StopMilliseconds is not set here; the expected texts without :stop-time
// rely on its initial value meaning no stop.
MethodInputs Inputs(const char* videoFile, const char* drive, int title, int audio, int sub,
                    int pal, const char* outputFile)
{
    MethodInputs in;
    in.VideoFile = videoFile;
    in.DriveText = drive;
    in.TitleInt = title;
    in.AudioInt = audio;
    in.SubInt = sub;
    in.PalMode = pal;
    in.AudioCodecSpec = "mp4a,ab=128,channels=2";
    in.OutputFile = outputFile;
    in.DisplayAspect = "16:9";
    return in;
}

// Serves only the methods 0 to 4, since a false result counts as a failure here. The text becomes
// a std::string before the local buffer goes away. EXPECT does not end the test, so a failed
// composition still hands its buffer back to the caller.
std::string Compose(int method, const MethodInputs& in)
{
    char text[kMethodTextCap];
    EXPECT_TRUE(ComposeMethodText(method, in, text, sizeof text));
    return text;
}

bool Holds(const std::string& text, const char* piece)
{
    return FindText(text.c_str(), piece) != kTextNotFound;
}

struct MethodCase {
    int Method;
    MethodInputs In;
    const char* Expected;
};

// The tabled examples; with a track chosen in methods 1, 2 and 4, VLC 3 gets
// "--no-sout-all " ahead of the chain.
TEST(Compose, WorkedExamplesByteForByte)
{
    // Track and title choices count from 1 and VLC's numbers from 0, with 0 meaning no choice:
    // title 3 becomes "#2:0-2:0", subtitle 2 becomes ":sub-track=1" and audio 1 becomes
    // ":audio-track=0". Method 0 leaves out the tracks even when 3 and 3 are passed. The last row
    // shows that a drive text such as "- " goes into the location unchanged.
    const MethodCase cases[] = {
        {2, Inputs("", "D:", 3, 0, 2, 1, kProfileMp4),
         "-vvv \"dvdsimple:///D:#2:0-2:0\" :sub-track=1 --no-sout-all --sout-x264-lookahead=0 :sout=\"#transcode{vcodec=h264,"
         "vb=800,hq=rd,vfilter=canvas{width=720,height=576,aspect=16:9},soverlay,acodec=mp4a,ab=128,"
         "channels=2,audio-sync}:duplicate{dst=std{access=file,mux=mp4,dst=\"C:\\Users\\user\\Desktop\\Tesmora-"
         "Transcoded.mp4\"}}\" vlc://quit"},
        {2, Inputs("", "D:", 3, 0, 0, 1, kProfileMp4),
         "-vvv \"dvdsimple:///D:#2:0-2:0\" --sout-all --sout-x264-lookahead=0 :sout=\"#transcode{vcodec=h264,vb=800,hq=rd,"
         "vfilter=canvas{width=720,height=576,aspect=16:9},acodec=mp4a,ab=128,channels=2,audio-sync}:"
         "duplicate{dst=std{access=file,mux=mp4,dst=\"C:\\Users\\user\\Desktop\\Tesmora-Transcoded.mp4\"}}\" "
         "vlc://quit"},
        {4, Inputs(kFilm, "D:", 0, 2, 0, 1, "C:\\Users\\user\\Desktop\\Tesmora-Audio-track-1.mp3"),
         "-vvv \"C:\\Videos\\Film.vob\" :audio-track=1 --no-sout-all :sout=\"#transcode{vn,"
         "acodec=mp3,ab=128,channels=2,audio-sync}:duplicate{dst=std{access=file,mux=mp3,dst=\""
         "C:\\Users\\user\\Desktop\\Tesmora-Audio-track-1.mp3\"},select=\"novideo\"}\" vlc://quit"},
        {1, Inputs("", "D:", 2, 1, 0, 2, "C:\\Users\\user\\Desktop\\Tesmora-Transcoded.mpg"),
         "-vvv \"dvdsimple:///D:#1:0-1:0\" :audio-track=0 --no-sout-all :sout=\"#transcode{"
         "vcodec=mp2v,vb=8000,vfilter=canvas{width=720,height=576,aspect=16:9},soverlay,scale=1, "
         "acodec=mp2a,ab=192,"
         "channels=2,audio-sync}:duplicate{dst=std{access=file,mux=ps, dst=\"C:\\Users\\user\\"
         "Desktop\\Tesmora-Transcoded.mpg\"}}\" vlc://quit"},
        {0, Inputs("", "E:", 1, 3, 3, 1, "C:\\Users\\user\\Desktop\\Tesmora-Copy.vob"),
         "-vvv \"dvdsimple:///E:\" --sout-all :sout=\"#standard{access=file,mux=ps,dst=\"C:\\"
         "Users\\user\\Desktop\\Tesmora-Copy.vob\"}\" vlc://quit"},
        {3, Inputs(kFilm, "D:", 0, 0, 0, 0, kProfileMp4),
         "-vvv \"C:\\Videos\\Film.vob\" --sout-all --sout-x264-lookahead=0 :sout=\"#transcode{vcodec=h264,vb=1600,hq=rd,"
         "scale=1,fps=23.976,acodec=mp4a,ab=128,channels=2,audio-sync}:duplicate{dst=std{"
         "access=file,mux=mp4,dst=\"C:\\Users\\user\\Desktop\\Tesmora-Transcoded.mp4\"}}\" "
         "vlc://quit"},
        {0, Inputs("", "- ", 0, 0, 0, 0, "o"),
         "-vvv \"dvdsimple:///- \" --sout-all :sout=\"#standard{access=file,mux=ps,dst=\"o\"}\" "
         "vlc://quit"},
    };
    for (const MethodCase& c : cases)
        EXPECT_EQ(c.Expected, Compose(c.Method, c.In)) << "method " << c.Method;
}

// One row gives the track choices and says which pieces the text must hold. SoutAll and NoSoutAll
// are opposite in each row, as a text carries exactly one of the two global options.
struct StreamCase {
    int Method, Audio, Sub;
    bool SoutAll, NoSoutAll, AudioOption, SubOption, Overlay;
};

TEST(Compose, StreamSelectionPiecesByMethod)
{
    // Method 0 keeps --sout-all whatever is chosen, and methods 1 and 4 have --no-sout-all even
    // without a choice. Methods 2 and 3 switch to --no-sout-all as soon as either track is above
    // 0; -1 counts as no choice. The overlay is fixed in method 1, follows the subtitle in methods
    // 2 and 3, and is absent from 0 and 4.
    const StreamCase cases[] = {
        {0, 0, 0, true, false, false, false, false},
        {0, 3, 3, true, false, false, false, false},
        {1, 0, 0, false, true, false, false, true},
        {1, 2, 2, false, true, true, true, true},
        {2, 0, 0, true, false, false, false, false},
        {2, -1, -1, true, false, false, false, false},
        {2, 1, 0, false, true, true, false, false},
        {2, 0, 1, false, true, false, true, true},
        {2, 2, 2, false, true, true, true, true},
        {3, 0, 0, true, false, false, false, false},
        {3, 5, 0, false, true, true, false, false},
        {3, 0, 3, false, true, false, true, true},
        {4, 0, 0, false, true, false, false, false},
        {4, 0, 2, false, true, false, true, false},  // a subtitle although there is no picture
    };
    for (const StreamCase& c : cases) {
        std::string text = Compose(c.Method, Inputs(kFilm, "D:", 0, c.Audio, c.Sub, 1, "o"));
        SCOPED_TRACE(text);
        // The blanks on both sides are part of the check: the option has to stand as a word of its
        // own between its neighbours.
        EXPECT_EQ(c.SoutAll, Holds(text, " --sout-all "));
        EXPECT_EQ(c.NoSoutAll, Holds(text, " --no-sout-all "));
        // Both global options end in "-all", so this one piece matches behind either of them and
        // also fixes the place of the lookahead option, directly ahead of the chain.
        EXPECT_EQ(c.Method == 2 || c.Method == 3, Holds(text, "-all --sout-x264-lookahead=0 :sout=\""));
        EXPECT_EQ(c.AudioOption, Holds(text, ":audio-track="));
        EXPECT_EQ(c.SubOption, Holds(text, ":sub-track="));
        EXPECT_EQ(c.Overlay, Holds(text, "soverlay"));
        EXPECT_TRUE(Holds(text, " :sout=\"#")) << "the toggles look for the blank";
    }
    // Fixes the order of the options: audio, subtitle, global option, lookahead, chain. The piece
    // starts with the closing quote of the source, so nothing may slip in between. Audio 3 and
    // subtitle 66 come out as 2 and 65.
    std::string numbers = Compose(3, Inputs(kFilm, "D:", 0, 3, 66, 1, "o"));
    EXPECT_TRUE(Holds(numbers, "\" :audio-track=2 :sub-track=65 --no-sout-all --sout-x264-lookahead=0 :sout="));
}

TEST(Compose, VideoFileNameHoldingTheGlobalOptionIsKept)
{
    // With subtitle 2 chosen, these methods need --no-sout-all. An exchange of the option across
    // the whole text, ignoring case, would also hit the file name, so the name has to come through
    // with its capitals.
    const char* film = "C:\\Videos\\Mix --SOUT-ALL cut.vob";
    for (int method = 2; method <= 3; ++method) {
        std::string text = Compose(method, Inputs(film, "D:", 0, 0, 2, 1, "o"));
        // Position 0 means that the text starts with this piece, which checks the name and the
        // real option behind it together.
        EXPECT_EQ(0u, text.find("-vvv \"C:\\Videos\\Mix --SOUT-ALL cut.vob\" :sub-track=1 "
                                "--no-sout-all --sout-x264-lookahead=0 :sout=\"#transcode{"))
            << text;
    }
}

// Piece spans the neighbouring settings as well, so that a frame rate missing between them is
// proven along with one that is present.
struct PalCase {
    int Method, Pal;
    const char* Piece;
};

TEST(Compose, FrameRateAndSizeFollowPalMode)
{
    // PalMode 1 means 25 frames and 576 lines, 0 means 23.976 and 480. Other values leave the
    // frame rate out, but the two canvas methods then differ in height: method 1 falls back to
    // 576, method 2 to 480. Method 2 states no frame rate at all, and method 3 states no canvas.
    const PalCase cases[] = {
        {1, 1, "{vcodec=mp2v,vb=8000,fps=25,vfilter=canvas{width=720,height=576,aspect=16:9},soverlay,"},
        {1, 0, "{vcodec=mp2v,vb=8000,fps=23.976,vfilter=canvas{width=720,height=480,aspect=16:9},soverlay,"},
        {1, 2, "{vcodec=mp2v,vb=8000,vfilter=canvas{width=720,height=576,aspect=16:9},soverlay,"},
        {1, -3, "{vcodec=mp2v,vb=8000,vfilter=canvas{width=720,height=576,aspect=16:9},soverlay,"},
        {2, 1, "hq=rd,vfilter=canvas{width=720,height=576,aspect=16:9},acodec="},
        {2, 0, "hq=rd,vfilter=canvas{width=720,height=480,aspect=16:9},acodec="},
        {2, 2, "hq=rd,vfilter=canvas{width=720,height=480,aspect=16:9},acodec="},
        {3, 1, "hq=rd,scale=1,fps=25,acodec="},
        {3, 0, "hq=rd,scale=1,fps=23.976,acodec="},
        {3, 2, "hq=rd,scale=1,acodec="},
    };
    for (const PalCase& c : cases) {
        std::string text = Compose(c.Method, Inputs(kFilm, "D:", 0, 0, 0, c.Pal, "o"));
        EXPECT_TRUE(Holds(text, c.Piece)) << c.Method << "/" << c.Pal << ": " << text;
    }
}

struct ShapeCase {
    int Method, Pal;
    const char* Aspect;
    const char* Piece;  // the picture's size, or NULL where the source's stays
    const char* Mux;
};

// The DVD sizes stand only inside the canvas, with the source's aspect; the
// two MP4 methods write an MP4.
TEST(Compose, PictureShapeAndContainerByMethod)
{
    // The aspect changes only the canvas's last setting; width and height still follow PalMode.
    // The rows for methods 0, 3 and 4 pass an aspect too, to show that no canvas comes of it.
    const ShapeCase cases[] = {
        {0, 1, "4:3", NULL, "#standard{access=file,mux=ps,"},
        {1, 1, "4:3", "vb=8000,fps=25,vfilter=canvas{width=720,height=576,aspect=4:3},soverlay,", "mux=ps, "},
        {1, 0, "16:9", "fps=23.976,vfilter=canvas{width=720,height=480,aspect=16:9},soverlay,", "mux=ps, "},
        {1, 2, "16:9", "vb=8000,vfilter=canvas{width=720,height=576,aspect=16:9},soverlay,", "mux=ps, "},
        {2, 1, "4:3", "hq=rd,vfilter=canvas{width=720,height=576,aspect=4:3},acodec=", "mux=mp4,"},
        {2, 0, "4:3", "hq=rd,vfilter=canvas{width=720,height=480,aspect=4:3},acodec=", "mux=mp4,"},
        {2, 1, "16:9", "hq=rd,vfilter=canvas{width=720,height=576,aspect=16:9},acodec=", "mux=mp4,"},
        {2, 2, "16:9", "hq=rd,vfilter=canvas{width=720,height=480,aspect=16:9},acodec=", "mux=mp4,"},
        {3, 1, "4:3", NULL, "mux=mp4,"},
        {3, 0, "16:9", NULL, "mux=mp4,"},
        {4, 1, "4:3", NULL, "mux=mp3,"},
    };
    for (const ShapeCase& c : cases) {
        MethodInputs in = Inputs("", "D:", 3, 0, 0, c.Pal, "o");
        in.DisplayAspect = c.Aspect;
        std::string text = Compose(c.Method, in);
        SCOPED_TRACE(text);
        if (c.Piece != NULL) {
            EXPECT_TRUE(Holds(text, c.Piece));
        }
        // Checked in both directions: a method that keeps the source's size must not hold a canvas
        // or a width anywhere in its text.
        EXPECT_EQ(c.Piece != NULL, Holds(text, "canvas{"));
        EXPECT_EQ(c.Piece != NULL, Holds(text, "width="));
        EXPECT_TRUE(Holds(text, c.Mux));
        // Looks for the other container as well, since finding the right mux alone would not
        // exclude a second one in the same text.
        EXPECT_FALSE(Holds(text, c.Method == 2 || c.Method == 3 ? "mux=ps" : "mux=mp4"));
    }
}

TEST(Compose, Ac3ExchangeOnTheMp4Texts)
{
    // There are two ways to an AC-3 text: editing a finished one with EditAc3, or composing with
    // the setting from AudioCodecSpecFor(true). Both must give the same bytes, and switching back
    // must restore the AAC text. Whoever changes the codec settings has to keep the two in step.
    for (int method = 2; method <= 3; ++method) {
        std::string aac = Compose(method, Inputs(kFilm, "D:", 0, 0, 0, 1, "o"));
        char text[kMethodTextCap];
        CopyText(text, sizeof text, aac.c_str());
        EditAc3(text, sizeof text, true);
        MethodInputs in = Inputs(kFilm, "D:", 0, 0, 0, 1, "o");
        in.AudioCodecSpec = AudioCodecSpecFor(true);
        EXPECT_EQ(Compose(method, in), text);
        EXPECT_TRUE(Holds(text, ",acodec=a52,ab=128,channels=2,audio-sync}")) << text;
        // "mp4a" is one character longer than "a52", so this direction makes the text grow within
        // its buffer, where the first exchange made it shrink.
        EditAc3(text, sizeof text, false);
        EXPECT_EQ(aac, text);
    }
}

TEST(Compose, AudioCodecSpecReachesOnlyTheH264Methods)
{
    // Methods 1 and 4 carry fixed codecs of their own, mp2a and mp3, and method 0 does not
    // transcode. Since the setting given here replaces the default, "mp4a" must not turn up in any
    // of the five texts.
    for (int method = 0; method < kMethodCount; ++method) {
        MethodInputs in = Inputs(kFilm, "D:", 0, 0, 0, 1, "o");
        in.AudioCodecSpec = "a52,ab=128,channels=2";
        std::string text = Compose(method, in);
        bool h264 = method == 2 || method == 3;
        EXPECT_EQ(h264, Holds(text, "acodec=a52,ab=128,channels=2,audio-sync}")) << text;
        EXPECT_FALSE(Holds(text, "mp4a")) << text;
    }
}

// A blank, tab, comma, apostrophe or brace in the path: the enclosing quotes
// go as \" so that the path reaches VLC quoted.
TEST(Compose, OutputPathThatPlainQuotesCannotCarry)
{
    // One path is built for each of these characters, so each has to trigger the \" form by
    // itself. The apostrophe follows a letter here, not a backslash, so no doubling mixes in and
    // the path can be compared unchanged.
    const char specials[] = " \t,'{}";
    for (const char* s = specials; *s != '\0'; ++s) {
        std::string path = std::string("C:\\Users\\An") + *s + "na\\Desktop\\Tesmora-Copy.vob";
        std::string copy = Compose(0, Inputs(kFilm, "D:", 0, 0, 0, 1, path.c_str()));
        EXPECT_EQ("-vvv \"C:\\Videos\\Film.vob\" --sout-all :sout=\"#standard{access=file,"
                  "mux=ps,dst=\\\"" + path + "\\\"}\" vlc://quit",
                  copy);
        // What follows the path's closing quote, by method. The entry for method 0 stays empty
        // because its whole text is compared above.
        const char* tails[kMethodCount] = {"", "}}\" vlc://quit", "}}\" vlc://quit",
                                           "}}\" vlc://quit",
                                           "},select=\"novideo\"}\" vlc://quit"};
        for (int method = 1; method < kMethodCount; ++method) {
            std::string text = Compose(method, Inputs(kFilm, "D:", 0, 0, 0, 1, path.c_str()));
            std::string end = "dst=\\\"" + path + "\\\"" + tails[method];
            // The last occurrence has to begin exactly its own length before the end, which means
            // that the text ends with this piece.
            EXPECT_EQ(text.size() - end.size(), text.rfind(end)) << text;
        }
    }
    std::string plain = Compose(4, Inputs(kFilm, "D:", 0, 0, 0, 1, "C:\\Users\\Anna\\x.mp3"));
    EXPECT_FALSE(Holds(plain, "\\\"")) << plain;
}

struct EscapeCase {
    const char* Path;
    const char* Escaped;
};

// VLC unescapes "\\" and "\'" in every chain value; only those pairs change.
TEST(Compose, BackslashesThatVlcWouldUnescapeAreDoubled)
{
    // A backslash is doubled when the next character of the path is a backslash or an apostrophe,
    // and is copied as it is otherwise, also at the end of the path. Two ahead of "server"
    // therefore become three: the first is doubled, the second precedes an 's'. Ordinary folder
    // separators stay single.
    const EscapeCase cases[] = {
        {"C:\\Users\\Anna\\Desktop\\Tesmora-Copy.vob", "C:\\Users\\Anna\\Desktop\\Tesmora-Copy.vob"},
        {"C:\\Users\\'t Hooft\\Desktop\\x.vob", "C:\\Users\\\\'t Hooft\\Desktop\\x.vob"},
        {"\\\\server\\home\\anna\\Desktop\\x.vob", "\\\\\\server\\home\\anna\\Desktop\\x.vob"},
        {"a\\\\\\b", "a\\\\\\\\\\b"},            // three in a row: the first two doubled
        {"a\\'\\'b", "a\\\\'\\\\'b"},
        {"O'Neil\\x", "O'Neil\\x"},              // an apostrophe alone is left to the quotes
        {"end\\", "end\\"},
        {"", ""},
    };
    for (const EscapeCase& c : cases) {
        char out[kEscapedPathCap];
        EscapeForVlc(c.Path, out, sizeof out);
        EXPECT_STREQ(c.Escaped, out) << c.Path;
    }
    // Both quoting forms carry the escaped path: once in the copy's chain,
    // twice where the chain stands inside duplicate{dst=...}.
    char destination[kEscapedPathCap + 8];
    // The count is the number of times the path is escaped, each pass working on the result of the
    // one before. Two leading backslashes become three after one pass and five after two; the one
    // ahead of an apostrophe becomes two, then four. The quoting form does not depend on the
    // count: the apostrophe asks for \" and the server path keeps plain quotes.
    ComposeDestination("\\\\server\\home\\x.vob", 1, destination, sizeof destination);
    EXPECT_STREQ("dst=\"\\\\\\server\\home\\x.vob\"", destination);
    ComposeDestination("\\\\server\\home\\x.vob", 2, destination, sizeof destination);
    EXPECT_STREQ("dst=\"\\\\\\\\\\server\\home\\x.vob\"", destination);
    ComposeDestination("C:\\Users\\'t Hooft\\x.vob", 1, destination, sizeof destination);
    EXPECT_STREQ("dst=\\\"C:\\Users\\\\'t Hooft\\x.vob\\\"", destination);
    ComposeDestination("C:\\Users\\'t Hooft\\x.vob", 2, destination, sizeof destination);
    EXPECT_STREQ("dst=\\\"C:\\Users\\\\\\\\'t Hooft\\x.vob\\\"", destination);
    const char* const held[kMethodCount] = {
        "dst=\\\"C:\\U\\\\'t\\x\\\"}\" vlc://quit",
        "dst=\\\"C:\\U\\\\\\\\'t\\x\\\"}}\" vlc://quit",
        "dst=\\\"C:\\U\\\\\\\\'t\\x\\\"}}\" vlc://quit",
        "dst=\\\"C:\\U\\\\\\\\'t\\x\\\"}}\" vlc://quit",
        "dst=\\\"C:\\U\\\\\\\\'t\\x\\\"},select=",
    };
    // Checks that the methods really apply the nesting that DestinationNesting reports: once for
    // the plain copy, twice for the four whose destination stands inside duplicate{}. A wrong
    // count would give VLC a path with too many or too few backslashes.
    for (int method = 0; method < kMethodCount; ++method) {
        std::string text = Compose(method, Inputs(kFilm, "D:", 0, 0, 0, 1, "C:\\U\\'t\\x"));
        EXPECT_TRUE(Holds(text, held[method])) << text;
        EXPECT_EQ(method == 0 ? 1 : 2, DestinationNesting(method));
    }
}

TEST(Compose, EscapingIsCutAtItsCapacityWithoutWritingPastIt)
{
    // Six characters that become eight: the first and the third backslash are doubled, the second
    // is not, since an 's' follows it.
    const char path[] = "\\\\s\\'x";
    const std::string full = "\\\\\\s\\\\'x";
    // Characters kept for each room (capacity - 1): a doubled backslash is
    // never split from its pair.
    const size_t kept[] = {0, 0, 2, 3, 4, 4, 6, 7, 8, 8, 8};
    // Starts at capacity 0, where not even a terminator may be written; the result is therefore
    // read only from capacity 1 on. At capacity 2 there is room for one character, but the first
    // backslash needs two, so the text stays empty.
    for (size_t cap = 0; cap <= full.size() + 2; ++cap) {
        std::vector<char> buffer(cap + 8, '#');
        EscapeForVlc(path, buffer.data(), cap);
        if (cap > 0) {
            EXPECT_EQ(full.substr(0, kept[cap - 1]), buffer.data()) << cap;
        }
        // The eight bytes behind the stated capacity must still hold their filling. ASSERT ends
        // the test at the first one that was overwritten.
        for (size_t i = cap; i < buffer.size(); ++i)
            ASSERT_EQ('#', buffer[i]) << cap;
    }
}

TEST(Compose, CutAtEveryCapacityWithoutWritingPastIt)
{
    for (int method = 0; method < kMethodCount; ++method) {
        MethodInputs in = Inputs(kFilm, "D:", 5, 3, 2, 0, kProfileMp4);
        std::string full = Compose(method, in);
        // The cut is plain here: capacity n keeps the first n - 1 characters and a terminator. The
        // comparison is exact at each capacity because the output path has no backslash pair that
        // would have to stay together.
        for (size_t cap = 0; cap <= full.size() + 2; ++cap) {
            std::vector<char> buffer(cap + 8, '#');
            ComposeMethodText(method, in, buffer.data(), cap);
            if (cap > 0) {
                EXPECT_EQ(full.substr(0, cap - 1), buffer.data()) << method << "/" << cap;
            }
            for (size_t i = cap; i < buffer.size(); ++i)
                ASSERT_EQ('#', buffer[i]) << method << "/" << cap;
        }
    }
}

TEST(Compose, LongestInputsAreNeverCut)
{
    // 259 units of three UTF-8 bytes each: more than any video file's path.
    std::string video;
    for (int i = 0; i < 259; ++i)
        video += "\xE6\x97\xA5";
    // 1024 characters, of which the closing brace alone forces the \" form. INT_MAX for title and
    // tracks gives the longest numbers, ten digits each.
    std::string output = std::string(1023, 'o') + "}";  // quoted with backslashes
    for (int method = 0; method < kMethodCount; ++method) {
        MethodInputs in = Inputs(video.c_str(), "D:", INT_MAX, INT_MAX, INT_MAX, 0,
                                 output.c_str());
        std::string text = Compose(method, in);
        EXPECT_LT(text.size(), 2100u);
        EXPECT_EQ(" vlc://quit", text.substr(text.size() - 11));
    }
    // Every backslash but the last doubled, twice over, and the longest codec
    // setting: the longest text there is.
    std::string slashes = std::string(1023, '\\') + "}";
    // Only methods 2 and 3 take the codec setting, so the longest text has to come from one of
    // them.
    std::string codec(255, 'c');
    size_t longest = 0;
    for (int method = 0; method < kMethodCount; ++method) {
        MethodInputs in = Inputs(video.c_str(), "D:", INT_MAX, INT_MAX, INT_MAX, 0,
                                 slashes.c_str());
        in.AudioCodecSpec = codec.c_str();
        std::string text = Compose(method, in);
        longest = std::max(longest, text.size());
        // Of 1023 backslashes the last stands before the brace and stays single, so one pass gives
        // 2 * 1022 + 1 = 2045. The second pass gives 2 * 2044 + 1 = 4089.
        size_t kept = method == 0 ? 2045 : 4089;
        EXPECT_TRUE(Holds(text, ("=\\\"" + std::string(kept, '\\') + "}\\\"").c_str()));
        EXPECT_EQ(" vlc://quit", text.substr(text.size() - 11));
    }
    // Strictly less, because the terminator needs a place too. The exact length is pinned next, so
    // that any change to the longest text shows up here and its capacity is looked at again.
    EXPECT_LT(longest, static_cast<size_t>(kMethodTextCap));
    EXPECT_EQ(5395u, longest);
}

TEST(Compose, MethodsOutsideTheFiveGiveNothing)
{
    // Filled beforehand, since a refused method must not only return false but also empty the
    // buffer; a caller that ignores the result then finds no old text in it.
    char text[16] = "stale";
    char path[16] = "stale";
    const int outside[] = {-1, 5, 7, INT_MIN};
    for (int method : outside) {
        EXPECT_FALSE(ComposeMethodText(method, Inputs("", "D:", 0, 0, 0, 0, "o"), text, 16));
        EXPECT_STREQ("", text);
        EXPECT_FALSE(ComposeOutputTemplate(method, 0, path, 16));
        EXPECT_STREQ("", path);
    }
}

struct TemplateCase {
    int Method, Audio;
    const char* Expected;
};

TEST(Compose, OutputTemplates)
{
    // The audio choice matters to method 4 only: 0 or less gives the plain name, and a chosen
    // track appears in the name as VLC counts it, so 1 becomes "track-0". The environment variable
    // stays unexpanded in the template.
    const TemplateCase cases[] = {
        {0, 3, "%USERPROFILE%\\Desktop\\Tesmora-Copy.vob"},
        {1, 0, "%USERPROFILE%\\Desktop\\Tesmora-Transcoded.mpg"},
        {2, 0, "%USERPROFILE%\\Desktop\\Tesmora-Transcoded.mp4"},
        {3, 2, "%USERPROFILE%\\Desktop\\Tesmora-Transcoded.mp4"},
        {4, 0, "%USERPROFILE%\\Desktop\\Tesmora-Audio.mp3"},
        {4, -1, "%USERPROFILE%\\Desktop\\Tesmora-Audio.mp3"},
        {4, 1, "%USERPROFILE%\\Desktop\\Tesmora-Audio-track-0.mp3"},
        {4, 3, "%USERPROFILE%\\Desktop\\Tesmora-Audio-track-2.mp3"},
        {4, INT_MAX, "%USERPROFILE%\\Desktop\\Tesmora-Audio-track-2147483646.mp3"},
    };
    for (const TemplateCase& c : cases) {
        char path[513];
        EXPECT_TRUE(ComposeOutputTemplate(c.Method, c.Audio, path, sizeof path));
        EXPECT_STREQ(c.Expected, path);
    }
}

struct PlayCase {
    const char* VideoFile;
    const char* Drive;
    int Title;
    const char* Expected;
};

TEST(Compose, PlaySource)
{
    // Titles up to 1 add nothing to the location, and from 2 on the number less one follows, with
    // no end given. The text closes with a blank so that options can be appended. "-vvv" comes
    // along for a video file only, not for a disc.
    const PlayCase cases[] = {
        {"", "D:", 4, "\"dvdsimple:///D:#3:0\" "},
        {"", "D:", 1, "\"dvdsimple:///D:\" "},
        {"", "D:", 0, "\"dvdsimple:///D:\" "},
        {"", "D:", -1, "\"dvdsimple:///D:\" "},
        {"", "D:", 2, "\"dvdsimple:///D:#1:0\" "},
        {"", "D:", 65, "\"dvdsimple:///D:#64:0\" "},
        {"", "D:", 100, "\"dvdsimple:///D:#99:0\" "},
        {kFilm, "D:", 4, "-vvv \"C:\\Videos\\Film.vob\" "},
        {"", "- ", 0, "\"dvdsimple:///- \" "},
        {"", "", 3, "\"dvdsimple:///#2:0\" "},
    };
    for (const PlayCase& c : cases) {
        char source[kComposeTextCap];
        ComposePlaySource(c.VideoFile, c.Drive, c.Title, source, sizeof source);
        EXPECT_STREQ(c.Expected, source);
    }
    // Room for five characters and the terminator: the text is cut right behind "-vvv ", before
    // the path's quote.
    char small[6] = "";
    ComposePlaySource(kFilm, "D:", 0, small, sizeof small);
    EXPECT_STREQ("-vvv ", small);
}

// Every conversion reads the chosen title alone; Play reads on past it.
TEST(Compose, ConversionsReadTheChosenTitleAlone)
{
    const struct {
        int Title;
        const char* Location;
    } cases[] = {
        {-1, "\"dvdsimple:///D:\""},
        {0, "\"dvdsimple:///D:\""},
        {1, "\"dvdsimple:///D:\""},
        {2, "\"dvdsimple:///D:#1:0-1:0\""},
        {3, "\"dvdsimple:///D:#2:0-2:0\""},
        {65, "\"dvdsimple:///D:#64:0-64:0\""},
        {100, "\"dvdsimple:///D:#99:0-99:0\""},
        {INT_MAX, "\"dvdsimple:///D:#2147483646:0-2147483646:0\""},
    };
    for (const auto& c : cases) {
        char location[kDvdLocationCap];
        // The flag asks for the closed range: title 3 gives "#2:0-2:0", where without an end the
        // reader would go on into the following titles. Titles up to 1 get no range even with the
        // flag set.
        ComposeDvdLocation("D:", c.Title, true, location, sizeof location);
        EXPECT_STREQ(c.Location, location);
        for (int method = 0; method < kMethodCount; ++method) {
            std::string text = Compose(method, Inputs("", "D:", c.Title, 0, 0, 1, "o"));
            EXPECT_EQ(0u, text.find(std::string("-vvv ") + c.Location + " ")) << method << ": " << text;
        }
        char play[kComposeTextCap];
        ComposePlaySource("", "D:", c.Title, play, sizeof play);
        // Neither the drive nor a disc's play text contains a hyphen otherwise, so finding one
        // would mean that a range had got into the text for playing.
        EXPECT_EQ(nullptr, strchr(play, '-')) << play;
    }
}

TEST(Compose, DriveTextIsTheItemCutAfterTwoCharacters)
{
    // The second row explains the drive text "- " used in other tests: it is what remains of an
    // item showing no drive. The buffer starts as "xx", so the empty item also proves that old
    // content is overwritten.
    const char* cases[][2] = {{"D:\\", "D:"}, {"- ? -", "- "}, {"", ""}, {"E", "E"}};
    for (auto& c : cases) {
        char drive[kDriveTextCap] = "xx";
        CutDriveText(c[0], drive, sizeof drive);
        EXPECT_STREQ(c[1], drive);
    }
}

TEST(Compose, MethodNamesBytes)
{
    // The names are single-byte text, with \xD7 as the multiplication sign and \xFC as the u
    // umlaut. The literals are split behind \xD7 because a hex escape takes in all hex digits that
    // follow, and would swallow the 576.
    const char* rests[2][kMethodCount] = {
        {"DVD 1:1 VOB-Copy (including all streams)",
         "MP2  MPEG-2 - 720\xD7" "576/480 - Fast HQ, for further editing",
         "MP4  h264 / aac (or ac3)  - 720\xD7" "576/480",
         "MP4  h264 / aac (or ac3)  - adapt vb=nnn, fps=nn, scale=1.0", "mp3 (audio only)"},
        {"DVD 1:1 VOB-Kopie (mit allen Streams)",
         "MP2  MPEG-2 - 720\xD7" "576/480 - HQ, schnell, f\xFCr Nachbearbeitung",
         "MP4  h264 / aac | ac3 - 720\xD7" "576/480",
         "MP4  h264 / aac | ac3 - Anpassen: vb=nnn, fps=nn, scale=1.0", "mp3 (nur Audio)"},
    };
    for (int language = 0; language < 2; ++language) {
        for (int i = 0; i < kMethodCount; ++i) {
            const char* name = MethodNames[language][i];
            // The digit is the method's index plus one, so the names have to stand in the table in
            // method order. \xA0 is the no-break space.
            const char head[] = {static_cast<char>('1' + i), '\xA0', '-', '\xA0', '\xA0', '\0'};
            EXPECT_EQ(std::string(head) + rests[language][i], name) << language << "/" << i;
            // In UTF-8 both the multiplication sign and the umlaut start with the byte \xC3, so
            // finding one means that the source was saved in the wrong encoding.
            EXPECT_EQ(nullptr, strchr(name, '\xC3')) << "UTF-8 crept in";
        }
    }
    // Works only while the table holds character arrays; with pointers in it, sizeof would give
    // the size of a pointer.
    EXPECT_EQ(kMethodNameCap, static_cast<int>(sizeof MethodNames[0][0]));
}

}  // namespace

namespace {

// Ends in a backslash, unlike the folder passed to ComposeEpisodes: the composing code puts the
// separator in itself.
const char kDesktop[] = "C:\\Users\\user\\Desktop\\";

// Composes several titles into a buffer of exactly cap bytes with eight guard bytes behind it, and
// hands back the number of titles that went in through fitting. cap must be at least 1, or no
// terminator would be written for the returned string.
std::string ComposeEpisodes(int method, const MethodInputs& in, const std::vector<EpisodeItem>& items,
                            size_t cap, int* fitting, const char* folder = "C:\\Users\\user\\Desktop",
                            const char* label = "SERIES")
{
    std::vector<char> text(cap + 8, '#');
    *fitting = ComposeEpisodesText(method, in, folder, label, items.data(),
                                   static_cast<int>(items.size()), text.data(), cap);
    for (size_t i = cap; i < text.size(); ++i)
        EXPECT_EQ('#', text[i]) << "written past " << cap;
    return text.data();
}

// A series' episodes in one run: the shared options once, then for each
// title its source, its own options and its chain, one destination each.
TEST(Compose, EpisodesByteForByte)
{
    // An item holds a title and its stop time in milliseconds. The title is already in VLC's
    // counting here: item 2 gives "#2:0-2:0" and the file SERIES-02, while TitleInt 3 is needed
    // for the same location in a single text. 185360 comes out as ":stop-time=185.360", and only
    // in methods 2 and 3.
    const std::vector<EpisodeItem> items = {{2, 185360}, {3, 200005}};
    const std::string item2 = "\"dvdsimple:///D:#2:0-2:0\" ", item3 = "\"dvdsimple:///D:#3:0-3:0\" ";
    const std::string h264 = "vfilter=canvas{width=720,height=576,aspect=16:9},acodec=mp4a,ab=128,channels=2,"
                             "audio-sync}:duplicate{dst=std{access=file,mux=mp4,dst=\"";
    const char* const kExtensions[] = {".vob", ".mpg", ".mp4", ".mp4", ".mp3"};
    for (int method = 0; method < kMethodCount; ++method) {
    const std::string a = std::string(kDesktop) + "SERIES-02" + kExtensions[method];
    const std::string b = std::string(kDesktop) + "SERIES-03" + kExtensions[method];
    struct Case {
        int Method, Audio;
        std::string Expected;
    } cases[] = {
        {0, 2,
         "-vvv --sout-all " + item2 + ":sout=\"#standard{access=file,mux=ps,dst=\"" + a + "\"}\" " + item3 +
             ":sout=\"#standard{access=file,mux=ps,dst=\"" + b + "\"}\" vlc://quit"},
        {1, 2,
         "-vvv --no-sout-all " + item2 +
             ":audio-track=1 :sout=\"#transcode{vcodec=mp2v,vb=8000,fps=25,vfilter=canvas{width=720,"
             "height=576,aspect=16:9},soverlay,scale=1, acodec=mp2a,ab=192,channels=2,audio-sync}:"
             "duplicate{dst=std{access=file,mux=ps, dst=\"" + a + "\"}}\" " + item3 +
             ":audio-track=1 :sout=\"#transcode{vcodec=mp2v,vb=8000,fps=25,vfilter=canvas{width=720,"
             "height=576,aspect=16:9},soverlay,scale=1, acodec=mp2a,ab=192,channels=2,audio-sync}:"
             "duplicate{dst=std{access=file,mux=ps, dst=\"" + b + "\"}}\" vlc://quit"},
        {2, 0,
         "-vvv --sout-all --sout-x264-lookahead=0 " + item2 +
             ":stop-time=185.360 :sout=\"#transcode{vcodec=h264,vb=800,hq=rd," + h264 + a + "\"}}\" " + item3 +
             ":stop-time=200.005 :sout=\"#transcode{vcodec=h264,vb=800,hq=rd," + h264 + b + "\"}}\" vlc://quit"},
        {3, 2,
         "-vvv --no-sout-all --sout-x264-lookahead=0 " + item2 +
             ":stop-time=185.360 :audio-track=1 :sout=\"#transcode{vcodec=h264,vb=1600,hq=rd,scale=1,fps=25,"
             "acodec=mp4a,ab=128,channels=2,audio-sync}:duplicate{dst=std{access=file,mux=mp4,dst=\"" + a +
             "\"}}\" " + item3 +
             ":stop-time=200.005 :audio-track=1 :sout=\"#transcode{vcodec=h264,vb=1600,hq=rd,scale=1,fps=25,"
             "acodec=mp4a,ab=128,channels=2,audio-sync}:duplicate{dst=std{access=file,mux=mp4,dst=\"" + b +
             "\"}}\" vlc://quit"},
        {4, 0,
         "-vvv --no-sout-all " + item2 +
             ":sout=\"#transcode{vn,acodec=mp3,ab=128,channels=2,audio-sync}:duplicate{dst=std{access=file,"
             "mux=mp3,dst=\"" + a + "\"},select=\"novideo\"}\" " + item3 +
             ":sout=\"#transcode{vn,acodec=mp3,ab=128,channels=2,audio-sync}:duplicate{dst=std{access=file,"
             "mux=mp3,dst=\"" + b + "\"},select=\"novideo\"}\" vlc://quit"},
    };
    for (const Case& c : cases) {
        // The table is rebuilt for each method because the paths in it carry that method's
        // extension; only the matching row is valid in this round.
        if (c.Method != method)
            continue;
        SCOPED_TRACE(c.Method);
        // The title and destination of a single text are not read.
        MethodInputs in = Inputs("", "D:", 7, c.Audio, 0, 1, "C:\\single.mp4");
        // A third value that must not show up: the stop time comes from the items, so neither
        // 0.999 nor title 7 nor the single path may appear in the result.
        in.StopMilliseconds = 999;
        int fitting = 0;
        EXPECT_EQ(c.Expected, ComposeEpisodes(c.Method, in, items, kWorkTextCap, &fitting));
        EXPECT_EQ(2, fitting);
    }
    }
}

// Items are dropped whole, last first, never cut; each keeps room for what
// the option edits add to it.
TEST(Compose, EpisodesThatDoNotFitAreLeftOutWhole)
{
    const std::string folder = "C:\\" + std::string(700, 'x');
    std::vector<EpisodeItem> items;
    for (int t = 2; t <= 9; ++t)
        items.push_back({t, 1000 * t});
    const MethodInputs in = Inputs("", "D:", 0, 0, 2, 0, "");
    for (int method = 0; method < kMethodCount; ++method) {
        int all = 0;
        const std::string whole = ComposeEpisodes(method, in, items, 65536, &all, folder.c_str());
        ASSERT_EQ(8, all);
        int last = 8;
        // Starts with just enough room for the text, its terminator and the edit room of eight
        // items, then shrinks in steps of 97. The loop is left through the break once nothing
        // fits. That happens long before the unsigned cap could wrap, as one item alone carries a
        // folder of 703 characters.
        for (size_t cap = whole.size() + 8 * kItemEditRoom + 1; cap > 0; cap -= 97) {
            int fitting = 0;
            const std::string text = ComposeEpisodes(method, in, items, cap, &fitting, folder.c_str());
            ASSERT_LE(fitting, last) << method << "/" << cap;
            last = fitting;
            if (fitting == 0) {
                EXPECT_EQ("", text);
                break;
            }
            // The edit room is counted for each title that went in, so the later option edits
            // still find space in a text that was filled to its limit.
            EXPECT_LE(text.size() + 1 + kItemEditRoom * fitting, cap);
            EXPECT_EQ(whole.substr(0, text.size() - 10), text.substr(0, text.size() - 10));
            EXPECT_EQ(" vlc://quit", text.substr(text.size() - 11));
            int sources = 0;
            for (size_t at = text.find("dvdsimple:"); at != std::string::npos; at = text.find("dvdsimple:", at + 1))
                ++sources;
            EXPECT_EQ(fitting, sources);
        }
        // Makes sure that the run really got down to an empty result, and did not end with titles
        // still fitting.
        EXPECT_EQ(0, last);
    }
}

TEST(Compose, EpisodePathsThatDoNotFitAreNone)
{
    char path[32];
    EXPECT_TRUE(EpisodeOutputPath(2, "C:\\Users\\x", "SERIES", 2, path, sizeof path));
    EXPECT_STREQ("C:\\Users\\x\\SERIES-02.mp4", path);
    // Folder of 17 characters and "\SERIES-02.mp4" with 14 make 31, which together with the
    // terminator fill the 32 bytes exactly. One more character is refused, and the path is emptied
    // rather than cut, since a cut path would name another file.
    EXPECT_TRUE(EpisodeOutputPath(2, "C:\\Users\\x1234567", "SERIES", 2, path, sizeof path));
    EXPECT_FALSE(EpisodeOutputPath(2, "C:\\Users\\x12345678", "SERIES", 2, path, sizeof path));
    EXPECT_STREQ("", path);
    EXPECT_FALSE(EpisodeOutputPath(5, "C:", "SERIES", 2, path, sizeof path));
    // Its text of several then ends before the title whose path is too long.
    std::vector<char> text(kWorkTextCap);
    const EpisodeItem items[] = {{2, 0}, {3, 0}};
    const std::string folder(kPathTextCap - 14, 'f');  // one byte too many with "\\SERIES-02.vob"
    // Even the first title's path is too long here, so no title goes in and the text stays empty,
    // without the shared options or the quit item.
    EXPECT_EQ(0, ComposeEpisodesText(0, Inputs("", "D:", 0, 0, 0, 0, ""), folder.c_str(), "SERIES", items,
                                     2, text.data(), text.size()));
    EXPECT_STREQ("", text.data());
}

TEST(Compose, EpisodeNamesFromTheVolumeLabel)
{
    // Titles are padded to two digits. Characters that Windows forbids in file names, and control
    // characters, each become an underscore; blanks and dots at the end are dropped, and a label
    // with nothing left gives way to "Tesmora". Bytes above ASCII pass through, so a UTF-8 label
    // survives. An unknown method returns false and leaves an empty name.
    struct Case {
        int Method;
        const char* Label;
        int Title;
        const char* Expected;
    } cases[] = {
        {0, "SERIES_S1_D1", 2, "SERIES_S1_D1-02.vob"},
        {1, "SERIES", 12, "SERIES-12.mpg"},
        {2, "SERIES", 99, "SERIES-99.mp4"},
        {3, "Die Serie", 3, "Die Serie-03.mp4"},
        {4, "SERIES", 5, "SERIES-05.mp3"},
        {2, "", 2, "Tesmora-02.mp4"},
        {2, "a<b>c:d\"e/f\\g|h?i*j", 2, "a_b_c_d_e_f_g_h_i_j-02.mp4"},
        {2, "tab\there\x01", 2, "tab_here_-02.mp4"},
        {2, "DISC. . .", 2, "DISC-02.mp4"},
        {2, " . ", 2, "Tesmora-02.mp4"},
        {2, "%USERPROFILE%", 2, "%USERPROFILE%-02.mp4"},  // named after expansion, so never expanded
        {2, "\xC3\x9C" "bersicht", 2, "\xC3\x9C" "bersicht-02.mp4"},
        {5, "SERIES", 2, ""},
    };
    for (const Case& c : cases) {
        char name[kPathTextCap];
        EXPECT_EQ(c.Method < kMethodCount, ComposeEpisodeName(c.Method, c.Label, c.Title, name, sizeof name));
        EXPECT_STREQ(c.Expected, name) << c.Label;
    }
}

// The MP4 methods end a title where they are told to, a single one too; the
// other methods never.
TEST(Compose, StopTimeOfTheMp4Methods)
{
    // Milliseconds are written as seconds with three padded decimals: 5 must become 0.005, as an
    // unpadded 0.5 would stop a hundred times later. Zero and negative values mean that no stop is
    // written.
    struct Case {
        int Milliseconds;
        const char* Piece;
    } cases[] = {{4360, ":stop-time=4.360 "}, {5, ":stop-time=0.005 "}, {1050, ":stop-time=1.050 "},
                 {3600000, ":stop-time=3600.000 "}, {0, NULL}, {-20, NULL}};
    for (const Case& c : cases) {
        for (int method = 0; method < kMethodCount; ++method) {
            MethodInputs in = Inputs("", "D:", 3, 0, 0, 1, kProfileMp4);
            in.StopMilliseconds = c.Milliseconds;
            const std::string text = Compose(method, in);
            const bool stops = c.Piece != NULL && (method == 2 || method == 3);
            EXPECT_EQ(stops, Holds(text, ":stop-time=")) << method << ": " << text;
            if (stops) {
                // The option has to follow its source directly, because in VLC an option starting
                // with a colon applies to the item before it.
                EXPECT_TRUE(Holds(text, (std::string("\"dvdsimple:///D:#2:0-2:0\" ") + c.Piece).c_str())) << text;
            }
        }
    }
}

}  // namespace

namespace {

// A title ends a hair before VLC's reader reaches its last VOBU, which it
// counts by sectors; where the sectors are not known, by a margin.
TEST(Compose, Mp4StopBeforeTheLastVobu)
{
    // The sectors First to Last count inclusively, so the span is Last - First + 1, and the stop
    // is the share of Ms that lies before LastVobu, less 20 ms. Without usable sectors it is Ms -
    // 750. A result that is not above 0 becomes 0, as in the last row: 1000 * 10 / 1000 - 20 =
    // -10. ComposeMethodText takes that 0 as no stop.
    struct Case {
        int Ms;
        unsigned First, LastVobu, Last;
        int Stop;
    } cases[] = {
        {6000, 0, 880, 999, 5260},          // 6000 * 880 / 1000 - 20
        {60000, 1000, 10900, 10999, 59380},  // 60000 * 9900 / 10000 - 20
        {5000, 0, 0, 0, 4250},              // no sectors: 0.75 s before the end
        {6000, 100, 50, 999, 5250},          // a last VOBU before the first cell
        {6000, 0, 1200, 999, 5250},          // or after the last one's end
        {750, 0, 0, 0, 0},                   // nothing would be left
        {0, 0, 0, 0, 0},
        {1000, 0, 10, 999, 0},               // a stop at the very start is none
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Stop, Mp4StopMilliseconds(c.Ms, c.First, c.LastVobu, c.Last))
            << c.Ms << " " << c.First << " " << c.LastVobu << " " << c.Last;
    }
}

}  // namespace
