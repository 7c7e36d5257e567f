// The plan from plain values: what the window shows and runs for a film
// disc, a series disc, a drive not read and a file, and a fuzz run over the
// window's values. The discs are the reader's, authored by dvdauthor
// (tests/dvdinfo/make_discs.py), read as the program reads them.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/dvdinfo/FakeDisc.h"
#include "dvdinfo/TitleKinds.h"
#include "plan/Plan.h"
#include "plan/Reports.h"
#include "vlccmd/RunStatus.h"

namespace {

// The disc as read; a series of seconds (episodes-in-title) with the
// episodes' minimum lowered, as for the tests' short discs.
const DiscInfo& AuthoredDisc(const char* name)
{
    static std::map<std::string, DiscInfo> read;
    DiscInfo& info = read[name];
    if (!info.Read) {
        const char* build = getenv("TESMORA_BUILD");
        FakeDisc disc;
        EXPECT_TRUE(LoadDiscFolder(std::string(build ? build : ".") + "/dvdinfo-discs/" + name, &disc));
        info = ReadChecked(&disc);
        if (strcmp(name, "episodes-in-title") == 0)
            SetEpisodes(&info, 10);
    }
    return info;
}

PlanInputs Inputs()
{
    PlanInputs in;
    in.VideoFile = "";
    in.DriveText = "D:";
    in.DriveInt = 1;
    in.TitleInt = 0;
    in.AudioInt = in.SubInt = 0;
    in.Method = 2;
    in.PalMode = 1;
    in.AudioCodecSpec = "mp4a,ab=128,channels=2";
    in.OutputFolder = "C:\\Users\\user\\Desktop";
    in.DiscDrive = 'D';
    in.Label = "SERIES_S1";
    in.German = false;
    in.Deinterlace = false;
    return in;
}

std::vector<std::string> OutputPaths(const Plan& plan)
{
    std::vector<std::string> paths;
    for (int i = 0; i < PlanOutputCount(plan); ++i) {
        char path[kPathTextCap];
        PlanOutputPath(plan, i, path, sizeof path);
        paths.push_back(path);
    }
    return paths;
}

std::vector<int> ItemTitles(const Plan& plan)
{
    std::vector<int> titles;
    for (int i = 0; i < plan.ItemCount; ++i)
        titles.push_back(plan.Items[i].Title);
    return titles;
}

const char kMp4[] = "C:\\Users\\user\\Desktop\\Tesmora-Transcoded.mp4";

struct Case {
    const char* Name;
    const char* Disc;  // "series", "film", or NULL for none read
    void (*Adjust)(PlanInputs*);
    bool DiscKnown;
    int FollowedTitle;
    int DiscPalMode;
    std::vector<int> Items;  // the titles of a run of several
    const char* EpisodesItem;
    std::vector<std::string> Outputs;
    const char* Status;
    const char* TextHolds;  // a piece of the Parameters text
    const char* PlaySource;
    const char* OffDiscLocation;
};

const Case kCases[] = {
    {"film, its longest title", "film", [](PlanInputs* in) { in->TitleInt = 2; }, true, 1, 1, {}, "",
     {kMp4}, "DVD in D: 4 titles, the longest is 1 (0:55:00)",
     "\"dvdsimple:///D:#1:0-1:0\" :stop-time=", "\"dvdsimple:///D:#1:0\" ", ""},
    {"film, a title above its last", "film", [](PlanInputs* in) { in->TitleInt = 9; }, true, 8, -1,
     {}, "", {kMp4}, "DVD in D: 4 titles, the longest is 1 (0:55:00)",
     "\"dvdsimple:///D:#8:0-8:0\" --sout-all", "\"dvdsimple:///D:#8:0\" ",
     "\"dvdsimple:///D:#8:0-8:0\""},
    {"series, its episodes", "series", [](PlanInputs* in) { in->TitleInt = kEpisodesIndex; }, true,
     2, 1, {2, 3, 4, 5}, "Episodes 2-5",
     {"C:\\Users\\user\\Desktop\\SERIES_S1-02.mp4", "C:\\Users\\user\\Desktop\\SERIES_S1-03.mp4",
      "C:\\Users\\user\\Desktop\\SERIES_S1-04.mp4", "C:\\Users\\user\\Desktop\\SERIES_S1-05.mp4"},
     "DVD in D: 9 titles, 4 episodes of 0:03 (last item under Title)",
     "\"dvdsimple:///D:#5:0-5:0\" :stop-time=", "\"dvdsimple:///D:#2:0\" ", ""},
    {"series, in German, one title", "series",
     [](PlanInputs* in) {
         in->TitleInt = 4;
         in->German = true;
     },
     true, 3, 1, {}, "Folgen 2-5", {kMp4},
     "DVD in D: 9 Titel, 4 Folgen zu 0:03 (letzter Eintrag unter Titel)",
     "\"dvdsimple:///D:#3:0-3:0\" :stop-time=", "\"dvdsimple:///D:#3:0\" ", ""},
    {"series, the Episodes item as a file's source", "series",
     [](PlanInputs* in) {
         in->TitleInt = kEpisodesIndex;
         in->VideoFile = "C:\\Videos\\Film.vob";
     },
     false, 0, -1, {}, "", {kMp4}, "-", "-vvv \"C:\\Videos\\Film.vob\" --sout-all",
     "-vvv \"C:\\Videos\\Film.vob\" ", ""},
    {"a drive not read", NULL, [](PlanInputs* in) { in->TitleInt = 3; }, false, 2, -1, {}, "",
     {kMp4}, "-", "\"dvdsimple:///D:#2:0-2:0\" --sout-all", "\"dvdsimple:///D:#2:0\" ", ""},
    {"a disc read in another drive", "series",
     [](PlanInputs* in) {
         in->DriveText = "E:";
         in->TitleInt = kEpisodesIndex;
     },
     false, 0, -1, {}, "", {kMp4}, "-", "-vvv \"dvdsimple:///E:\" --sout-all", "\"dvdsimple:///E:\" ",
     ""},
    {"the MP3 of a track", "film",
     [](PlanInputs* in) {
         in->Method = 4;
         in->AudioInt = 3;
     },
     true, -1, 1, {}, "", {"C:\\Users\\user\\Desktop\\Tesmora-Audio-track-2.mp3"},
     "DVD in D: 4 titles, the longest is 1 (0:55:00)", ":audio-track=2 ", "\"dvdsimple:///D:\" ", ""},
};

TEST(Plan, WhatTheWindowShowsAndRunsForEachSource)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        PlanInputs in = Inputs();
        c.Adjust(&in);
        static Plan plan;
        MakePlan(in, c.Disc != NULL ? &AuthoredDisc(c.Disc) : NULL, &plan);
        EXPECT_EQ(c.DiscKnown, plan.Disc != NULL);
        EXPECT_EQ(c.FollowedTitle, plan.FollowedTitle);
        EXPECT_EQ(c.DiscPalMode, plan.DiscPalMode);
        EXPECT_EQ(c.Items, ItemTitles(plan));
        EXPECT_STREQ(c.EpisodesItem, plan.EpisodesItem);
        EXPECT_EQ(c.Outputs, OutputPaths(plan));
        EXPECT_STREQ(c.Status, plan.Status);
        EXPECT_NE(nullptr, strstr(plan.Text, c.TextHolds)) << plan.Text;
        EXPECT_STREQ(c.PlaySource, plan.PlaySource);
        EXPECT_STREQ(c.OffDiscLocation, plan.OffDiscLocation);
        // Each item ends before its title does, and counts by its length.
        for (int i = 0; i < plan.ItemCount; ++i) {
            const DiscTitle& title = plan.Disc->Titles[plan.Items[i].Title - 1];
            EXPECT_EQ(title.Milliseconds, plan.Items[i].Milliseconds);
            EXPECT_GT(plan.Items[i].StopMilliseconds, title.Milliseconds - 1300);
            EXPECT_LT(plan.Items[i].StopMilliseconds, title.Milliseconds);
        }
    }
}

// The Episodes item offers as many as fit the Parameters box, and Convert
// runs exactly those; a method outside the five composes nothing, runs
// nothing and offers every episode.
TEST(Plan, TheEpisodesOfferedAreThoseWhoseTextsFit)
{
    PlanInputs in = Inputs();
    in.TitleInt = kEpisodesIndex;
    // Each pair of backslashes is four in the text, escaped twice: 2,970
    // bytes of each item's 3,000 or so.
    std::string deep = "C:";
    for (int i = 0; i < 330; ++i)
        deep += "\\\\x";
    in.OutputFolder = deep.c_str();
    static Plan plan;
    MakePlan(in, &AuthoredDisc("series"), &plan);
    EXPECT_GE(plan.OfferedEpisodes, 1);
    EXPECT_LT(plan.OfferedEpisodes, 4);
    EXPECT_EQ(plan.OfferedEpisodes, plan.ItemCount);
    EXPECT_NE(nullptr, strstr(plan.Status, " fit (last item under Title)")) << plan.Status;
    EXPECT_EQ(std::string("Episodes 2-") + std::to_string(plan.OfferedEpisodes + 1),
              plan.EpisodesItem);

    in.Method = 7;
    MakePlan(in, &AuthoredDisc("series"), &plan);
    EXPECT_EQ(4, plan.OfferedEpisodes);
    EXPECT_STREQ("", plan.Text);
    EXPECT_STREQ("", plan.OutputFile);
    EXPECT_EQ(0, plan.ItemCount);
}

std::vector<unsigned long> Chapters(const Plan& plan, int index)
{
    const unsigned long* times = NULL;
    const int count = PlanChapters(plan, index, &times);
    return std::vector<unsigned long>(times, times + count);
}

// A series in one title: an item for each episode from its first chapter
// on, stopped where VLC's time reaches the next episode's first cell, with
// the episode's own chapters from 0; the last one ends as the title does.
TEST(Plan, ASeriesInOneTitleConvertsEpisodeByEpisode)
{
    PlanInputs in = Inputs();
    in.TitleInt = kEpisodesIndex;
    in.Label = "EITS";
    static Plan plan;
    MakePlan(in, &AuthoredDisc("episodes-in-title"), &plan);
    ASSERT_EQ(6, plan.ItemCount);
    EXPECT_EQ(1, plan.FollowedTitle);
    EXPECT_STREQ("Episodes 1-6", plan.EpisodesItem);
    EXPECT_STREQ("DVD in D: 2 titles, 6 episodes of 0:00 in title 1 (last item under Title)",
                 plan.Status);
    EXPECT_STREQ("\"dvdsimple:///D:#1:1\" ", plan.PlaySource);
    const int chapters[] = {1, 3, 6, 8, 11, 13};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(1, plan.Items[i].Title);
        EXPECT_EQ(chapters[i], plan.Items[i].Chapter);
        EXPECT_EQ(i + 1, plan.Items[i].Number);
    }
    // 80 s over 515 sectors: episode 1's 77 sectors end at 11.961 s.
    EXPECT_EQ(11941, plan.Items[0].StopMilliseconds);
    EXPECT_EQ(80000 * 511 / 515 - 20, plan.Items[5].StopMilliseconds);
    EXPECT_NE(nullptr, strstr(plan.Text, "-vvv --sout-all --sout-x264-lookahead=0 --sout-mux-caching=5000 "
                                        "\"dvdsimple:///D:#1:1-1:0\" :stop-time=11.941 :sout="));
    EXPECT_NE(nullptr, strstr(plan.Text, "\"dvdsimple:///D:#1:13-1:0\" :stop-time=79.358 :sout="));
    EXPECT_EQ("C:\\Users\\user\\Desktop\\EITS-06.mp4", OutputPaths(plan)[5]);
    // Each chapter's first frame shows a frame after the cells before it.
    EXPECT_EQ((std::vector<unsigned long>{0, 6040}), Chapters(plan, 0));
    EXPECT_EQ((std::vector<unsigned long>{0, 4240, 9640}), Chapters(plan, 1));
    // VLC's position in the title tells the item, and how far it is.
    EXPECT_EQ(0, PlanItemPlayed(plan, 0, 1000));
    EXPECT_EQ(0, PlanItemPlayed(plan, 0, 1494));
    EXPECT_EQ(1, PlanItemPlayed(plan, 0, 1495));  // 77 of 515 sectors
    EXPECT_EQ(5, PlanItemPlayed(plan, 0, 9900));
    EXPECT_EQ(15, PlanPercent(plan, 1, 1495));  // episode 1's 12 s of 80 whole

    // The MPEG-2 ends each episode there too, but the last, at the title's end.
    in.Method = 1;
    MakePlan(in, &AuthoredDisc("episodes-in-title"), &plan);
    EXPECT_NE(nullptr, strstr(plan.Text, "\"dvdsimple:///D:#1:1-1:0\" :stop-time=11.941 :sout="));
    EXPECT_NE(nullptr, strstr(plan.Text, "\"dvdsimple:///D:#1:13-1:0\" :sout="));
    EXPECT_TRUE(Chapters(plan, 0).empty());
}

// A film's title carries its chapters; a file, and the other methods, none.
TEST(Plan, TheMp4OfATitleCarriesItsChapters)
{
    PlanInputs in = Inputs();
    in.TitleInt = 2;
    static Plan plan;
    MakePlan(in, &AuthoredDisc("chapters5"), &plan);
    EXPECT_EQ(5u, Chapters(plan, 0).size());
    EXPECT_EQ(0u, Chapters(plan, 0)[0]);
    // A frame later than the first cell's 1.2 s; two with method 4's frame rate.
    EXPECT_EQ(1240u, Chapters(plan, 0)[1]);
    in.Method = 3;
    MakePlan(in, &AuthoredDisc("chapters5"), &plan);
    EXPECT_EQ(1280u, Chapters(plan, 0)[1]);
    in.VideoFile = "C:\\Videos\\Film.vob";
    MakePlan(in, &AuthoredDisc("chapters5"), &plan);
    EXPECT_TRUE(Chapters(plan, 0).empty());
}

TEST(Plan, ProgressCountsTheSetByTheItemsLengths)
{
    PlanInputs in = Inputs();
    in.TitleInt = kEpisodesIndex;
    static Plan plan;
    MakePlan(in, &AuthoredDisc("series"), &plan);
    ASSERT_EQ(4, plan.ItemCount);
    EXPECT_EQ(3, PlanItemPlayed(plan, 4, 5000));  // VLC counts title 5 as 4
    EXPECT_EQ(-1, PlanItemPlayed(plan, 0, 5000));
    // Episodes of 185, 200, 215 and 230 s: the first two whole, the third half.
    EXPECT_EQ((185 + 200 + 107) * 100 / 830, PlanPercent(plan, 2, 5000));
    EXPECT_EQ(kNoPercent, PlanPercent(plan, 2, kNoPercent));
    EXPECT_TRUE(PlanWritesMp4(plan));
}

TEST(Plan, ReportsSayWhatHappened)
{
    char text[512];
    ComposeWrittenStatus(false, "C:\\Users\\user\\Desktop\\SERIES_S1-02.mp4", true, 4,
                         1503238553ull, text, sizeof text);
    EXPECT_STREQ("Written: 4 files (1.4 GB) on the desktop", text);
    ComposeWrittenStatus(true, "D:\\Filme\\Tesmora-Transcoded.mp4", false, 1, 12897484ull, text,
                         sizeof text);
    EXPECT_STREQ("Geschrieben: D:\\Filme\\Tesmora-Transcoded.mp4 (12,3 MB)", text);
    ComposeConvertStatus(false, 1, 4, 34, text, sizeof text);
    EXPECT_STREQ("Converting 2 of 4 . . . 34 %    [wait or interrupt VLC to stop]", text);
    ComposeOverwriteQuestion(false, 2, 4, "C:\\x-02.mp4", text, sizeof text);
    EXPECT_STREQ("2 of the 4 files already exist, the first:\r\n\r\nC:\\x-02.mp4\r\n\r\nOverwrite them?",
                 text);
}

// Any values the window may hold: every text within its buffer, whole, and
// the counts within their bounds.
TEST(Plan, FuzzedWindowValues)
{
    std::mt19937 random(20270104);
    const DiscInfo* discs[] = {NULL, &AuthoredDisc("series"), &AuthoredDisc("film")};
    const char* drives[] = {"D:", "E:", "- ", "", "d:", "Z:"};
    auto number = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    auto someText = [&](size_t most) {
        std::string text(static_cast<size_t>(number(0, static_cast<int>(most))), 'x');
        for (char& c : text)
            c = static_cast<char>(number(1, 255));
        return text;
    };
    static Plan plan;
    for (int round = 0; round < 3000; ++round) {
        PlanInputs in = Inputs();
        const std::string file = number(0, 3) == 0 ? someText(777) : "";
        const std::string folder = someText(number(0, 9) == 0 ? 1100 : 300);
        const std::string label = someText(40);
        const std::string codec = someText(255);
        in.VideoFile = file.c_str();
        in.DriveText = drives[number(0, 5)];
        in.DriveInt = number(-2, 3);
        in.TitleInt = number(0, 9) == 0 ? number(-2147483647, 2147483647) : number(-1, 67);
        in.AudioInt = number(-1, 66);
        in.SubInt = number(-1, 66);
        in.Method = number(-1, 5);
        in.PalMode = number(-1, 3);
        in.AudioCodecSpec = codec.c_str();
        in.OutputFolder = folder.c_str();
        in.DiscDrive = "DEZ"[number(0, 2)];
        in.Label = label.c_str();
        in.German = number(0, 1) == 1;
        in.Deinterlace = number(0, 1) == 1;
        MakePlan(in, discs[number(0, 2)], &plan);
        ASSERT_LT(strlen(plan.Text), sizeof plan.Text);
        ASSERT_LT(strlen(plan.Status), sizeof plan.Status);
        ASSERT_LT(strlen(plan.EpisodesItem), sizeof plan.EpisodesItem);
        ASSERT_LT(strlen(plan.OutputFile), sizeof plan.OutputFile);
        ASSERT_LT(strlen(plan.PlaySource), sizeof plan.PlaySource);
        ASSERT_GE(plan.ItemCount, 0);
        ASSERT_LE(plan.ItemCount, plan.OfferedEpisodes);
        ASSERT_TRUE(plan.EpisodesChosen || plan.ItemCount == 0);
        for (const std::string& path : OutputPaths(plan))
            ASSERT_LT(path.size(), static_cast<size_t>(kPathTextCap));
    }
}

}  // namespace
