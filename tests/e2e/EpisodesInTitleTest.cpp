// A series in one title in D: (tests/media/discs.py episodes-in-title,
// labelled EITS by run-group.sh): six episodes, each a VOB of its own, in
// title 1. The Episodes item, the status line, each method's text, Convert
// of every episode in one VLC, its progress by VLC's position in the title,
// Play, the saved choice; and E: holds a title of long chapters in one VOB
// (chapters12) or of episodes too short (episodes-in-title-short), which
// offer no Episodes item.
#include "E2eFixture.h"

#include <string>
#include <vector>

namespace e2e {
namespace {

const int kEpisodesItem = 66;
const int kDriveList = 101, kTitleList = 103, kAudioList = 104, kSubtitleList = 105;
const int kMethodList = 106, kParams = 107, kStatus = 108;
const char* const kExtensions[] = {".vob", ".mpg", ".mp4", ".mp4", ".mp3"};

// The title's 15 cells (tests/media/ifo_dump.py): 30000 frames at 25 fps
// over 18297 sectors, the episodes' VOBs starting at the cells of chapters
// 1, 3, 6, 8, 11 and 13; cells of 185, 200, 190, 210, 195 and 220 s.
const int kEpisodes = 6;
const int kFirstChapters[kEpisodes] = {1, 3, 6, 8, 11, 13};
// VLC's time of the title where the next episode's first sector is
// (1200 s times 2688, 5717, 8584, 11857 and 14859 of 18297 sectors, cut to
// the ms), less 20 ms; the last episode where the MP4 methods end a title,
// 20 ms before its last VOBU at sector 18288.
const char* const kStops[kEpisodes] = {"176.271", "374.926", "562.957",
                                       "777.615", "974.500", "1199.389"};
const char kStatusLine[] =
    "DVD in D: 1 title, 6 episodes of 0:03 in title 1 (last item under Title)";
const char kWrittenUnmended[] =
    "Written: 6 files (1.5 MB) on the desktop (the index of 6 of them could not be completed: "
    "seeking in a browser may show the wrong picture)";
const char kSeveralFailed[] =
    "\r\nVLC has ended, but wrote no usable file for these episodes; the other files stay. "
    "Check the source (disc, title or file) and the Parameters.";

std::string EpisodeFile(int method, int episode)
{
    char name[32];
    snprintf(name, sizeof name, "EITS-%02d%s", episode, kExtensions[method]);
    return DesktopFile(name);
}

class EpisodesInTitle : public E2eTest {
protected:
    void SetUp() override
    {
        E2eTest::SetUp();
        DeleteEpisodeFiles();
    }

    void TearDown() override
    {
        E2eTest::TearDown();
        DeleteEpisodeFiles();
    }

    void DeleteEpisodeFiles()
    {
        for (int method = 0; method < 5; ++method)
            for (int episode = 1; episode <= kEpisodes; ++episode)
                RemoveFile(EpisodeFile(method, episode));
    }

    std::string Status() { return Text(Item(app, kStatus)); }
    std::string Params() { return TextUtf8(Item(app, kParams)); }

    void StartWithEpisodes(const char* item = "Episodes 1-6")
    {
        app = Start();
        EXPECT_TRUE(WaitUntil([&] { return ItemText(app, kTitleList, kEpisodesItem) == item; }))
            << ItemText(app, kTitleList, kEpisodesItem);
    }

    // Each file as 256 KB of the fake VLC's, or missing.
    void ExpectFiles(int method, const std::vector<bool>& written)
    {
        for (int episode = 1; episode <= kEpisodes; ++episode) {
            const std::string file = EpisodeFile(method, episode);
            EXPECT_EQ(written[episode - 1] ? 256 * 1024 : -1, FileBytes(file)) << file;
        }
    }
};

struct TextCase {
    int Method, Audio, Subtitle;  // list indexes
};

// The chain of the text of title 1 alone, as it stands, writing file.
std::string ChainOfTitle(const std::string& single, const std::string& file)
{
    const size_t from = single.find(":sout=");
    const size_t to = single.rfind(" vlc://quit");
    if (from == std::string::npos || to == std::string::npos || to < from)
        return "no chain in " + single;
    std::string chain = single.substr(from, to - from);
    const std::string desktop = DesktopFile("");
    const size_t path = chain.find(desktop);
    const size_t end = path == std::string::npos ? path : chain.find('"', path);
    if (end == std::string::npos)
        return "no destination in " + single;
    return chain.replace(path, end - path, file);
}

// The whole text, byte for byte: "-vvv", the options every item shares, the
// mux's caching that an item starting at a chapter needs, then each episode
// from its first chapter to the title's end, stopped before the next
// episode's first cell (the last, in the MP4 methods only, where they end a
// title), its tracks, its chain as title 1's own but writing its file.
TEST_F(EpisodesInTitle, EachMethodsTextHoldsEveryEpisodeFromItsChapter)
{
    const TextCase cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0},
                              {0, 2, 0}, {1, 2, 0}, {3, 2, 3}, {4, 2, 0}, {2, 0, 2}};
    StartWithEpisodes();
    for (const TextCase& c : cases) {
        SCOPED_TRACE("method " + std::to_string(c.Method) + ", audio " + std::to_string(c.Audio) +
                     ", subtitle " + std::to_string(c.Subtitle));
        Choose(app, kMethodList, c.Method);
        Choose(app, kAudioList, c.Audio);
        Choose(app, kSubtitleList, c.Subtitle);
        Choose(app, kTitleList, 2);
        const std::string single = Params();
        Choose(app, kTitleList, kEpisodesItem);

        const bool mp4 = c.Method == 2 || c.Method == 3;
        const bool tracks = c.Audio > 0 || c.Subtitle > 0;
        std::string expected = "-vvv ";
        expected += c.Method == 0 || (mp4 && !tracks) ? "--sout-all " : "--no-sout-all ";
        if (mp4)
            expected += "--sout-x264-lookahead=0 ";
        expected += "--sout-mux-caching=5000 ";
        for (int e = 0; e < kEpisodes; ++e) {
            const std::string chapter = std::to_string(kFirstChapters[e]);
            expected += "\"dvdsimple:///D:#1:" + chapter + "-1:0\" ";
            if (mp4 || e < kEpisodes - 1)
                expected += std::string(":stop-time=") + kStops[e] + " ";
            if (c.Method != 0 && c.Audio > 0)
                expected += ":audio-track=" + std::to_string(c.Audio - 1) + " ";
            if (c.Method != 0 && c.Subtitle > 0)
                expected += ":sub-track=" + std::to_string(c.Subtitle - 1) + " ";
            expected += ChainOfTitle(single, EpisodeFile(c.Method, e + 1)) + " ";
        }
        expected += "vlc://quit";
        EXPECT_EQ(expected, Params());
    }
    // One chain as it is, so that the chains above are no mere copies.
    Choose(app, kMethodList, 2);
    Choose(app, kAudioList, 0);
    Choose(app, kSubtitleList, 0);
    Choose(app, kTitleList, kEpisodesItem);
    EXPECT_NE(std::string::npos,
              Params().find("\"dvdsimple:///D:#1:3-1:0\" :stop-time=374.926 :sout=\"#transcode{vcodec=h264,"
                            "vb=800,hq=rd,vfilter=canvas{width=720,height=576,aspect=4:3},acodec=mp4a,ab=128,"
                            "channels=2,audio-sync}:duplicate{dst=std{access=file,mux=mp4,dst=\"" +
                            EpisodeFile(2, 2) + "\"}}\" \"dvdsimple:///D:#1:6-1:0\""))
        << Params();
}

// The title list's last item and its closed word, the title it is in, the
// status line, and Play from the first episode's chapter on.
TEST_F(EpisodesInTitle, TheItemTheStatusAndPlay)
{
    StartWithEpisodes();
    EXPECT_EQ(67, ItemCount(app, kTitleList));
    EXPECT_EQ("1  0:20:00  15 ch.  longest", ItemText(app, kTitleList, 2));
    EXPECT_EQ("2", ItemText(app, kTitleList, 3));
    EXPECT_EQ(kStatusLine, Status());
    EXPECT_EQ(0, Selection(app, kTitleList));

    Choose(app, kTitleList, kEpisodesItem);
    EXPECT_EQ(kEpisodesItem, Selection(app, kTitleList));
    EXPECT_GE(ClosedFieldWidth(app, kTitleList), 1 + InkWidth(DEFAULT_GUI_FONT, "Episodes"));
    ClickAsync(app, IDOK);
    EXPECT_EQ((std::vector<std::string>{VlcPath(), "dvdsimple:///D:#1:1"}), WaitForVlcCall(1).Args);
    ExpectIdle();
    EXPECT_EQ(kEpisodesItem, Selection(app, kTitleList));
}

// The status lines of a series in one title fit the status line in the
// system font it is drawn in.
void ExpectStatusLinesFit(const App& app, const std::vector<std::string>& lines)
{
    RECT client;
    GetClientRect(Item(app, kStatus), &client);
    for (const std::string& line : lines) {
        const int width = TextWidth(SYSTEM_FONT, line);
        printf("%3d of %d px: %s\n", width, static_cast<int>(client.right), line.c_str());
        EXPECT_LE(width, client.right) << line;
    }
}

TEST_F(EpisodesInTitle, TheStatusLineFitsInBothLanguages)
{
    StartWithEpisodes();
    ExpectStatusLinesFit(app, {Status(),
                               "DVD in D: 1 Titel, 6 Folgen zu 0:03 in Titel 1 (letzter Titel-Eintrag)",
                               "DVD in D: 99 titles, 99 episodes of 0:00 in title 99 (last item under Title)"});
}

// With two-digit counts and title numbers, and when not all fit.
TEST_F(EpisodesInTitle, TheLongestStatusLinesFit)
{
    StartWithEpisodes();
    ExpectStatusLinesFit(
        app, {"DVD in D: 99 titles, 99 episodes of 0:00 in title 99, 99 fit (last Title item)",
              "DVD in D: 99 Titel, 99 Folgen zu 0:00 in Titel 99 (letzter Titel-Eintrag)",
              "DVD in D: 99 Titel, 99 Folgen zu 0:00 in Titel 99, 99 passen (unter Titel)"});
}

// One question for the files that exist, then one VLC for all six, each
// file numbered by its episode; the MP4s are completed after VLC, and the
// fake VLC's files, not of VLC's shape, stay as they were written.
TEST_F(EpisodesInTitle, ConvertWritesEveryEpisodeInOneVlc)
{
    StartWithEpisodes();
    Choose(app, kMethodList, 2);
    Choose(app, kTitleList, kEpisodesItem);
    const std::string params = Params();
    ASSERT_TRUE(MakeFile(EpisodeFile(2, 5), 100));
    ASSERT_TRUE(MakeFile(EpisodeFile(2, 3), 100));
    ClickAsync(app, 6);
    HWND box = WaitForBox(app, "Confirmation");
    ASSERT_TRUE(box != NULL);
    EXPECT_EQ("2 of the 6 files already exist, the first:\r\n\r\n" + EpisodeFile(2, 3) +
                  "\r\n\r\nOverwrite them?",
              BoxText(box));
    Answer(box, IDYES);
    const VlcCall call = WaitForVlcCall(1);
    std::vector<std::string> expected = {VlcPath()};
    for (const std::string& arg : SplitText(params))
        expected.push_back(arg);
    EXPECT_EQ(expected, call.Args);
    ExpectIdle();
    EXPECT_EQ(1, VlcCallCount());
    EXPECT_EQ(0, CountBoxes(app));
    ExpectFiles(2, std::vector<bool>(kEpisodes, true));
    FILE* f = _wfopen(Wide(EpisodeFile(2, 6)).c_str(), L"rb");
    ASSERT_TRUE(f != NULL);
    char head[8] = "";
    EXPECT_EQ(8u, fread(head, 1, sizeof head, f));
    fclose(f);
    EXPECT_EQ("VVVVVVVV", std::string(head, sizeof head));
    EXPECT_FALSE(PathExists(DesktopFile("~Tesmora-mend.tmp")));
    // The fake VLC's files are no MP4s of VLC's shape: their index stays.
    EXPECT_EQ(kWrittenUnmended, Status());
    EXPECT_EQ(params, Params());
}

struct FailedCase {
    const char* Skipped;  // the items the fake VLC writes no file for
    std::vector<bool> Written;
};

// The box names the episodes' files that VLC did not write; those it wrote stay.
TEST_F(EpisodesInTitle, AFailedSetNamesTheMissingEpisodes)
{
    const FailedCase cases[] = {{"2,6", {true, false, true, true, true, false}},
                                {"1,2,3,4,5,6", std::vector<bool>(kEpisodes, false)}};
    StartWithEpisodes();
    Choose(app, kMethodList, 4);
    Choose(app, kTitleList, kEpisodesItem);
    for (const FailedCase& c : cases) {
        SCOPED_TRACE(c.Skipped);
        DeleteEpisodeFiles();
        SetVlcBehaviour(0, 0, kDefaultOutput, c.Skipped);
        ClickAsync(app, 6);
        HWND box = WaitForBox(app, "Conversion failed");
        ASSERT_TRUE(box != NULL);
        std::string missing;
        for (int episode = 1; episode <= kEpisodes; ++episode)
            if (!c.Written[episode - 1])
                missing += EpisodeFile(4, episode) + "\r\n";
        EXPECT_EQ(missing + kSeveralFailed, BoxText(box));
        Answer(box, IDOK);
        WaitForBoxGone(box);
        ExpectIdle();
        EXPECT_EQ(kStatusLine, Status());
        ExpectFiles(4, c.Written);
    }
}

// VLC names title 1 throughout: its position in the title tells the
// episode, each a stretch of the title's sectors, and the percentage counts
// the set by the episodes' lengths (185, 200, 190, 210, 195 and 220 s).
TEST_F(EpisodesInTitle, TheProgressFollowsThePositionInTheTitle)
{
    const struct {
        const char* Position;
        int Item, Percent;
    } steps[] = {
        // Episode 1 up to 14.69 % of the sectors: 47 % of its 185 s of 1200.
        {"0.07", 1, 7},
        // Episode 2 from 14.69 % to 31.24 %, just after its start: 1 % of its
        // 200 s after 185 s.
        {"0.149", 2, 15},
        {"0.25", 2, 25},
        // 55 % of episode 3, to 46.91 %; 45 % of episode 4, to 64.80 %.
        {"0.40", 3, 40},
        {"0.55", 4, 55},
        // 62 % of episode 5, to 81.21 %; 73 % of episode 6.
        {"0.75", 5, 75},
        {"0.95", 6, 95},
    };
    std::string script = "answer";
    for (const auto& step : steps)
        script += std::string(" 1:") + step.Position;
    SetVlcHttp(script.c_str());
    SetVlcBehaviour(0, -1);
    StartWithEpisodes();
    Choose(app, kMethodList, 3);
    Choose(app, kTitleList, kEpisodesItem);
    ClickAsync(app, 6);
    WaitForVlcCall(1);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Position);
        const std::string text = "Converting " + std::to_string(step.Item) + " of 6 . . . " +
                                 std::to_string(step.Percent) + " %    [wait or interrupt VLC to stop]";
        EXPECT_TRUE(WaitUntil([&] { return Status() == text; }, 5000)) << Status();
    }
    ReleaseVlc();
    ExpectIdle();
    // The fake VLC's files are no MP4s of VLC's shape: their index stays.
    EXPECT_EQ(kWrittenUnmended, Status());
}

// The choice is saved as 66 and restored once the read offers the item; on
// E:, whose one title's long chapters lie in one VOB, there is none.
TEST_F(EpisodesInTitle, TheChoiceIsSavedAndRestored)
{
    StartWithEpisodes();
    Choose(app, kMethodList, 3);
    Choose(app, kTitleList, kEpisodesItem);
    const std::string episodes = Params();
    CloseAndConfirm(app);
    ExpectSaved(3, 1, kEpisodesItem, 0, 0);

    app = Start();
    EXPECT_TRUE(WaitUntil([&] { return Selection(app, kTitleList) == kEpisodesItem; }));
    EXPECT_EQ(episodes, Params());
    EXPECT_EQ(kStatusLine, Status());

    Choose(app, kDriveList, 2);
    EXPECT_TRUE(WaitUntil([&] { return Status() == "DVD in E: 1 title, the longest is 1 (0:38:24)"; }))
        << Status();
    EXPECT_EQ(66, ItemCount(app, kTitleList));
    EXPECT_EQ("1  0:38:24  12 ch.  longest", ItemText(app, kTitleList, 2));
    EXPECT_EQ(-1, Selection(app, kTitleList));
    EXPECT_EQ(0u, Params().find("-vvv \"dvdsimple:///E:\" --sout-all --sout-x264-lookahead=0 :sout="))
        << Params();
}

// The German words, what was written, and a title of episodes of seconds,
// under the three minutes an episode lasts at least.
class EpisodesInTitleGerman : public EpisodesInTitle {};

TEST_F(EpisodesInTitleGerman, TheTextsInGerman)
{
    StartWithEpisodes("Folgen 1-6");
    EXPECT_EQ("1  0:20:00  15 Kap.  l\xE4ngster", ItemText(app, kTitleList, 2));
    EXPECT_EQ("DVD in D: 1 Titel, 6 Folgen zu 0:03 in Titel 1 (letzter Titel-Eintrag)", Status());
    Choose(app, kTitleList, kEpisodesItem);
    EXPECT_GE(ClosedFieldWidth(app, kTitleList), 1 + InkWidth(DEFAULT_GUI_FONT, "Folgen"));
    ClickAsync(app, 6);
    WaitForVlcCall(1);
    ExpectIdle();
    ExpectFiles(0, std::vector<bool>(kEpisodes, true));
    EXPECT_EQ("Geschrieben: 6 Dateien (1,5 MB) auf dem Desktop", Status());

    Choose(app, kDriveList, 2);
    EXPECT_TRUE(WaitUntil([&] { return Status() == "DVD in E: 1 Titel, der l\xE4ngste ist 1 (0:01:15)"; }))
        << Status();
    EXPECT_EQ(66, ItemCount(app, kTitleList));
    EXPECT_EQ("1  0:01:15  14 Kap.  l\xE4ngster", ItemText(app, kTitleList, 2));
    EXPECT_EQ(-1, Selection(app, kTitleList));
}

}  // namespace
}  // namespace e2e
