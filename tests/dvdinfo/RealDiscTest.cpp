// The reader over the tables of real discs, authored by dvdauthor
// (tests/dvdinfo/make_discs.py): the backup copies standing in for damaged
// files, and a seeded fuzz run over mutated copies of their IFO files.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "FakeDisc.h"
#include "Fuzz.h"
#include "dvdinfo/Pictures.h"
#include "dvdinfo/TitleKinds.h"

namespace {

const char* const kDiscs[] = {"pal-sets",  "ntsc-sets",  "max-streams",       "series",     "film",
                              "chapters5", "chapters12", "episodes-in-title", "interlaced", "progressive"};

FakeDisc LoadDisc(const char* name)
{
    const char* build = getenv("TESMORA_BUILD");
    std::string folder = std::string(build ? build : ".") + "/dvdinfo-discs/" + name;
    FakeDisc disc;
    EXPECT_TRUE(LoadDiscFolder(folder, &disc, true)) << "no disc in " << folder;
    return disc;
}

bool Same(const DiscInfo& a, const DiscInfo& b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

TEST(DiscInfoRealDiscs, EachIsReadWholeAndEverySectorAskedForOnce)
{
    for (const char* name : kDiscs) {
        SCOPED_TRACE(name);
        FakeDisc disc = LoadDisc(name);
        DiscInfo info = ReadChecked(&disc);
        ASSERT_TRUE(info.Read);
        for (int t = 0; t < info.TitleCount; ++t) {
            const DiscTitle& title = info.Titles[t];
            EXPECT_TRUE(title.Known) << "title " << t + 1;
            EXPECT_EQ(kVobRead, title.Picture.Read) << "title " << t + 1;
            EXPECT_NE(kPictureUnknown, title.Picture.Kind) << "title " << t + 1;
        }
        EXPECT_EQ(0, disc.AskedAgain);
        for (const auto& asked : disc.Asked)
            EXPECT_EQ(std::string::npos, asked.first.find(".BUP")) << asked.first;
    }
}

TEST(DiscInfoRealDiscs, TheBackupCopiesStandInForDamagedFiles)
{
    using Mutation = std::function<void(FakeDisc&)>;
    auto fill = [](const char* name, size_t from, size_t to, unsigned char byte) {
        return [=](FakeDisc& d) {
            Bytes& f = d.Files.at(name);
            for (size_t i = from; i < to && i < f.size(); ++i)
                f[i] = byte;
        };
    };
    struct Case {
        const char* What;
        Mutation Edit;
    } cases[] = {
        {"VIDEO_TS.IFO removed", [](FakeDisc& d) { d.Files.erase("VIDEO_TS.IFO"); }},
        {"VIDEO_TS.IFO zeroed", fill("VIDEO_TS.IFO", 0, 1 << 20, 0)},
        {"VIDEO_TS.IFO cut to its first sector",
         [](FakeDisc& d) { d.Files.at("VIDEO_TS.IFO").resize(2048); }},
        {"the title table of VIDEO_TS.IFO unreadable", fill("VIDEO_TS.IFO", 2048, 4096, 0xFF)},
        {"VTS_01_0.IFO removed", [](FakeDisc& d) { d.Files.erase("VTS_01_0.IFO"); }},
        {"VTS_01_0.IFO cut inside its streams",
         [](FakeDisc& d) { d.Files.at("VTS_01_0.IFO").resize(0x260); }},
        {"every sector of VTS_01_0.IFO but the first unreadable",
         fill("VTS_01_0.IFO", 2048, 1 << 20, 0xFF)},
        {"the program chains of VTS_01_0.IFO zeroed",
         [](FakeDisc& d) {
             Bytes& f = d.Files.at("VTS_01_0.IFO");
             size_t chains = TableAt(f, kChainTableField);
             for (size_t i = chains + 8; i < f.size(); ++i)
                 f[i] = 0;
         }},
        {"every .IFO removed",
         [](FakeDisc& d) {
             for (auto it = d.Files.begin(); it != d.Files.end();)
                 it = it->first.find(".IFO") != std::string::npos ? d.Files.erase(it) : ++it;
         }},
    };
    for (const char* name : kDiscs) {
        FakeDisc intact = LoadDisc(name);
        DiscInfo expected = ReadChecked(&intact);
        ASSERT_TRUE(expected.Read);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ", " + c.What);
            FakeDisc disc = intact;
            c.Edit(disc);
            DiscInfo info = ReadChecked(&disc);
            EXPECT_TRUE(Same(expected, info));
        }
    }
}

TEST(DiscInfoRealDiscs, WithoutAGoodCopyTheDiscOrItsTitleSetIsUnread)
{
    FakeDisc intact = LoadDisc("pal-sets");
    DiscInfo expected = ReadChecked(&intact);

    FakeDisc noMain = intact;
    noMain.Files.erase("VIDEO_TS.IFO");
    noMain.Files.at("VIDEO_TS.BUP").resize(100);
    EXPECT_FALSE(ReadChecked(&noMain).Read);

    // Title 3 is the one title of title set 2.
    FakeDisc noSet = intact;
    noSet.Files.erase("VTS_02_0.IFO");
    noSet.Files.at("VTS_02_0.BUP")[0] = 'X';
    DiscInfo info = ReadChecked(&noSet);
    ASSERT_TRUE(info.Read);
    EXPECT_FALSE(info.TitleSets[1].Read);
    EXPECT_FALSE(info.Titles[2].Known);
    EXPECT_EQ(2, info.Titles[2].TitleSet);
    expected.Titles[2] = info.Titles[2];
    expected.TitleSets[1] = info.TitleSets[1];
    EXPECT_TRUE(Same(expected, info));
}

unsigned Get16At(const Bytes& file, size_t at)
{
    return file.at(at) << 8 | file.at(at + 1);
}

// Where the playback time of set title k's program chain stands.
size_t TimeOfSetTitle(const Bytes& vts, int k)
{
    size_t chapters = TableAt(vts, kChapterTableField);
    unsigned chain = Get16At(vts, chapters + Get32At(vts, chapters + 8 + 4 * (k - 1)));
    size_t chains = TableAt(vts, kChainTableField);
    return chains + Get32At(vts, chains + 8 + 8 * (chain - 1) + 4) + 4;
}

// The disc with its first title made unknowable by its chapter count in
// both copies of the main table, and its time damaged in both copies of its
// title set's table: such a title is unknown on the intact disc.
FakeDisc WithUnknowableFirstTitle(FakeDisc disc, unsigned chapters)
{
    for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP"})
        Put16(disc.Files.at(name), TableAt(disc.Files.at(name), kTitleTableField) + 8 + 2, chapters);
    for (const char* name : {"VTS_01_0.IFO", "VTS_01_0.BUP"})
        disc.Files.at(name)[TimeOfSetTitle(disc.Files.at(name), 1)] = 0xAA;
    return disc;
}

TEST(DiscInfoRealDiscs, ATitleThatCannotBeKnownDoesNotWeighInTheChoiceOfCopy)
{
    // Title 1 and 2 are set 1's; the damaged .IFO reads title 1, which
    // cannot be known, and loses title 2, which the .BUP holds intact.
    for (unsigned chapters : {0u, 1000u}) {
        SCOPED_TRACE(chapters);
        FakeDisc authored = LoadDisc("pal-sets");
        FakeDisc intact = WithUnknowableFirstTitle(authored, chapters);
        DiscInfo expected = ReadChecked(&intact);
        ASSERT_FALSE(expected.Titles[0].Known);
        ASSERT_TRUE(expected.Titles[1].Known);
        FakeDisc damaged = intact;
        Bytes& ifo = damaged.Files.at("VTS_01_0.IFO");
        size_t first = TimeOfSetTitle(ifo, 1);
        ifo[first] = authored.Files.at("VTS_01_0.IFO")[first];
        ifo[TimeOfSetTitle(ifo, 2)] = 0xAA;
        DiscInfo info = ReadChecked(&damaged);
        EXPECT_TRUE(Same(expected, info));
        EXPECT_EQ(1, damaged.Asked.count("VTS_01_0.BUP@0"));
    }
}

TEST(DiscInfoRealDiscs, ADamagedIfoBesideAnIntactBackupLosesNoTitle)
{
    std::vector<FakeDisc> seeds;
    for (const char* name : kDiscs) {
        seeds.push_back(LoadDisc(name));
        seeds.push_back(WithUnknowableFirstTitle(LoadDisc(name), 0));
        seeds.push_back(WithUnknowableFirstTitle(LoadDisc(name), 1000));
    }
    ASSERT_FALSE(HasFailure());
    const unsigned kSeed = 20261224;
    const int kRounds = 5000;
    int lost = FuzzDamagedIfo(seeds, kSeed, kRounds);
    printf("fuzz: seed %u, %d rounds with the title sets' .IFO damaged\n", kSeed, kRounds);
    EXPECT_EQ(0, lost);
}

TEST(DiscInfoRealDiscs, SeededFuzzOverMutatedTables)
{
    std::vector<FakeDisc> seeds;
    for (const char* name : kDiscs)
        seeds.push_back(LoadDisc(name));
    ASSERT_FALSE(HasFailure());

    const unsigned kSeed = 20261222;
    const int kRounds = 20000;
    auto start = std::chrono::steady_clock::now();
    FuzzOutcome outcome = FuzzReader(seeds, kSeed, kRounds);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("fuzz: seed %u, %d rounds in %.1f s: %d with a valid main table, %d titles known, "
           "%d unknown, %d asked for a .BUP, at most %d reads in one; %d pictures told, %d VOBs "
           "given up, %d chapter maps\n",
           kSeed, outcome.Rounds, seconds, outcome.Read, outcome.Known, outcome.Unknown,
           outcome.FromBackup, outcome.MostReads, outcome.PicturesTold, outcome.VobsGivenUp,
           outcome.ChapterMaps);
    ASSERT_EQ(kRounds, outcome.Rounds);
    // The mutations reach every path: most discs still read, many titles
    // damaged, the copies often wanted.
    EXPECT_GT(outcome.Read, kRounds / 2);
    EXPECT_GT(outcome.Unknown, kRounds / 20);
    EXPECT_GT(outcome.FromBackup, kRounds / 10);
    EXPECT_LT(outcome.Read, kRounds);
    // And the VOBs': pictures told, VOBs given up, chapters placed.
    EXPECT_GT(outcome.PicturesTold, kRounds);
    EXPECT_GT(outcome.VobsGivenUp, kRounds / 5);
    EXPECT_GT(outcome.ChapterMaps, kRounds);
}

// What the titles of a series disc and of a film disc are to each other, as
// tests/media/discs.py authored them: the series' own copy of its four
// episodes and their "play all" over the episodes' cells, a duplicate of
// episode 2, an extra and a short title; the film's featurettes, alike in
// length but too little of the disc to be episodes.
TEST(DiscInfoRealDiscs, DuplicatesPlayAllTitlesAndEpisodesAsAuthored)
{
    struct Case {
        const char* Disc;
        std::vector<int> DuplicateOf;          // by title, 0 for none
        std::vector<std::vector<int>> Parts;  // by title
        std::vector<int> Episodes;
        std::vector<int> Seconds;
    } cases[] = {
        {"series",
         {0, 0, 0, 0, 0, 0, 3, 0, 0},
         {{2, 3, 4, 5}, {}, {}, {}, {}, {2, 3, 4, 5}, {}, {}, {}},
         {2, 3, 4, 5},
         {830, 185, 200, 215, 230, 830, 200, 60, 10}},
        {"film", {0, 0, 0, 0}, {{}, {}, {}, {}}, {}, {3300, 480, 600, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Disc);
        FakeDisc disc = LoadDisc(c.Disc);
        const DiscInfo info = ReadChecked(&disc);
        ASSERT_EQ(static_cast<int>(c.Seconds.size()), info.TitleCount);
        for (int t = 0; t < info.TitleCount; ++t) {
            const DiscTitle& title = info.Titles[t];
            SCOPED_TRACE(t + 1);
            EXPECT_EQ(c.Seconds[t] * 1000, title.Milliseconds);
            EXPECT_EQ(c.DuplicateOf[t], title.DuplicateOf);
            EXPECT_EQ(c.Parts[t], std::vector<int>(title.Parts, title.Parts + title.PartCount));
            EXPECT_GT(title.CellCount, 0);
        }
        EXPECT_EQ(c.Episodes, std::vector<int>(info.Episodes, info.Episodes + info.EpisodeCount));
    }
    // Title 6 plays the episodes' own cells; title 1 its copy of them.
    FakeDisc series = LoadDisc("series");
    const DiscInfo info = ReadChecked(&series);
    std::vector<DiscCell> episodes;
    for (int t = 2; t <= 5; ++t)
        episodes.insert(episodes.end(), info.Titles[t - 1].Cells,
                        info.Titles[t - 1].Cells + info.Titles[t - 1].CellCount);
    ASSERT_EQ(static_cast<size_t>(info.Titles[5].CellCount), episodes.size());
    EXPECT_EQ(0, memcmp(episodes.data(), info.Titles[5].Cells, episodes.size() * sizeof(DiscCell)));
    EXPECT_NE(info.Titles[0].TitleSet, info.Titles[1].TitleSet);
}

std::vector<int> Numbers(int from, int to)
{
    std::vector<int> numbers;
    for (int n = from; n <= to; ++n)
        numbers.push_back(n);
    return numbers;
}

// Chapters, cells and pictures as dvdauthor authors them: a chapter is a
// cell, a <vob> a VOB of its own whose cells count from 1; ffmpeg's
// default picture is a progressive sequence, its interlaced flags
// interlaced frames.
TEST(DiscInfoRealDiscs, ChaptersCellsAndPicturesAsAuthored)
{
    struct Case {
        const char* Disc;
        int Title;
        std::vector<int> Vobs;  // each cell's VOB ID; cells count from 1 in each
        int Picture;
    } cases[] = {
        {"chapters5", 1, {1, 1, 1, 1, 1}, kPictureProgressive},
        {"chapters12", 1, std::vector<int>(12, 1), kPictureProgressive},
        {"episodes-in-title", 1, {1, 1, 2, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6, 6, 6}, kPictureProgressive},
        {"episodes-in-title", 2, {7}, kPictureProgressive},
        {"series", 1, {1, 1, 2, 2, 2, 3, 4, 4}, kPictureProgressive},
        {"series", 7, {2, 2, 2}, kPictureProgressive},
        {"interlaced", 1, {1, 1}, kPictureInterlaced},
        {"progressive", 1, {1, 1}, kPictureProgressive},
        {"ntsc-sets", 2, {2, 2, 2, 2}, kPictureProgressive},  // the set's second VOB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Disc) + " title " + std::to_string(c.Title));
        FakeDisc disc = LoadDisc(c.Disc);
        const DiscInfo info = ReadChecked(&disc);
        const DiscTitle& title = info.Titles[c.Title - 1];
        ASSERT_EQ(static_cast<int>(c.Vobs.size()), title.CellCount);
        EXPECT_EQ(title.CellCount, title.ChainChapters);
        EXPECT_EQ(Numbers(0, title.CellCount - 1),
                  std::vector<int>(title.ChapterCells, title.ChapterCells + title.ChainChapters));
        unsigned sum = 0;
        for (int k = 0; k < title.CellCount; ++k) {
            const DiscCell& cell = title.Cells[k];
            EXPECT_EQ(c.Vobs[k], cell.VobId) << k;
            EXPECT_EQ(k == 0 || c.Vobs[k] != c.Vobs[k - 1] ? 1 : title.Cells[k - 1].CellId + 1, cell.CellId) << k;
            sum += cell.Milliseconds;
        }
        EXPECT_EQ(static_cast<unsigned>(title.Milliseconds), sum);
        EXPECT_FALSE(title.Partial);
        EXPECT_EQ(c.Picture, title.Picture.Kind);
        EXPECT_EQ(kVobRead, title.Picture.Read);
        EXPECT_EQ(c.Disc == std::string("ntsc-sets") ? 4 : 3, title.Picture.FrameRate);
        // The interlaced disc's 24th picture in coded order is shown after
        // one that comes later: 23 in a row.
        EXPECT_EQ(c.Disc == std::string("interlaced") ? kMaxScannedPictures - 1 : kMaxScannedPictures,
                  title.Picture.Pictures);
        const DiscTitleSet& set = info.TitleSets[title.TitleSet - 1];
        EXPECT_EQ(set.Standard == kStandardPal ? kSourceCamera : kSourceUnknown, set.Source);
    }
}

// The media tests' picture discs (tests/media/discs.py, made by the
// sample_discs fixture): each told as what it was made, from at least the
// ten pictures a cadence needs, though their 6 Mbit/s fill the bound of the
// read with 10 to 12. A hard telecine whose frames are all flagged
// interlaced cannot be told from video.
TEST(DiscInfoRealDiscs, ThePictureDiscsAreToldAsMade)
{
    struct Case {
        const char* Disc;
        int Kind;
        int FrameRate;
    } cases[] = {
        {"interlaced-pal", kPictureInterlaced, 3},
        {"interlaced-ntsc", kPictureInterlaced, 4},
        {"progressive-pal", kPictureProgressive, 3},
        {"telecine-soft", kPictureSoftPulldown, 4},
        {"telecine-hard", kPictureInterlaced, 4},
        {"telecine-hard-flagged", kPictureHardPulldown, 4},
    };
    const char* build = getenv("TESMORA_BUILD");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Disc);
        FakeDisc disc;
        ASSERT_TRUE(LoadDiscFolder(std::string(build ? build : ".") + "/media/" + c.Disc, &disc, true));
        const DiscInfo info = ReadChecked(&disc);
        ASSERT_EQ(1, info.TitleCount);
        const DiscPicture& picture = info.Titles[0].Picture;
        EXPECT_EQ(c.Kind, picture.Kind);
        EXPECT_EQ(kVobRead, picture.Read);
        EXPECT_EQ(c.FrameRate, picture.FrameRate);
        EXPECT_GE(picture.Pictures, kCadencePictures);
    }
}

// Six episodes in one title, each a VOB of 2 or 3 chapters (of 12 to 15 s),
// are the disc's episodes once the minimum lets them be; one VOB of 12
// chapters holds none, and the series' episodes are titles of their own,
// the titles over all of them "play all" titles, which are never taken.
TEST(DiscInfoRealDiscs, ASeriesInOneTitleByTheVobsOfItsChapters)
{
    struct Case {
        const char* Disc;
        int MinSeconds;
        int Title;
        std::vector<std::pair<int, int>> Runs;  // first chapter, chapters
    } cases[] = {
        {"episodes-in-title", kEpisodeMinSeconds, 0, {}},
        {"episodes-in-title", 10, 1, {{1, 2}, {3, 3}, {6, 2}, {8, 3}, {11, 2}, {13, 3}}},
        {"episodes-in-title", 13, 0, {}},  // four of six, 56 of 80 s
        {"chapters12", 1, 0, {}},
        {"chapters5", 1, 0, {}},
        {"series", 60, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Disc) + " " + std::to_string(c.MinSeconds));
        FakeDisc disc = LoadDisc(c.Disc);
        DiscInfo info = ReadChecked(&disc);
        int count = -1;
        DiscChapterRun runs[kMaxChainChapters];
        EXPECT_EQ(c.Title, FindChapterEpisodes(&info, c.MinSeconds, &count, runs));
        std::vector<std::pair<int, int>> found;
        for (int e = 0; e < count; ++e)
            found.push_back({runs[e].FirstChapter, runs[e].Chapters});
        EXPECT_EQ(c.Runs, found);
        SetEpisodes(&info, c.MinSeconds);
        EXPECT_EQ(c.Title, info.ChapterEpisodeTitle);
        EXPECT_EQ(static_cast<int>(c.Runs.size()), info.ChapterEpisodeCount);
    }
}

}  // namespace
