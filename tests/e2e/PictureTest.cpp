// The picture of the followed title, read from its first VOB sectors, after
// each read of the source drive: the De-int. box and the options ahead of
// each chain for methods 2 to 4 (yadif for the MP4s of interlaced video, its
// fields kept in the MPEG-2), and the NTSC state's frame rate (none for
// video, 24000/1001 for film). The picture discs of tests/media/discs.py:
// English interlaced-pal and interlaced-ntsc, progressive-pal and
// telecine-soft; German series-interlaced (a series, labelled SERIES_S1) and
// telecine-hard, which is coded all interlaced and so reads as video; and a
// disc whose VOBs cannot be read (fuse_drive.py), whose picture is unknown.
#include "E2eFixture.h"

#include <dbt.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace e2e {
namespace {

const int kDrives = 101, kTitles = 103, kAudio = 104, kMethods = 106, kParams = 107,
          kStatus = 108, kDeint = 109, kPal = 112;
const int kTitle1 = 2, kEpisodesItem = 66;
const int kMpeg2 = 1, kMp4DvdSize = 2, kMp4SourceSize = 3;

const char kYadif[] = "--sout-transcode-deinterlace --sout-deinterlace-mode=yadif ";
const char kKeptFields[] = "--sout-avcodec-interlace ";

// Each method's text for title 1 of the disc in %D%: %O% the options ahead of
// the chain, %H% the canvas's height, the frame rate where the composition
// puts it (%C%) or where the PAL box inserts one (%A%, ahead of the bit
// rate), %S% the MP4s' stop time.
const char* const kTexts[] = {
    "",
    "-vvv \"dvdsimple:///%D%:#1:0-1:0\" --no-sout-all %O%:sout=\"#transcode{vcodec=mp2v,%A%"
    "vb=8000,%C%vfilter=canvas{width=720,height=%H%,aspect=4:3},soverlay,scale=1, acodec=mp2a,"
    "ab=192,channels=2,audio-sync}:duplicate{dst=std{access=file,mux=ps, "
    "dst=\"%P%\\Desktop\\Tesmora-Transcoded.mpg\"}}\" vlc://quit",
    "-vvv \"dvdsimple:///%D%:#1:0-1:0\" :stop-time=%S% --sout-all --sout-x264-lookahead=0 "
    "%O%:sout=\"#transcode{vcodec=h264,%A%%C%vb=800,hq=rd,vfilter=canvas{width=720,height=%H%,"
    "aspect=4:3},acodec=mp4a,ab=128,channels=2,audio-sync}:duplicate{dst=std{access=file,"
    "mux=mp4,dst=\"%P%\\Desktop\\Tesmora-Transcoded.mp4\"}}\" vlc://quit",
    "-vvv \"dvdsimple:///%D%:#1:0-1:0\" :stop-time=%S% --sout-all --sout-x264-lookahead=0 "
    "%O%:sout=\"#transcode{vcodec=h264,%A%vb=1600,hq=rd,scale=1,%C%acodec=mp4a,ab=128,"
    "channels=2,audio-sync}:duplicate{dst=std{access=file,mux=mp4,"
    "dst=\"%P%\\Desktop\\Tesmora-Transcoded.mp4\"}}\" vlc://quit",
};

enum RatePlace { kComposed, kAheadOfVb };

void ReplaceAll(std::string* text, const std::string& from, const std::string& to)
{
    for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at)) {
        text->replace(at, from.size(), to);
        at += to.size();
    }
}

// What the picture wants of one method on one disc.
struct PictureCase {
    int Method;
    int Deint;            // the box's state
    const char* Options;  // ahead of the chain
    const char* Rate;     // "fps=25,", or "" for none
    int Height;
};

// How a disc is read and what each method composes for it.
struct DiscCase {
    const char* Name;
    int Pal;  // the PAL box's state after the read
    PictureCase Methods[3];
};

const DiscCase kDiscs[] = {
    // Interlaced video: the MP4s deinterlaced, the MPEG-2 keeps its fields.
    {"interlaced-pal", BST_CHECKED,
     {{kMpeg2, BST_UNCHECKED, kKeptFields, "fps=25,", 576},
      {kMp4DvdSize, BST_CHECKED, kYadif, "", 576},
      {kMp4SourceSize, BST_CHECKED, kYadif, "fps=25,", 0}}},
    // NTSC video keeps its 29.97 frames: no frame rate in any method.
    {"interlaced-ntsc", BST_UNCHECKED,
     {{kMpeg2, BST_UNCHECKED, kKeptFields, "", 480},
      {kMp4DvdSize, BST_CHECKED, kYadif, "", 480},
      {kMp4SourceSize, BST_CHECKED, kYadif, "", 0}}},
    // Film stays sharp.
    {"progressive-pal", BST_CHECKED,
     {{kMpeg2, BST_UNCHECKED, "", "fps=25,", 576},
      {kMp4DvdSize, BST_UNCHECKED, "", "", 576},
      {kMp4SourceSize, BST_UNCHECKED, "", "fps=25,", 0}}},
    // NTSC film by flags: every film frame once, at 24000/1001, in all three.
    {"telecine-soft", BST_UNCHECKED,
     {{kMpeg2, BST_UNCHECKED, "", "fps=24000/1001,", 480},
      {kMp4DvdSize, BST_UNCHECKED, "", "fps=24000/1001,", 480},
      {kMp4SourceSize, BST_UNCHECKED, "", "fps=24000/1001,", 0}}},
    // Film telecined into frames flagged interlaced: no flag tells it from
    // video, so it is taken for video.
    {"telecine-hard", BST_UNCHECKED,
     {{kMpeg2, BST_UNCHECKED, kKeptFields, "", 480},
      {kMp4DvdSize, BST_CHECKED, kYadif, "", 480},
      {kMp4SourceSize, BST_CHECKED, kYadif, "", 0}}},
};

const DiscCase& Disc(const char* name)
{
    for (const DiscCase& disc : kDiscs) {
        if (strcmp(disc.Name, name) == 0)
            return disc;
    }
    ADD_FAILURE() << "no case for " << name;
    return kDiscs[0];
}

bool Has(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

int Occurrences(const std::string& text, const std::string& piece)
{
    int count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

// ":stop-time=11.352" gives "11.352"; empty where there is none.
std::string StopTimeOf(const std::string& text)
{
    const std::string option = ":stop-time=";
    const size_t at = text.find(option);
    if (at == std::string::npos)
        return "";
    const size_t from = at + option.size();
    return text.substr(from, text.find(' ', from) - from);
}

class Picture : public E2eTest {
protected:
    std::string Params() { return Text(Item(app, kParams)); }
    std::string Status() { return Text(Item(app, kStatus)); }

    // Started on drive D: with title 1 and method chosen, its disc read.
    void StartWith(int method, int title = kTitle1)
    {
        SetSaved("LastMethod", method);
        SetSaved("TitleInt", title);
        app = Start();
        ASSERT_TRUE(WaitForStatus('D'));
        Sync(app);
    }

    bool WaitForStatus(char drive)
    {
        const std::string status = std::string("DVD in ") + drive + ": ";
        const bool shown = WaitUntil([&] { return Status().find(status) == 0; });
        EXPECT_TRUE(shown) << Status();
        return shown;
    }

    bool WaitForCheck(int id, int state)
    {
        const bool shown = WaitUntil([&] { return CheckState(app, id) == state; });
        EXPECT_TRUE(shown) << "box " << id << ": " << CheckState(app, id);
        return shown;
    }

    // drive chosen and its disc read.
    void ChooseDrive(char drive)
    {
        Choose(app, kDrives, drive - 'C');
        ASSERT_TRUE(WaitForStatus(drive));
        Sync(app);
    }

    // What the system sends when a disc is put into D:; its answer is a
    // new read of the same disc.
    void DiscArrivesInD() { SendDeviceChange(app, DBT_DEVICEARRIVAL, 'D'); }

    // The text of method on the disc in drive, with the options, the frame
    // rate at its place and the height given; stop, the MP4s' stop time.
    std::string Expected(int method, char drive, const std::string& stop, const char* options,
                         const char* rate, RatePlace place, int height)
    {
        std::string text = WithProfile(kTexts[method]);
        ReplaceAll(&text, "%D%", std::string(1, drive));
        ReplaceAll(&text, "%O%", options);
        ReplaceAll(&text, "%C%", place == kComposed ? rate : "");
        ReplaceAll(&text, "%A%", place == kAheadOfVb ? rate : "");
        ReplaceAll(&text, "%H%", std::to_string(height));
        ReplaceAll(&text, "%S%", stop);
        return text;
    }

    std::string Composed(const PictureCase& c, char drive, const std::string& stop)
    {
        return Expected(c.Method, drive, stop, c.Options, c.Rate, kComposed, c.Height);
    }

    // The MP4s' stop time for the disc just read: some tenths of a second
    // before the 12 s title's end.
    std::string StopTime()
    {
        Choose(app, kMethods, kMp4DvdSize);
        const std::string stop = StopTimeOf(Params());
        const double seconds = atof(stop.c_str());
        EXPECT_TRUE(seconds > 10.5 && seconds < 12.0) << Params();
        return stop;
    }

    // Each method's box and text for the disc in drive, once read; a click
    // on De-int. gives the text the other state's options (yadif where it
    // had none, in place of kept fields too), and its undo the text as
    // composed.
    void ExpectTextsOf(char drive, const DiscCase& disc)
    {
        SCOPED_TRACE(disc.Name);
        ASSERT_TRUE(WaitForCheck(kPal, disc.Pal));
        const std::string stop = StopTime();
        for (const PictureCase& c : disc.Methods) {
            SCOPED_TRACE(testing::Message() << "method index " << c.Method);
            Choose(app, kMethods, c.Method);
            EXPECT_EQ(c.Deint, CheckState(app, kDeint));
            const std::string composed = Composed(c, drive, stop);
            EXPECT_EQ(composed, Params());

            Click(app, kDeint);
            const bool wasOn = c.Deint == BST_CHECKED;
            EXPECT_EQ(wasOn ? BST_UNCHECKED : BST_CHECKED, CheckState(app, kDeint));
            EXPECT_EQ(Expected(c.Method, drive, stop, wasOn ? "" : kYadif, c.Rate, kComposed,
                               c.Height),
                      Params());
            Click(app, kDeint);
            EXPECT_EQ(c.Deint, CheckState(app, kDeint));
            EXPECT_EQ(composed, Params());
        }
    }

    // The PAL box clicked through its three states on an NTSC disc: checked
    // writes 25 fps at 576, grey no frame rate, clear the disc's own NTSC
    // rate again (none for video, the film's 24000/1001 ahead of the bit
    // rate, where the box puts it); the text as composed for video.
    void ExpectPalStatesOf(char drive, const DiscCase& disc)
    {
        SCOPED_TRACE(disc.Name);
        const std::string stop = StopTime();
        for (const PictureCase& c : disc.Methods) {
            SCOPED_TRACE(testing::Message() << "method index " << c.Method);
            Choose(app, kMethods, c.Method);
            ASSERT_EQ(BST_UNCHECKED, CheckState(app, kPal));
            const std::string composed = Composed(c, drive, stop);
            ASSERT_EQ(composed, Params());
            const RatePlace inserted = c.Rate[0] == '\0' ? kAheadOfVb : kComposed;
            // Grey leaves the canvas as it was.
            const struct {
                int Box;
                const char* Rate;
                RatePlace Place;
                int Height;
            } states[] = {{BST_CHECKED, "fps=25,", inserted, 576},
                          {BST_INDETERMINATE, "", kComposed, 576},
                          {BST_UNCHECKED, c.Rate, kAheadOfVb, 480}};
            for (const auto& state : states) {
                Click(app, kPal);
                EXPECT_EQ(state.Box, CheckState(app, kPal));
                EXPECT_EQ(Expected(c.Method, drive, stop, c.Options, state.Rate, state.Place,
                                   c.Method == kMp4SourceSize ? 0 : state.Height),
                          Params());
                // The De-int. box is the picture's throughout.
                EXPECT_EQ(c.Deint, CheckState(app, kDeint));
            }
            if (c.Rate[0] == '\0') {
                EXPECT_EQ(composed, Params());
            }
        }
    }
};

TEST_F(Picture, EachMethodsTextAsTheInterlacedVideoWantsIt)
{
    StartWith(kMpeg2);
    ExpectTextsOf('D', Disc("interlaced-pal"));
    ChooseDrive('E');
    ExpectTextsOf('E', Disc("interlaced-ntsc"));
}

TEST_F(Picture, ThePalBoxOnNtscVideoWritesNoFrameRateWhenClear)
{
    StartWith(kMpeg2);
    ChooseDrive('E');
    ExpectPalStatesOf('E', Disc("interlaced-ntsc"));
}

// The box follows the disc at every method choice, whatever the user
// clicked before; methods 1 and 5 have no picture to deinterlace.
TEST_F(Picture, TheBoxFollowsEachMethodChoice)
{
    StartWith(kMp4DvdSize);
    ASSERT_EQ(BST_CHECKED, CheckState(app, kDeint));
    Click(app, kDeint);
    ASSERT_EQ(BST_UNCHECKED, CheckState(app, kDeint));
    const struct {
        int Method, Deint;
        const char* Options;  // ahead of the chain; NULL: no transcode to look at
    } choices[] = {{kMp4SourceSize, BST_CHECKED, kYadif},
                   {kMp4DvdSize, BST_CHECKED, kYadif},
                   {kMpeg2, BST_UNCHECKED, kKeptFields},
                   {4, BST_UNCHECKED, NULL},
                   {kMpeg2, BST_UNCHECKED, kKeptFields},
                   {0, BST_UNCHECKED, NULL}};
    for (const auto& choice : choices) {
        SCOPED_TRACE(testing::Message() << "method index " << choice.Method);
        Choose(app, kMethods, choice.Method);
        EXPECT_EQ(choice.Deint, CheckState(app, kDeint));
        EXPECT_EQ(choice.Method >= 1 && choice.Method <= 3, Enabled(app, kDeint));
        if (choice.Options != NULL) {
            EXPECT_TRUE(Has(Params(), std::string(" ") + choice.Options + ":sout=\"#transcode{"))
                << Params();
        } else {
            EXPECT_FALSE(Has(Params(), "--sout-transcode-deinterlace")) << Params();
            EXPECT_FALSE(Has(Params(), kKeptFields)) << Params();
        }
        // A click before the next choice, which that choice undoes.
        if (choice.Method >= 1 && choice.Method <= 3)
            Click(app, kDeint);
    }
}

// A file, whose picture is not known, is not deinterlaced because the disc
// before it was; the disc chosen again is.
TEST_F(Picture, ANewSourceFollowsItsOwnPicture)
{
    StartWith(kMp4DvdSize);
    ASSERT_EQ(BST_CHECKED, CheckState(app, kDeint));
    OpenFile(kVideo);
    EXPECT_EQ(BST_UNCHECKED, CheckState(app, kDeint));
    EXPECT_TRUE(Has(Params(), kVideo)) << Params();
    EXPECT_FALSE(Has(Params(), "--sout-transcode-deinterlace")) << Params();
    ChooseDrive('D');
    EXPECT_TRUE(WaitForCheck(kDeint, BST_CHECKED));
    EXPECT_TRUE(Has(Params(), std::string(" ") + kYadif + ":sout=\"#transcode{")) << Params();
}

// A click holds through every other choice until the disc is read again:
// the MPEG-2 deinterlaced by the user loses its kept fields, the MP4 left
// as it is.
TEST_F(Picture, AClickHoldsUntilTheNextRead)
{
    const struct {
        int Method;
        int Clicked;           // the box after the click
        const char* Options;   // then, in a text composed anew
        const char* Disc;      // after the read
    } cases[] = {{kMpeg2, BST_CHECKED, kYadif, kKeptFields},
                 {kMp4SourceSize, BST_UNCHECKED, "", kYadif}};
    StartWith(kMpeg2);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "method index " << c.Method);
        Choose(app, kMethods, c.Method);
        Click(app, kDeint);
        ASSERT_EQ(c.Clicked, CheckState(app, kDeint));
        Choose(app, kAudio, 2);
        Choose(app, kTitles, kTitle1);
        Choose(app, kAudio, 1);
        EXPECT_EQ(c.Clicked, CheckState(app, kDeint));
        EXPECT_TRUE(Has(Params(), std::string(" :audio-track=0 --no-sout-all ") +
                                      (c.Method == kMpeg2 ? "" : "--sout-x264-lookahead=0 ") +
                                      c.Options + ":sout=\"#transcode{"))
            << Params();
        DiscArrivesInD();
        ASSERT_TRUE(WaitForCheck(kDeint, c.Clicked == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED));
        EXPECT_TRUE(WaitUntil([&] {
            return Has(Params(), std::string(" ") + c.Disc + ":sout=\"#transcode{");
        })) << Params();
    }
}

// A text the user edited, by an option or by typing, stays as it is after a
// read; the box follows the disc all the same, and the next choice takes its
// values.
TEST_F(Picture, AnEditedTextStaysAsTheUserLeftIt)
{
    StartWith(kMp4DvdSize);
    ASSERT_EQ(BST_CHECKED, CheckState(app, kDeint));

    Click(app, kDeint);
    const std::string byOption = Params();
    ASSERT_FALSE(Has(byOption, "deinterlace")) << byOption;
    DiscArrivesInD();
    ASSERT_TRUE(WaitForCheck(kDeint, BST_CHECKED));
    Sync(app);
    EXPECT_EQ(byOption, Params());

    // Typed: the box cleared by a click, the text composed anew by a choice
    // and edited, then the disc read again.
    Click(app, kDeint);
    ASSERT_EQ(BST_UNCHECKED, CheckState(app, kDeint));
    Choose(app, kAudio, 1);
    ASSERT_FALSE(Has(Params(), "deinterlace")) << Params();
    const std::string typed = Params() + " --no-video-title-show";
    SetText(app, kParams, typed.c_str());
    DiscArrivesInD();
    ASSERT_TRUE(WaitForCheck(kDeint, BST_CHECKED));
    Sync(app);
    EXPECT_EQ(typed, Params());

    Choose(app, kAudio, 0);
    EXPECT_TRUE(Has(Params(), std::string(" ") + kYadif + ":sout=")) << Params();
    EXPECT_FALSE(Has(Params(), "--no-video-title-show")) << Params();
}

// Progressive film in D:, soft-telecined NTSC film in E:.
class PictureFilm : public Picture {};

TEST_F(PictureFilm, EachMethodsTextAsTheFilmWantsIt)
{
    StartWith(kMpeg2);
    ExpectTextsOf('D', Disc("progressive-pal"));
    ChooseDrive('E');
    ExpectTextsOf('E', Disc("telecine-soft"));
}

TEST_F(PictureFilm, ThePalBoxOnNtscFilmWritesTheFilmsRateWhenClear)
{
    StartWith(kMpeg2);
    ChooseDrive('E');
    ExpectPalStatesOf('E', Disc("telecine-soft"));
}

// German, whose PAL box starts checked: the interlaced series in D:, the
// hard-telecined film in E:.
class PictureGerman : public Picture {
protected:
    // The options of each item of an Episodes text, between its location
    // and its chain, the stop time left out.
    std::vector<std::vector<std::string>> ItemOptions()
    {
        std::vector<std::vector<std::string>> items;
        bool inItem = false;
        for (const std::string& arg : SplitText(Params())) {
            if (arg.compare(0, 10, "dvdsimple:") == 0) {
                items.push_back({});
                inItem = true;
            } else if (arg.compare(0, 6, ":sout=") == 0) {
                inItem = false;
            } else if (inItem && arg.compare(0, 11, ":stop-time=") != 0) {
                items.back().push_back(arg);
            }
        }
        return items;
    }

    void ExpectEveryItemHas(const std::vector<std::string>& options)
    {
        const std::vector<std::vector<std::string>> items = ItemOptions();
        ASSERT_EQ(4u, items.size()) << Params();
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(options, items[i]) << "item " << i + 1 << ": " << Params();
    }
};

TEST_F(PictureGerman, EachMethodsTextAsTheHardTelecinedFilmWantsIt)
{
    StartWith(kMpeg2);
    ChooseDrive('E');
    EXPECT_EQ("1  0:00:12  1 Kap.  l\xE4ngster", ItemText(app, kTitles, kTitle1));
    ExpectTextsOf('E', Disc("telecine-hard"));
}

TEST_F(PictureGerman, ThePalBoxOnItWritesNoFrameRateWhenClear)
{
    StartWith(kMpeg2);
    ChooseDrive('E');
    ExpectPalStatesOf('E', Disc("telecine-hard"));
}

// The saved Episodes choice, restored by the read, which checks the De-int.
// box (the German PAL box is checked already): every item carries the
// deinterlacer; the MPEG-2 keeps every item's fields, which the box's
// click gives way to the deinterlacer in every item, and back.
TEST_F(PictureGerman, EveryEpisodeCarriesThePicturesOptions)
{
    SetSaved("LastMethod", kMp4DvdSize);
    SetSaved("TitleInt", kEpisodesItem);
    app = Start();
    ASSERT_TRUE(WaitUntil([&] { return Selection(app, kTitles) == kEpisodesItem; }))
        << Selection(app, kTitles);
    ASSERT_TRUE(WaitForCheck(kDeint, BST_CHECKED));
    EXPECT_EQ(BST_CHECKED, CheckState(app, kPal));
    EXPECT_TRUE(WaitUntil([&] { return Occurrences(Params(), kYadif) == 4; })) << Params();
    const std::vector<std::string> yadif = {"--sout-transcode-deinterlace",
                                            "--sout-deinterlace-mode=yadif"};
    const std::vector<std::string> keptFields = {"--sout-avcodec-interlace"};
    ExpectEveryItemHas(yadif);

    const struct {
        int Method, Deint;
        std::vector<std::string> Options, Clicked;
    } methods[] = {{kMp4SourceSize, BST_CHECKED, yadif, {}},
                   {kMpeg2, BST_UNCHECKED, keptFields, yadif},
                   {kMp4DvdSize, BST_CHECKED, yadif, {}}};
    for (const auto& m : methods) {
        SCOPED_TRACE(testing::Message() << "method index " << m.Method);
        Choose(app, kMethods, m.Method);
        ASSERT_EQ(kEpisodesItem, Selection(app, kTitles));
        EXPECT_EQ(m.Deint, CheckState(app, kDeint));
        ExpectEveryItemHas(m.Options);
        const std::string composed = Params();
        Click(app, kDeint);
        ExpectEveryItemHas(m.Clicked);
        Click(app, kDeint);
        EXPECT_EQ(composed, Params());
    }
}

// D: a FUSE drive (run-group.sh "d=fuse:interlaced-pal") whose VOBs fail
// every read while the tables read as ever: the lists and the status line
// say what they say of the readable disc, and the picture is unknown, so
// nothing is deinterlaced and NTSC keeps its frame rate.
class UnreadableVobs : public Picture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(getenv("E2E_FUSE_D_CONTROL") != NULL) << "D: is no FUSE drive";
        SetDrive("interlaced-pal", "*.VOB");
        Picture::SetUp();
    }

    void SetDrive(const char* disc, const char* fail)
    {
        const std::string control = getenv("E2E_FUSE_D_CONTROL");
        const std::string text = std::string("source=") + getenv("TESMORA_BUILD") + "/media/" +
                                 disc + "\ndelay=0\nfail=" + fail + "\n";
        // Replaced in one step, so that the file system never reads half of it.
        const std::string next = control + ".next";
        FILE* f = fopen(next.c_str(), "wb");
        ASSERT_TRUE(f != NULL) << next;
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        ASSERT_TRUE(MoveFileExA(next.c_str(), control.c_str(), MOVEFILE_REPLACE_EXISTING));
    }

    // What the lists and the status line say of the disc.
    std::vector<std::string> Lists()
    {
        std::vector<std::string> shown = {Status()};
        for (int id : {kTitles, kAudio, 105}) {
            for (int i = 0; i < 4; ++i)
                shown.push_back(ItemText(app, id, i));
        }
        return shown;
    }

    // Whether the drive was asked for the title's VOB.
    bool VobAsked()
    {
        FILE* f = fopen(getenv("E2E_FUSE_D_LOG"), "rb");
        if (!f)
            return false;
        char line[512];
        bool asked = false;
        while (fgets(line, sizeof line, f))
            asked |= strstr(line, "VTS_01_1.VOB") != NULL;
        fclose(f);
        return asked;
    }
};

TEST_F(UnreadableVobs, ThePictureIsUnknownAndNothingIsDeinterlaced)
{
    StartWith(kMpeg2);
    EXPECT_EQ("DVD in D: 1 title, the longest is 1 (0:00:12)", Status());
    EXPECT_EQ("1  0:00:12  1 ch.  longest", ItemText(app, kTitles, kTitle1));
    EXPECT_EQ("0  en  MPEG-1  2ch", ItemText(app, kAudio, 1));
    EXPECT_TRUE(VobAsked());
    const std::vector<std::string> unread = Lists();
    // The PAL disc: as progressive as far as Tesmora can tell.
    const std::string stop = StopTime();
    for (const PictureCase& c : Disc("progressive-pal").Methods) {
        SCOPED_TRACE(testing::Message() << "PAL, method index " << c.Method);
        Choose(app, kMethods, c.Method);
        EXPECT_EQ(BST_CHECKED, CheckState(app, kPal));
        EXPECT_EQ(BST_UNCHECKED, CheckState(app, kDeint));
        EXPECT_EQ(Composed(c, 'D', stop), Params());
    }

    // The NTSC disc: no frame rate in the NTSC state, none deinterlaced.
    SetDrive("interlaced-ntsc", "*.VOB");
    DiscArrivesInD();
    ASSERT_TRUE(WaitForCheck(kPal, BST_UNCHECKED));
    Sync(app);
    const std::string ntscStop = StopTime();
    for (const PictureCase& c : Disc("interlaced-ntsc").Methods) {
        SCOPED_TRACE(testing::Message() << "NTSC, method index " << c.Method);
        Choose(app, kMethods, c.Method);
        EXPECT_EQ(BST_UNCHECKED, CheckState(app, kDeint));
        EXPECT_EQ(Expected(c.Method, 'D', ntscStop, "", "", kComposed, c.Height), Params());
    }

    // Readable again, the same disc reads as before and now as interlaced.
    SetDrive("interlaced-pal", "");
    DiscArrivesInD();
    ASSERT_TRUE(WaitForCheck(kPal, BST_CHECKED));
    Choose(app, kMethods, kMp4DvdSize);
    EXPECT_EQ(BST_CHECKED, CheckState(app, kDeint));
    EXPECT_EQ(unread, Lists());
}

}  // namespace
}  // namespace e2e
