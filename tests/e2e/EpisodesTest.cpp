// A series disc in D: (tests/media/discs.py series, labelled SERIES_S1 by
// run-group.sh): the Title list's Episodes item, the title items that say
// what they repeat, the status line, the text of several files, Convert of
// them all in one VLC, what was written, and the item coming and going.
#include "E2eFixture.h"

#include <dbt.h>

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SoutChain.h"

namespace e2e {
namespace {

const int kEpisodesItem = 66;  // after the numbers -1 to 64
const int kTitleList = 103, kAudioList = 104, kSubtitleList = 105, kMethodList = 106;
const int kParams = 107, kStatus = 108;
const char* const kExtensions[] = {".vob", ".mpg", ".mp4", ".mp4", ".mp3"};

// The series disc: title 1 a "play all" with its own copy, 2 to 5 the
// episodes, 6 a "play all" over their cells, 7 episode 3 again, an extra and
// a short title.
const char* const kSeriesTitles[] = {
    "1  0:13:50  8 ch.  longest  = 2-5", "2  0:03:05  2 ch.", "3  0:03:20  3 ch.",
    "4  0:03:35  1 ch.", "5  0:03:50  2 ch.", "6  0:13:50  8 ch.  = 2-5",
    "7  0:03:20  3 ch.  = 3", "8  0:01:00  1 ch.", "9  0:00:10  1 ch."};
const int kEpisodeTitles[] = {2, 3, 4, 5};
const int kEpisodeSeconds[] = {185, 200, 215, 230};
const char kSeriesStatus[] = "DVD in D: 9 titles, 4 episodes of 0:03 (last item under Title)";
const char kSampleStatusE[] = "DVD in E: 3 titles, the longest is 3 (0:00:08)";
const char kSeveralFailed[] =
    "\r\nVLC has ended, but wrote no usable file for these titles; the other files stay. "
    "Check the source (disc, title or file) and the Parameters.";

// One source of a text with what belongs to it.
struct TextItem {
    std::string Location;              // "dvdsimple:///D:#2:0-2:0"
    std::vector<std::string> Options;  // ":stop-time=...", ":audio-track=..."
    std::string Chain;                 // after ":sout="
};

// A text as its parts: "-vvv", the "--" options, the items, "vlc://quit".
struct TextParts {
    bool Framed = false;  // "-vvv" first and "vlc://quit" last
    std::vector<std::string> Shared;
    std::vector<TextItem> Items;
};

// single: a text of one title, whose "--" options stand among its own; in
// a text of several they stand ahead of the first item, or count as the
// item's.
TextParts PartsOf(const std::string& text, bool single)
{
    const std::vector<std::string> args = SplitText(text);
    TextParts parts;
    parts.Framed = args.size() >= 2 && args.front() == "-vvv" && args.back() == "vlc://quit";
    for (size_t i = 1; i + 1 < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.compare(0, 10, "dvdsimple:") == 0)
            parts.Items.push_back({arg, {}, ""});
        else if (arg.compare(0, 2, "--") == 0 && (single || parts.Items.empty()))
            parts.Shared.push_back(arg);
        else if (parts.Items.empty())
            parts.Shared.push_back("stray: " + arg);
        else if (arg.compare(0, 6, ":sout=") == 0)
            parts.Items.back().Chain = arg.substr(6);
        else
            parts.Items.back().Options.push_back(arg);
    }
    return parts;
}

int Occurrences(const std::string& text, const std::string& piece)
{
    int count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

// ":stop-time=184.000" in ms; -1 for none.
int StopMilliseconds(const TextItem& item)
{
    for (const std::string& option : item.Options) {
        if (option.compare(0, 11, ":stop-time=") == 0)
            return static_cast<int>(atof(option.c_str() + 11) * 1000 + 0.5);
    }
    return -1;
}

class Episodes : public E2eTest {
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

    // The names the episodes' files get from label.
    std::string EpisodeFile(int method, int title, const char* label = "SERIES_S1")
    {
        char name[64];
        snprintf(name, sizeof name, "%s-%02d%s", label, title, kExtensions[method]);
        return DesktopFile(name);
    }

    void DeleteEpisodeFiles()
    {
        for (int method = 0; method < 5; ++method)
            for (int title = 1; title <= 9; ++title)
                for (const char* label : {"SERIES_S1", "Tesmora"})
                    RemoveFile(EpisodeFile(method, title, label));
    }

    std::string Status() { return Text(Item(app, kStatus)); }
    std::string Params() { return TextUtf8(Item(app, kParams)); }

    // Started, the series disc read: the Episodes item stands.
    void StartWithSeries(const char* item = "Episodes 2-5")
    {
        app = Start();
        WaitForEpisodesItem(item);
    }

    void WaitForEpisodesItem(const char* item = "Episodes 2-5")
    {
        EXPECT_TRUE(WaitUntil([&] { return ItemText(app, kTitleList, kEpisodesItem) == item; }))
            << ItemText(app, kTitleList, kEpisodesItem);
    }

    // The text of title alone with the method as it stands.
    TextParts SingleText(int title)
    {
        Choose(app, kTitleList, title + 1);
        return PartsOf(Params(), true);
    }

    // Each episode's item is the single text of its title but for its
    // destination, the shared options stand once ahead of them, and each
    // destination is the episode's own file.
    void ExpectEpisodesText(int method)
    {
        std::vector<TextParts> singles;
        for (int title : kEpisodeTitles)
            singles.push_back(SingleText(title));
        Choose(app, kTitleList, kEpisodesItem);
        const TextParts parts = PartsOf(Params(), false);
        EXPECT_TRUE(parts.Framed) << Params();
        EXPECT_EQ(singles[0].Shared, parts.Shared) << Params();
        ASSERT_EQ(4u, parts.Items.size()) << Params();
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(kEpisodeTitles[i]);
            ASSERT_EQ(1u, singles[i].Items.size());
            const TextItem& single = singles[i].Items[0];
            const TextItem& item = parts.Items[i];
            const std::string file = EpisodeFile(method, kEpisodeTitles[i]);
            EXPECT_EQ("dvdsimple:///D:#" + std::to_string(kEpisodeTitles[i]) + ":0-" +
                          std::to_string(kEpisodeTitles[i]) + ":0",
                      item.Location);
            EXPECT_EQ(single.Options, item.Options);
            EXPECT_EQ(WithChainDestination(single.Chain, file), item.Chain);
            EXPECT_EQ(file, FindChainDestination(item.Chain).Path);
            // The MP4 methods end each title before its end.
            const int stop = StopMilliseconds(item);
            if (method == 2 || method == 3) {
                EXPECT_GT(stop, 1000 * kEpisodeSeconds[i] - 10000);
                EXPECT_LT(stop, 1000 * kEpisodeSeconds[i]);
            } else {
                EXPECT_EQ(-1, stop);
            }
        }
    }
};

TEST_F(Episodes, TheItemAndTheTitlesSayWhatTheDiscHolds)
{
    StartWithSeries();
    EXPECT_EQ(67, ItemCount(app, kTitleList));
    for (int title = 1; title <= 9; ++title)
        EXPECT_EQ(kSeriesTitles[title - 1], ItemText(app, kTitleList, title + 1));
    EXPECT_EQ("10", ItemText(app, kTitleList, 11));
    EXPECT_EQ(kSeriesStatus, Status());
    // Reading chose nothing.
    EXPECT_EQ(0, Selection(app, kTitleList));

    // Closed, the item shows its first word, drawn a pixel in from the left
    // in the lists' font: the field holds its ink (the blank that the last
    // letter's advance leaves may be cut).
    Choose(app, kTitleList, kEpisodesItem);
    EXPECT_EQ(kEpisodesItem, Selection(app, kTitleList));
    const int field = ClosedFieldWidth(app, kTitleList);
    printf("closed field %d px; \"Episodes\" %d px, its ink %d px, drawn from 1 px in\n", field,
           TextWidth(DEFAULT_GUI_FONT, "Episodes"), InkWidth(DEFAULT_GUI_FONT, "Episodes"));
    EXPECT_GE(field, 1 + InkWidth(DEFAULT_GUI_FONT, "Episodes"));
    EXPECT_GE(SendMessageA(Item(app, kTitleList), CB_GETDROPPEDWIDTH, 0, 0),
              TextWidth(DEFAULT_GUI_FONT, kSeriesTitles[0]) + GetSystemMetrics(SM_CXVSCROLL));
    RECT area;
    GetWindowRect(app.Window, &area);
    Sleep(300);
    EXPECT_TRUE(SaveScreenshot(area, "episodes"));
    // For the guide: the list from its first title, then from its end.
    EXPECT_TRUE(SaveDroppedList(app, kTitleList, 0, "episodes-dropped"));
    EXPECT_TRUE(SaveDroppedList(app, kTitleList, kEpisodesItem, "episodes-item-dropped"));
}

// The longest status lines a series disc may bring, with two-digit counts
// (a DVD has at most 99 titles) and lengths of h:mm, fit the status line in
// the system font, which it draws with (no font is set for it).
TEST_F(Episodes, TheStatusLineFitsInBothLanguages)
{
    StartWithSeries();
    RECT client;
    GetClientRect(Item(app, kStatus), &client);
    const std::string lines[] = {
        Status(),
        "DVD in D: 99 titles, 99 episodes of 0:00 (last item under Title)",
        "DVD in D: 99 titles, 99 episodes of 0:00, 99 fit (last item under Title)",
        "DVD in D: 99 Titel, 99 Folgen zu 0:00 (letzter Eintrag unter Titel)",
        "DVD in D: 99 Titel, 99 Folgen zu 0:00, 99 passen (letzter Titel-Eintrag)",
    };
    for (const std::string& line : lines) {
        const int width = TextWidth(SYSTEM_FONT, line);
        printf("%3d of %d px: %s\n", width, static_cast<int>(client.right), line.c_str());
        EXPECT_LE(width, client.right) << line;
    }
}

struct TextCase {
    int Method, Audio, Subtitle;  // list indexes
};

// Each method's text for the episodes: "-vvv", the options every item
// shares, then each episode as the text of its title alone would have it
// (its stop time, its tracks, its chain) but writing its own file.
TEST_F(Episodes, EachMethodsTextHoldsEveryEpisodeAsItsOwnTitle)
{
    const TextCase cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0},
                              {1, 2, 0}, {3, 2, 3}, {4, 2, 0}, {2, 0, 2}};
    StartWithSeries();
    for (const TextCase& c : cases) {
        SCOPED_TRACE("method " + std::to_string(c.Method) + ", audio " + std::to_string(c.Audio) +
                     ", subtitle " + std::to_string(c.Subtitle));
        Choose(app, kMethodList, c.Method);
        Choose(app, kAudioList, c.Audio);
        Choose(app, kSubtitleList, c.Subtitle);
        ExpectEpisodesText(c.Method);
    }
}

// One VLC converts them all, as the text says; the status line sums up.
TEST_F(Episodes, ConvertRunsOneVlcForEveryFile)
{
    StartWithSeries();
    Choose(app, kMethodList, 2);
    Choose(app, kTitleList, kEpisodesItem);
    const std::string params = Params();
    ClickAsync(app, 6);
    const VlcCall call = WaitForVlcCall(1);
    std::vector<std::string> expected = {VlcPath()};
    for (const std::string& arg : SplitText(params))
        expected.push_back(arg);
    EXPECT_EQ(expected, call.Args);
    ExpectIdle();
    EXPECT_EQ(1, VlcCallCount());
    EXPECT_EQ(0, CountBoxes(app));
    for (int title : kEpisodeTitles)
        EXPECT_EQ(256 * 1024, FileBytes(EpisodeFile(2, title))) << title;
    EXPECT_EQ(std::string("Written: 4 files (1.0 MB) on the desktop") + kFakeIndexNote, Status());
    EXPECT_EQ(params, Params());
    // It stands until the next choice.
    Choose(app, kAudioList, 0);
    EXPECT_EQ(kSeriesStatus, Status());
}

struct OverwriteCase {
    std::vector<int> Existing;  // titles whose files are there before
    int Answer;                 // 0: no question
    const char* Question;       // "%03%": the path of title 3's file
};

// One question for all the files that exist, naming the first in the
// text's order; Yes overwrites them all, No and Cancel run nothing.
TEST_F(Episodes, OneQuestionForAllTheFilesThatExist)
{
    const OverwriteCase cases[] = {
        {{}, 0, ""},
        {{4}, IDYES, "%04%\r\n\r\nalready exists. Overwrite?"},
        {{5, 3}, IDNO, "2 of the 4 files already exist, the first:\r\n\r\n%03%\r\n\r\nOverwrite them?"},
        {{2, 3, 4, 5}, IDCANCEL,
         "4 of the 4 files already exist, the first:\r\n\r\n%02%\r\n\r\nOverwrite them?"},
        {{5, 2}, IDYES, "2 of the 4 files already exist, the first:\r\n\r\n%02%\r\n\r\nOverwrite them?"},
    };
    StartWithSeries();
    Choose(app, kTitleList, kEpisodesItem);
    int calls = 0;
    for (const OverwriteCase& c : cases) {
        SCOPED_TRACE(c.Question);
        DeleteEpisodeFiles();
        for (int title : c.Existing)
            ASSERT_TRUE(MakeFile(EpisodeFile(0, title), 100));
        ClickAsync(app, 6);
        if (c.Answer != 0) {
            HWND box = WaitForBox(app, "Confirmation");
            ASSERT_TRUE(box != NULL);
            std::string question = c.Question;
            const size_t at = question.find('%');
            question.replace(at, 4, EpisodeFile(0, atoi(question.c_str() + at + 1)));
            EXPECT_EQ(question, BoxText(box));
            EXPECT_TRUE(IsDefaultButton(box, IDNO));
            Answer(box, c.Answer);
            WaitForBoxGone(box);
        }
        const bool runs = c.Answer == 0 || c.Answer == IDYES;
        if (runs) {
            WaitForVlcCall(++calls);
            ExpectIdle();
        } else {
            Sync(app);
            Sleep(300);
        }
        EXPECT_EQ(calls, VlcCallCount());
        EXPECT_EQ(0, CountBoxes(app));
        for (int title : kEpisodeTitles) {
            const bool existed = std::find(c.Existing.begin(), c.Existing.end(), title) != c.Existing.end();
            EXPECT_EQ(runs ? 256 * 1024 : existed ? 100 : -1, FileBytes(EpisodeFile(0, title))) << title;
        }
    }
}

struct FailedCase {
    const char* Skipped;  // the items the fake VLC writes no file for
    std::vector<int> Missing;
};

// The box lists the titles' files that VLC did not write; those it wrote stay.
TEST_F(Episodes, APartlyFailedSetNamesTheMissingFiles)
{
    const FailedCase cases[] = {{"2,4", {3, 5}}, {"1", {2}}, {"1,2,3,4", {2, 3, 4, 5}}};
    StartWithSeries();
    Choose(app, kTitleList, kEpisodesItem);
    for (const FailedCase& c : cases) {
        SCOPED_TRACE(c.Skipped);
        DeleteEpisodeFiles();
        SetVlcBehaviour(0, 0, kDefaultOutput, c.Skipped);
        ForgetVlcCalls();
        ClickAsync(app, 6);
        HWND box = WaitForBox(app, "Conversion failed");
        ASSERT_TRUE(box != NULL);
        std::string expected;
        for (int title : c.Missing)
            expected += EpisodeFile(0, title) + "\r\n";
        EXPECT_EQ(expected + kSeveralFailed, BoxText(box));
        Answer(box, IDOK);
        WaitForBoxGone(box);
        ExpectIdle();
        EXPECT_EQ(kSeriesStatus, Status());
        for (int title : kEpisodeTitles) {
            const bool missing = std::find(c.Missing.begin(), c.Missing.end(), title) != c.Missing.end();
            EXPECT_EQ(missing ? -1 : 256 * 1024, FileBytes(EpisodeFile(0, title))) << title;
        }
    }
}

// Each of the four option controls edits every item's chain.
TEST_F(Episodes, TheOptionsEditEveryItem)
{
    StartWithSeries();
    Choose(app, kMethodList, 2);
    Choose(app, kTitleList, kEpisodesItem);
    ASSERT_EQ(BST_CHECKED, CheckState(app, 112));  // the disc is PAL
    struct Edit {
        int Method, Control;
        const char* Holds;  // in every item's chain, or options for "--"
        const char* Lacks;
    } edits[] = {
        {2, 111, "acodec=a52,ab=128,channels=2", "mp4a"},
        {2, 109, "--sout-transcode-deinterlace", NULL},
        {2, 112, "height=576", "fps="},                 // grey: no frame rate
        {2, 112, "vcodec=h264,fps=23.976,vb=800", "height=576"},  // clear: NTSC
        {3, 110, "width=1280,height=720,vfilter=canvas{width=1280,height=720,aspect=16:9},", "scale=1,"},
        {3, 110, "scale=1,", "width=1280"},
    };
    int method = 2;
    for (const Edit& edit : edits) {
        SCOPED_TRACE(std::to_string(edit.Control) + ": " + edit.Holds);
        if (edit.Method != method) {
            Choose(app, kMethodList, method = edit.Method);
        }
        Click(app, edit.Control);
        Sync(app);
        const TextParts parts = PartsOf(Params(), false);
        ASSERT_EQ(4u, parts.Items.size()) << Params();
        for (const TextItem& item : parts.Items) {
            SCOPED_TRACE(item.Location);
            if (edit.Holds[0] == '-') {
                EXPECT_NE(item.Options.end(), std::find(item.Options.begin(), item.Options.end(), edit.Holds));
            } else {
                EXPECT_NE(std::string::npos, item.Chain.find(edit.Holds)) << item.Chain;
            }
            if (edit.Lacks) {
                EXPECT_EQ(std::string::npos, item.Chain.find(edit.Lacks)) << item.Chain;
            }
        }
        EXPECT_EQ(4, Occurrences(Params(), edit.Holds)) << Params();
    }
}

// The box is painted once after a new text goes in: whatever stood in it
// before, long or short, scrolled or not, it looks as it does with the text
// alone, its scroll bar included.
TEST_F(Episodes, TheParametersBoxShowsEachNewTextWhole)
{
    // Compared as a whole: a failure would print every byte.
    StartWithSeries();
    RECT box;
    GetWindowRect(Item(app, kParams), &box);
    const auto shown = [&] {
        Sync(app);
        Sleep(300);
        return ScreenPixels(box);
    };
    Choose(app, kTitleList, 3);
    const std::vector<BYTE> title = shown();
    Choose(app, kTitleList, kEpisodesItem);
    const std::vector<BYTE> episodes = shown();
    EXPECT_TRUE(title != episodes);
    Choose(app, kTitleList, 3);
    EXPECT_TRUE(title == shown());
    // Scrolled to its end, then the same texts again.
    Choose(app, kTitleList, kEpisodesItem);
    SendMessageA(Item(app, kParams), EM_LINESCROLL, 0, 100);
    EXPECT_TRUE(episodes != shown());
    Choose(app, kTitleList, 3);
    EXPECT_TRUE(title == shown());
    Choose(app, kTitleList, kEpisodesItem);
    EXPECT_TRUE(episodes == shown());
}

// Play goes on from the first episode, as a player does.
TEST_F(Episodes, PlayPlaysFromTheFirstEpisodeOn)
{
    StartWithSeries();
    Choose(app, kTitleList, kEpisodesItem);
    ClickAsync(app, IDOK);
    EXPECT_EQ((std::vector<std::string>{VlcPath(), "dvdsimple:///D:#2:0"}), WaitForVlcCall(1).Args);
    ExpectIdle();
    EXPECT_EQ(kEpisodesItem, Selection(app, kTitleList));
}

// The choice is saved as 66; restored, it is chosen once a read offers it,
// and without episodes it is no title.
TEST_F(Episodes, TheChoiceIsSavedAndRestored)
{
    StartWithSeries();
    Choose(app, kTitleList, kEpisodesItem);
    const std::string episodes = Params();
    CloseAndConfirm(app);
    ExpectSaved(0, 1, kEpisodesItem, 0, 0);

    app = Start();
    EXPECT_TRUE(WaitUntil([&] { return Selection(app, kTitleList) == kEpisodesItem; }));
    EXPECT_EQ(episodes, Params());
    EXPECT_EQ(kSeriesStatus, Status());

    // E: has no episodes: no title, and nothing chosen.
    Choose(app, 101, 2);
    EXPECT_EQ(-1, Selection(app, kTitleList));
    EXPECT_EQ(0u, Params().find("-vvv \"dvdsimple:///E:\" --sout-all :sout=")) << Params();
    CloseAndConfirm(app);
    ExpectSaved(0, 2, kEpisodesItem, 0, 0);

    app = Start();
    EXPECT_TRUE(WaitUntil([&] { return Status() == kSampleStatusE; })) << Status();
    EXPECT_EQ(66, ItemCount(app, kTitleList));
    EXPECT_EQ(-1, Selection(app, kTitleList));
    EXPECT_EQ(0u, Params().find("-vvv \"dvdsimple:///E:\" --sout-all :sout=")) << Params();
    // D:'s read offers it again, and the choice that was saved takes it.
    Choose(app, 101, 1);
    WaitForEpisodesItem();
    EXPECT_TRUE(WaitUntil([&] { return Selection(app, kTitleList) == kEpisodesItem; }));
    EXPECT_TRUE(WaitUntil([&] { return Params() == episodes; })) << Params();
}

// The item goes with a drive choice and a disc leaving, and comes back with
// the read of the series disc, chosen again.
TEST_F(Episodes, TheItemGoesWithTheDiscAndComesBack)
{
    StartWithSeries();
    Choose(app, kTitleList, kEpisodesItem);
    const std::string episodes = Params();

    Choose(app, 101, 2);  // E:, no episodes
    EXPECT_EQ(66, ItemCount(app, kTitleList));
    EXPECT_EQ(-1, Selection(app, kTitleList));
    EXPECT_TRUE(WaitUntil([&] { return Status() == kSampleStatusE; })) << Status();
    EXPECT_EQ(66, ItemCount(app, kTitleList));

    Choose(app, 101, 1);
    WaitForEpisodesItem();
    EXPECT_TRUE(WaitUntil([&] { return Selection(app, kTitleList) == kEpisodesItem; }));
    EXPECT_TRUE(WaitUntil([&] { return Params() == episodes; })) << Params();

    SendDeviceChange(app, DBT_DEVICEREMOVECOMPLETE, 'D');
    EXPECT_EQ(66, ItemCount(app, kTitleList));
    EXPECT_EQ(-1, Selection(app, kTitleList));
    EXPECT_EQ("-", Status());
    SendDeviceChange(app, DBT_DEVICEARRIVAL, 'D');
    WaitForEpisodesItem();
    EXPECT_TRUE(WaitUntil([&] { return Selection(app, kTitleList) == kEpisodesItem; }));
    EXPECT_TRUE(WaitUntil([&] { return Status() == kSeriesStatus; })) << Status();

    // The same drive again: back with its read.
    Choose(app, 101, 1);
    WaitForEpisodesItem();
    EXPECT_TRUE(WaitUntil([&] { return Selection(app, kTitleList) == kEpisodesItem; }));
    EXPECT_TRUE(WaitUntil([&] { return Params() == episodes; })) << Params();
}

// The names from the drive's label: characters no file name holds as "_",
// a trailing dot cut (D:), and "Tesmora" for a drive without one (E:).
class EpisodeNames : public Episodes {};

TEST_F(EpisodeNames, TheFilesAreNamedAfterTheDrivesLabel)
{
    const struct {
        int Drive;
        const char* Name;
    } drives[] = {{1, "Serie _1__ _A_B_ _ C_D__"}, {2, "Tesmora"}};
    StartWithSeries();
    Choose(app, kMethodList, 2);
    Choose(app, kTitleList, kEpisodesItem);
    for (const auto& drive : drives) {
        SCOPED_TRACE(drive.Name);
        Choose(app, 101, drive.Drive);
        WaitForEpisodesItem();
        ASSERT_TRUE(WaitUntil([&] { return Selection(app, kTitleList) == kEpisodesItem; }));
        const char letter = static_cast<char>('C' + drive.Drive);
        ASSERT_TRUE(WaitUntil([&] { return Params().find(std::string(":///") + letter) != std::string::npos; }));
        const TextParts parts = PartsOf(Params(), false);
        ASSERT_EQ(4u, parts.Items.size()) << Params();
        ForgetVlcCalls();
        ClickAsync(app, 6);
        WaitForVlcCall(1);
        ExpectIdle();
        EXPECT_EQ(std::string("Written: 4 files (1.0 MB) on the desktop") + kFakeIndexNote, Status());
        for (int i = 0; i < 4; ++i) {
            const std::string file = EpisodeFile(2, kEpisodeTitles[i], drive.Name);
            EXPECT_EQ(file, FindChainDestination(parts.Items[i].Chain).Path);
            EXPECT_EQ(256 * 1024, FileBytes(file)) << file;
            RemoveFile(file);
        }
    }
}

// The German words, the question, what was written and the box.
class EpisodesGerman : public Episodes {};

TEST_F(EpisodesGerman, TheTextsInGerman)
{
    StartWithSeries("Folgen 2-5");
    EXPECT_EQ("1  0:13:50  8 Kap.  l\xE4ngster  = 2-5", ItemText(app, kTitleList, 2));
    EXPECT_EQ("6  0:13:50  8 Kap.  = 2-5", ItemText(app, kTitleList, 7));
    EXPECT_EQ("7  0:03:20  3 Kap.  = 3", ItemText(app, kTitleList, 8));
    EXPECT_EQ("DVD in D: 9 Titel, 4 Folgen zu 0:03 (letzter Eintrag unter Titel)", Status());
    Choose(app, kTitleList, kEpisodesItem);
    EXPECT_GE(ClosedFieldWidth(app, kTitleList), 1 + InkWidth(DEFAULT_GUI_FONT, "Folgen"));
    RECT area;
    GetWindowRect(app.Window, &area);
    Sleep(300);
    EXPECT_TRUE(SaveScreenshot(area, "episodes-de"));
    EXPECT_TRUE(SaveDroppedList(app, kTitleList, 0, "episodes-dropped-de"));

    ASSERT_TRUE(MakeFile(EpisodeFile(0, 4), 100));
    ASSERT_TRUE(MakeFile(EpisodeFile(0, 5), 100));
    ClickAsync(app, 6);
    HWND box = WaitForBox(app, "Best\xE4tigung");
    ASSERT_TRUE(box != NULL);
    EXPECT_EQ("2 der 4 Dateien existieren bereits, die erste:\r\n\r\n" + EpisodeFile(0, 4) +
                  "\r\n\r\n\xDC" "berschreiben?",
              BoxText(box));
    Answer(box, IDYES);
    WaitForVlcCall(1);
    ExpectIdle();
    EXPECT_EQ("Geschrieben: 4 Dateien (1,0 MB) auf dem Desktop", Status());

    DeleteEpisodeFiles();
    SetVlcBehaviour(0, 0, kDefaultOutput, "3");
    ClickAsync(app, 6);
    box = WaitForBox(app, "Konvertierung fehlgeschlagen");
    ASSERT_TRUE(box != NULL);
    EXPECT_EQ(EpisodeFile(0, 4) +
                  "\r\n\r\nVLC wurde beendet, hat aber f\xFCr diese Titel keine brauchbare Datei "
                  "geschrieben; die anderen Dateien bleiben. Bitte die Quelle (Disc, Titel oder "
                  "Datei) und die Parameter pr\xFC" "fen.",
              BoxText(box));
    Answer(box, IDOK);
    ExpectIdle();
}

// D: behind a FUSE file system (run-group.sh "d=fuse:series"), whose reads
// wait until the test lets them answer; it gives no volume label.
class EpisodesSlowRead : public Episodes {
protected:
    void TearDown() override
    {
        // A read that waits holds the process it was made by until answered.
        SetDelay("0");
        Episodes::TearDown();
    }

    void SetDelay(const char* delay)
    {
        const char* control = getenv("E2E_FUSE_D_CONTROL");
        ASSERT_TRUE(control != NULL) << "D: is no FUSE drive";
        const std::string text = std::string("source=") + getenv("TESMORA_BUILD") + "/media/series\n" +
                                 "delay=" + delay + "\n";
        // Replaced in one step, so that the file system never reads half of it.
        const std::string next = std::string(control) + ".next";
        FILE* f = fopen(next.c_str(), "wb");
        ASSERT_TRUE(f != NULL) << next;
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        ASSERT_TRUE(MoveFileExA(next.c_str(), control, MOVEFILE_REPLACE_EXISTING));
    }
};

// A restored Episodes choice is no selection and no title while the disc is
// being read; the read that offers the item chooses it and composes its text.
TEST_F(EpisodesSlowRead, ARestoredChoiceWaitsForTheRead)
{
    SetDelay("never");
    SetSaved("TitleInt", kEpisodesItem);
    app = Start();
    Sleep(500);
    EXPECT_EQ(66, ItemCount(app, kTitleList));
    EXPECT_EQ(-1, Selection(app, kTitleList));
    EXPECT_EQ("-", Status());
    EXPECT_EQ(0u, Params().find("-vvv \"dvdsimple:///D:\" --sout-all :sout=")) << Params();

    SetDelay("0");
    WaitForEpisodesItem();
    EXPECT_TRUE(WaitUntil([&] { return Selection(app, kTitleList) == kEpisodesItem; }));
    EXPECT_TRUE(WaitUntil([&] { return Params().find("dvdsimple:///D:#5:0-5:0") != std::string::npos; }))
        << Params();
    const TextParts parts = PartsOf(Params(), false);
    ASSERT_EQ(4u, parts.Items.size()) << Params();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(EpisodeFile(0, kEpisodeTitles[i], "Tesmora"), FindChainDestination(parts.Items[i].Chain).Path);
}

// More episodes (tests/media/discs.py episodes14: title 1 of 5 s, then
// 14) than the failure box lists, and than the Parameters box holds the
// texts of with a long profile folder in CJK letters: the first ones that
// fit, each with room for the option edits, and the item and the status say
// how many.
class EpisodesCapacity : public Episodes {
protected:
    const int kCount = 14;  // titles 2 to 15
    const size_t kBoxCap = 8192;   // the Parameters box, its NUL included
    const size_t kEditRoom = 128;
    const size_t kEnd = sizeof "vlc://quit";

    // C:\users\ and folders of CJK letters, so long that each file's path
    // on its desktop has 259 UTF-16 units, the most that Windows' file
    // functions take from the program; no folder's name longer than a Linux
    // file system takes in UTF-8.
    std::string LongProfile()
    {
        const char* const letters[] = {"日", "本", "語", "中", "文"};
        const int units = 259 - static_cast<int>(strlen("\\Desktop\\SERIES_S1-02.mp4"));
        std::string profile = OtherProfile("");
        for (int n = 0, at = static_cast<int>(Wide(profile).size()); at < units; ++n, ++at)
            profile += n % 80 == 79 && at < units - 1 ? "\\" : letters[n % 5];
        EXPECT_EQ(static_cast<size_t>(units), Wide(profile).size());
        return profile;
    }

    void StartWithProfile(const std::string& profile)
    {
        Profile = profile;
        ASSERT_TRUE(MakeFolder(Profile + "\\Desktop"));
        StartOptions options;
        options.UserProfile = Profile;
        app = Start(options);
        ASSERT_TRUE(WaitUntil([&] { return ItemCount(app, kTitleList) == 67; }));
        Choose(app, kTitleList, kEpisodesItem);
    }

    std::string File(int method, int title)
    {
        char name[32];
        snprintf(name, sizeof name, "\\Desktop\\SERIES_S1-%02d%s", title, kExtensions[method]);
        return Profile + name;
    }

    // The Parameters text holds the first items that fit, and the item and
    // the status say how many; how many.
    int ExpectFirstThatFit()
    {
        const std::string text = Params();
        // Each item from its source to the next one's, or to the end.
        std::vector<size_t> starts;
        for (size_t at = text.find("\"dvdsimple:"); at != std::string::npos;
             at = text.find("\"dvdsimple:", at + 1))
            starts.push_back(at);
        const int fit = static_cast<int>(starts.size());
        EXPECT_GE(fit, 1) << text;
        EXPECT_EQ(text.size() - 10, text.rfind("vlc://quit"));
        if (fit < 1 || text.size() < 10)
            return 0;
        const size_t before = text.size() - 10;  // all but "vlc://quit"
        EXPECT_LE(before + kEnd + kEditRoom * fit, kBoxCap);
        // The next item would be as long as the last one, but for its title
        // number, which stands twice ("#10:0-10:0"); the stop times all
        // have three digits.
        if (fit < kCount) {
            const size_t next = before - starts.back() + (fit + 2 == 10 ? 2 : 0);
            EXPECT_GT(before + next + kEnd + kEditRoom * (fit + 1), kBoxCap);
        }
        const std::string offered = fit == 1 ? "2" : fit == 2 ? "2, 3" : "2-" + std::to_string(fit + 1);
        EXPECT_EQ((German ? "Folgen " : "Episodes ") + offered, ItemText(app, kTitleList, kEpisodesItem));
        const std::string count = std::to_string(fit);
        std::string status =
            German ? "DVD in D: 15 Titel, 14 Folgen zu 0:03" : "DVD in D: 15 titles, 14 episodes of 0:03";
        if (fit < kCount)
            status += German ? ", " + count + " passen (letzter Titel-Eintrag)" : ", " + count + " fit (last item under Title)";
        else
            status += German ? " (letzter Eintrag unter Titel)" : " (last item under Title)";
        EXPECT_EQ(status, Status());
        return fit;
    }

    void ExpectTwelveListed()
    {
        StartWithProfile(OtherProfile(German ? "Anna" : "Anne"));
        EXPECT_EQ(kCount, ExpectFirstThatFit());
        SetVlcBehaviour(0, 0, 4);
        ClickAsync(app, 6);
        HWND box = WaitForBox(app, German ? "Konvertierung fehlgeschlagen" : "Conversion failed");
        ASSERT_TRUE(box != NULL);
        std::string expected;
        for (int title = 2; title <= 13; ++title)
            expected += File(0, title) + "\r\n";
        expected += German ? "... und 2 weitere\r\n\r\nVLC wurde beendet, hat aber f\xFCr diese Titel"
                           : "... and 2 more\r\n" + std::string(kSeveralFailed);
        EXPECT_EQ(expected, BoxText(box).substr(0, expected.size()));
        Answer(box, IDOK);
        WaitForBoxGone(box);
        ExpectIdle();
        for (int title = 2; title <= kCount + 1; ++title) {
            EXPECT_EQ(4, FileBytes(File(0, title))) << title;
            RemoveFile(File(0, title));
        }
    }

    bool German = false;
    std::string Profile;
};

// Each choice that lengthens or shortens the items: the method, a track.
const struct {
    int List, Index;
} kLengthChoices[] = {{kMethodList, 1}, {kMethodList, 2}, {kMethodList, 3}, {kMethodList, 4},
                      {kMethodList, 0}, {kAudioList, 2},  {kMethodList, 3}, {kAudioList, 0}};

TEST_F(EpisodesCapacity, TheFirstEpisodesThatFitTheBox)
{
    StartWithProfile(LongProfile());
    for (const auto& choice : kLengthChoices) {
        SCOPED_TRACE(std::to_string(choice.List) + "/" + std::to_string(choice.Index));
        Choose(app, choice.List, choice.Index);
        Choose(app, kTitleList, kEpisodesItem);
        const int fit = ExpectFirstThatFit();
        printf("list %d item %d: %d of %d fit, %d bytes\n", choice.List, choice.Index, fit, kCount,
               static_cast<int>(Params().size()));
        EXPECT_LT(fit, kCount);
    }

    // Convert writes the files of those in the text, and says so.
    Choose(app, kMethodList, 2);
    Choose(app, kTitleList, kEpisodesItem);
    const int fit = static_cast<int>(PartsOf(Params(), false).Items.size());
    ClickAsync(app, 6);
    WaitForVlcCall(1);
    ExpectIdle();
    EXPECT_EQ(0, CountBoxes(app));
    for (int title = 2; title <= kCount + 1; ++title) {
        EXPECT_EQ(title <= fit + 1 ? 256 * 1024 : -1, FileBytes(File(2, title))) << title;
        RemoveFile(File(2, title));
    }
    const int tenths = (fit * 25 + 5) / 10;  // of a MB: 256 KB each
    EXPECT_EQ("Written: " + std::to_string(fit) + " files (" + std::to_string(tenths / 10) + "." +
                  std::to_string(tenths % 10) + " MB) on the desktop (the index of " +
                  std::to_string(fit) + " of them could not be completed: seeking in a browser "
                  "may show the wrong picture)",
              Status());
}

// The item and the status follow every choice that changes how many fit.
TEST_F(EpisodesCapacity, TheItemAndTheStatusFollowAMethodOrTrackChoice)
{
    StartWithProfile(LongProfile());
    for (const auto& choice : kLengthChoices) {
        SCOPED_TRACE(std::to_string(choice.List) + "/" + std::to_string(choice.Index));
        Choose(app, choice.List, choice.Index);
        ExpectFirstThatFit();
    }
}

// The failure box lists a dozen of the missing files and counts the rest.
TEST_F(EpisodesCapacity, TheBoxListsTwelveMissingFilesAndCountsTheRest)
{
    ExpectTwelveListed();
}

class EpisodesCapacityGerman : public EpisodesCapacity {
protected:
    void SetUp() override
    {
        EpisodesCapacity::SetUp();
        German = true;
    }
};

TEST_F(EpisodesCapacityGerman, TheFirstEpisodesThatFitTheBox)
{
    StartWithProfile(LongProfile());
    for (int method : {0, 2}) {
        SCOPED_TRACE(method);
        Choose(app, kMethodList, method);
        Choose(app, kTitleList, kEpisodesItem);
        EXPECT_LT(ExpectFirstThatFit(), kCount);
    }
}

TEST_F(EpisodesCapacityGerman, TheBoxListsTwelveMissingFilesAndCountsTheRest)
{
    ExpectTwelveListed();
}

}  // namespace
}  // namespace e2e
