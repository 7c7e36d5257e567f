// Duplicates, "play all" titles and episodes, told from discs described by
// their titles alone: what each plays and how long it lasts.
#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "dvdinfo/DiscLabels.h"
#include "dvdinfo/TitleKinds.h"

namespace {

// Builds DVD descriptions in memory, runs the classifier over them and compares what it finds,
// written as short strings, with the expected text. Two builders feed the tables of cases: one
// makes titles from lengths and cell numbers, the other makes titles from chapters whose cells
// carry VOB IDs. Each builder fills one static disc that its next call overwrites, so a result has
// to be read before the next disc is described. Both classify the titles before looking for
// episodes, because duplicates and "play all" titles must not count as episodes.
const int kMinute = 60 * 1000;

// A title: its title set, its length in ms and its cells, each cell named by
// a number (cell n plays sectors 100n to 100n + 99); no cells: not known.
struct Described {
    int Set;
    int Ms;
    std::vector<int> Cells;
};

DiscInfo* Disc(const std::vector<Described>& titles)
{
    static DiscInfo disc;
    // The disc is static and still holds the previous case, so it is cleared first; otherwise old
    // cells and marks would leak into this one.
    memset(&disc, 0, sizeof disc);
    disc.Read = true;
    disc.TitleCount = static_cast<int>(titles.size());
    for (size_t t = 0; t < titles.size(); ++t) {
        DiscTitle& title = disc.Titles[t];
        title.TitleSet = titles[t].Set;
        title.Known = true;
        title.Chapters = 1;
        title.Milliseconds = titles[t].Ms;
        title.Seconds = titles[t].Ms / 1000;
        title.CellCount = static_cast<int>(titles[t].Cells.size());
        for (size_t c = 0; c < titles[t].Cells.size(); ++c) {
            // The bounds are inclusive: cell 12 plays sectors 1200 to 1299. Different cell numbers
            // therefore never overlap, and equal numbers in one title set are the same sectors.
            title.Cells[c].First = 100u * titles[t].Cells[c];
            title.Cells[c].Last = 100u * titles[t].Cells[c] + 99;
        }
    }
    // This must run before the search for episodes. In the series case title 7 lasts 3.5 minutes
    // like title 3, and only its mark as a duplicate keeps it out of "Episodes 2-5".
    ClassifyTitles(&disc);
    disc.EpisodeCount = FindEpisodes(&disc, kEpisodeMinSeconds, disc.Episodes);
    return &disc;
}

// What the disc's titles are, as the title list says it: "7=3" for a
// duplicate, "1=2-5" for a "play all", the episodes behind "|".
std::string Kinds(const DiscInfo* disc)
{
    std::string kinds;
    for (int t = 0; t < disc->TitleCount; ++t) {
        const DiscTitle& title = disc->Titles[t];
        char numbers[kListItemCap];
        const DiscWords words = {"", "", "", ""};
        FormatTitleItem(disc, t + 1, words, numbers, sizeof numbers);
        // The numbers are taken from the formatted item, so the text the user would see is tested
        // along with the marks. A marked title without "= " in its item gives "?", which fails the
        // comparison instead of reading through a null pointer.
        const char* said = strstr(numbers, "= ");
        if (title.DuplicateOf == 0 && title.PartCount == 0)
            continue;
        kinds += (kinds.empty() ? "" : " ") + std::to_string(t + 1) + "=" + (said ? said + 2 : "?");
    }
    char episodes[kListItemCap];
    const DiscWords words = {"", "", "Episodes", ""};
    FormatEpisodesItem(disc, disc->EpisodeCount, words, episodes, sizeof episodes);
    // The bar is written even when no title is marked and no episode found, so an empty result is
    // " |" and not an empty string.
    return kinds + " |" + (episodes[0] ? std::string(" ") + episodes : "");
}

int Min(double minutes)
{
    // The cast drops any fraction of a millisecond, so 3.25 minutes is 195000 ms.
    return static_cast<int>(minutes * kMinute);
}

// The case by length turns on single milliseconds. Titles 1 and 2 last 2460999 ms together: title
// 5 is 999 ms longer and counts as their "play all", title 6 is exactly 1000 ms shorter and does
// not. Title 4 is 1 ms from the sum of titles 1 and 3, but these are not in a row.
TEST(TitleKinds, ASeriesDiscAndAFilmDisc)
{
    struct Case {
        const char* Name;
        std::vector<Described> Titles;
        const char* Kinds;
    } cases[] = {
        {"a series disc: its own copy of the episodes, their play-all by cells, a duplicate",
         {{1, Min(3 + 3.5 + 3.25 + 3.75), {1}},
          {2, Min(3), {10, 11}},
          {2, Min(3.5), {12}},
          {2, Min(3.25), {13, 14, 15}},
          {2, Min(3.75), {16}},
          {2, Min(3 + 3.5 + 3.25 + 3.75), {10, 11, 12, 13, 14, 15, 16}},
          {2, Min(3.5), {12}},
          {3, Min(1), {20}},
          {3, 10000, {21}}},
         "1=2-5 6=2-5 7=3 | Episodes 2-5"},
        {"a film and three featurettes: 30 of 130 minutes are no episodes",
         {{1, Min(100), {1}}, {2, Min(8), {2}}, {2, Min(10), {3}}, {2, Min(12), {4}}},
         " |"},
        {"the same featurettes beside a shorter film are",
         {{1, Min(44), {1}}, {2, Min(8), {2}}, {2, Min(10), {3}}, {2, Min(12), {4}}},
         " | Episodes 2-4"},
        {"a play-all of titles not in a row, by cells",
         {{1, Min(20), {1}}, {1, Min(20), {2}}, {1, Min(20), {3}}, {1, Min(60), {1, 3, 2}}},
         "4=1+3+2 | Episodes 1-3"},
        {"cells of another title set are other sectors",
         {{1, Min(20), {1}}, {1, Min(21), {2}}, {2, Min(41.5), {1, 2}}},
         " | Episodes 1, 2"},
        {"one title's cells and more are neither",
         {{1, Min(20), {1}}, {1, Min(23), {1, 2}}, {1, Min(22), {3}}},
         " | Episodes 1-3"},
        {"a part is never itself a play-all",
         {{1, Min(20), {1}}, {1, Min(20), {2}}, {1, Min(40), {1, 2}}, {1, Min(20), {3}},
          {1, Min(60), {1, 2, 3}}},
         "3=1+2 5=1+2+4 | Episodes 1, 2, 4"},
        {"by length: less than a second from the sum, and only titles in a row",
         {{1, Min(20), {1}}, {1, Min(21) + 999, {2}}, {1, Min(22) + 500, {3}},
          {2, Min(20) + Min(22) + 500 + 1, {9}}, {2, Min(41) + 999 + 999, {8}},
          {2, Min(41) + 999 - 1000, {7}}},
         "5=1+2 | Episodes 1-3"},
        {"an opening beside an episode never makes an episode the sum of two",
         {{1, 10000, {1}}, {1, Min(3.01), {2}}, {1, Min(3.01) + 10000, {3}}, {1, Min(3.2), {4}},
          {1, Min(2.99) + Min(3), {5}}},
         " | Episodes 2-4"},
        {"nor a title shorter than an episode, however long the other",
         {{1, Min(25), {1}}, {1, Min(2.99), {2}}, {1, Min(27.99), {3}}, {1, Min(24), {4}}},
         " | Episodes 1, 3, 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Kinds reads the shared disc at once, before the next case overwrites it. As it returns a
        // std::string, the comparison is by content and not by pointer.
        EXPECT_EQ(c.Kinds, Kinds(Disc(c.Titles)));
    }
}

// For 30, 40 and 50 minutes the median is 40 and a quarter of it 10, so both ends just fit. For
// the share of playing time, 10 + 10 of 50 minutes is exactly 40 %, while 20 of 50.01 falls just
// below.
TEST(TitleKinds, EpisodesAreTheLargestGroupNearItsMedian)
{
    auto lengths = [](std::vector<double> minutes) {
        std::vector<Described> titles;
        // Every title gets a cell of its own, so titles of equal length, such as the two of three
        // minutes, are not taken for duplicates.
        int cell = 1;
        for (double m : minutes)
            titles.push_back({1, Min(m), {cell++}});
        return titles;
    };
    struct Case {
        const char* Name;
        std::vector<double> Minutes;
        const char* Episodes;
    } cases[] = {
        {"25 % below and above the median are in", {30, 40, 50}, " | Episodes 1-3"},
        {"just beyond is out", {29.99, 40, 50}, " | Episodes 2, 3"},
        {"an even group's median is between its middle two", {30, 36, 44, 50}, " | Episodes 1-4"},
        {"the largest group wins", {10, 10.5, 30, 31, 11, 12}, " | Episodes 1, 2, 5, 6"},
        {"of two groups of a size, the longer", {10, 10.5, 30, 31, 3, 2.9}, " | Episodes 3, 4"},
        {"under three minutes is no episode", {2.99, 2.99, 2.99}, " |"},
        {"three minutes is", {3, 3, 1}, " | Episodes 1, 2"},
        {"at least 40 % of all the titles play", {10, 10, 30}, " | Episodes 1, 2"},
        {"less is not enough", {10, 10, 30.01}, " |"},
        {"one title is no group", {45}, " |"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Episodes, Kinds(Disc(lengths(c.Minutes))));
    }
}

TEST(TitleKinds, TheEpisodesLengthIsTheirMedian)
{
    DiscInfo* disc = Disc({{1, Min(20), {1}}, {1, Min(22), {2}}, {1, Min(23), {3}}, {1, Min(25), {4}}});
    ASSERT_EQ(4, disc->EpisodeCount);
    // With four episodes the median lies halfway between the middle two, 22 and 23 minutes.
    EXPECT_EQ(Min(22.5), EpisodeMilliseconds(disc));
    char text[16];
    // The function takes seconds and rounds to the nearest minute: 1350 s is 22.5 minutes and
    // gives 0:23, 1349 s gives 0:22.
    FormatMinutes(Min(22.5) / 1000, text, sizeof text);
    EXPECT_STREQ("0:23", text);
    FormatMinutes(Min(22.49) / 1000, text, sizeof text);
    EXPECT_STREQ("0:22", text);
    FormatMinutes(125 * 60, text, sizeof text);
    EXPECT_STREQ("2:05", text);
}

// Long lists of numbers are cut between whole numbers, never inside one.
TEST(TitleKinds, LongListsEndWithWholeNumbers)
{
    // Episodes of 20 minutes at the odd numbers, extras of one at the even,
    // and a "play all" of the episodes.
    std::vector<Described> titles;
    // Title t plays cell t alone, so this one list serves as the cells of the "play all" and as
    // the numbers of its parts.
    std::vector<int> episodes;
    std::string parts;
    for (int t = 1; t <= 40; ++t) {
        titles.push_back({1, Min(t % 2 == 1 ? 20 : 1), {t}});
        if (t % 2 == 1) {
            episodes.push_back(t);
            parts += (parts.empty() ? "" : "+") + std::to_string(t);
        }
    }
    // Twenty times 20 minutes is 400 minutes, the 6:40:00 expected below.
    titles.push_back({1, Min(20) * 20, episodes});
    DiscInfo* disc = Disc(titles);
    // Titles are counted from 0 in the array and from 1 in the texts, so index 40 is title 41.
    ASSERT_EQ(20, disc->Titles[40].PartCount);
    ASSERT_EQ(20, disc->EpisodeCount);
    char item[kListItemCap];
    const DiscWords words = {" ch.", "longest", "Episodes", "(part)"};
    FormatTitleItem(disc, 41, words, item, sizeof item);
    EXPECT_EQ("41  6:40:00  1 ch.  longest  = " + parts, item);
    // The expected text has 47 characters and fills the 48 bytes exactly with its terminating
    // null.
    FormatTitleItem(disc, 41, words, item, 48);
    EXPECT_STREQ("41  6:40:00  1 ch.  longest  = 1+3+5+7+9+11+...", item);
    // Again an exact fit: 39 characters and the null.
    FormatEpisodesItem(disc, 20, words, item, 40);
    EXPECT_STREQ("Episodes 1, 3, 5, 7, 9, 11, 13, 15, ...", item);
    // The count limits the list to the first three of the twenty episodes. Nothing was cut for
    // want of room, so no dots follow.
    FormatEpisodesItem(disc, 3, words, item, sizeof item);
    EXPECT_STREQ("Episodes 1, 3, 5", item);
}

}  // namespace

// A title of chapters, each a list of cells (VOB ID, minutes).
using Chapter = std::vector<std::pair<int, double>>;

struct Chaptered {
    int Set;
    std::vector<Chapter> Chapters;
};

// The episodes of the disc's titles, as SetEpisodes finds them: "2: 1+2 3+1"
// for episodes in title 2 of chapters 1 and 2 and of chapter 3; "| 2, 3"
// for episode titles; "" for none.
std::string ChapterEpisodes(const std::vector<Chaptered>& titles, int minSeconds = kEpisodeMinSeconds)
{
    static DiscInfo disc;
    // Clearing also sets the cell counts and lengths to zero, which the loops below only add to.
    memset(&disc, 0, sizeof disc);
    disc.Read = true;
    disc.TitleCount = static_cast<int>(titles.size());
    // The sector runs on across all titles, so no two cells share sectors and a "play all" can
    // only be recognised here by its length.
    unsigned sector = 0;
    for (size_t t = 0; t < titles.size(); ++t) {
        DiscTitle& title = disc.Titles[t];
        title.TitleSet = titles[t].Set;
        title.Known = true;
        title.Chapters = static_cast<int>(titles[t].Chapters.size());
        title.ChainChapters = title.Chapters;
        for (size_t c = 0; c < titles[t].Chapters.size(); ++c) {
            // This is the index of the chapter's first cell, stored before its cells are added.
            // Chapters of 1, 2 and 1 cells give 0, 1 and 3.
            title.ChapterCells[c] = static_cast<unsigned char>(title.CellCount);
            for (const auto& piece : titles[t].Chapters[c]) {
                DiscCell& cell = title.Cells[title.CellCount++];
                cell.First = sector;
                cell.Last = sector + 99;
                sector += 100;
                cell.VobId = static_cast<unsigned short>(piece.first);
                cell.CellId = 1;
                cell.Milliseconds = static_cast<unsigned>(Min(piece.second));
                title.Milliseconds += Min(piece.second);
            }
        }
        title.Seconds = title.Milliseconds / 1000;
    }
    ClassifyTitles(&disc);
    SetEpisodes(&disc, minSeconds);
    std::string said;
    for (int e = 0; e < disc.EpisodeCount; ++e)
        said += (e ? ", " : "| ") + std::to_string(disc.Episodes[e]);
    // Zero stands for no title with episodes in its chapters, in which case no heading is written.
    if (disc.ChapterEpisodeTitle > 0)
        said += std::to_string(disc.ChapterEpisodeTitle) + ":";
    for (int e = 0; e < disc.ChapterEpisodeCount; ++e)
        said += " " + std::to_string(disc.ChapterEpisodes[e].FirstChapter) + "+" +
                std::to_string(disc.ChapterEpisodes[e].Chapters);
    return said;
}

// Chapters of count VOBs in a row, each VOB of chapters chapters of minutes.
std::vector<Chapter> Vobs(int count, int chapters, double minutes, int firstVob = 1)
{
    std::vector<Chapter> all;
    for (int v = 0; v < count; ++v) {
        // The minutes are those of a whole VOB, split evenly: Vobs(6, 3, 22) makes 18 chapters of
        // 22/3 minutes, with VOB IDs 1 to 6.
        for (int c = 0; c < chapters; ++c)
            all.push_back({{firstVob + v, minutes / chapters}});
    }
    return all;
}

std::vector<Chapter> Then(std::vector<Chapter> a, const std::vector<Chapter>& b)
{
    // The first list is a copy, so the caller's stays as it was. Chapters of the second are
    // numbered on from the first: after an opening of one chapter, the first episode starts at
    // chapter 2.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Four VOBs of 20 minutes beside one of 60 or more would fall short, but 80 of 100 minutes is
// enough. In the last case titles of 10 and 40 minutes add up to the 50 of title 3, which makes it
// a "play all" and bars its five VOBs.
TEST(TitleKinds, ASeriesInOneTitleIsItsChaptersByVob)
{
    const Chaptered extra = {2, Vobs(1, 1, 4, 9)};
    struct Case {
        const char* Name;
        std::vector<Chaptered> Titles;
        const char* Episodes;
    } cases[] = {
        {"six VOBs of three chapters", {{1, Vobs(6, 3, 22)}, extra}, "1: 1+3 4+3 7+3 10+3 13+3 16+3"},
        {"an opening too short to be one", {{1, Then(Vobs(1, 1, 1), Vobs(4, 2, 22, 2))}, extra},
         "1: 2+2 4+2 6+2 8+2"},
        {"a recap between them that is not near their median",
         {{1, Then(Then(Vobs(2, 2, 22), Vobs(1, 1, 5, 3)), Vobs(2, 2, 22, 4))}, extra},
         "1: 1+2 3+2 6+2 8+2"},
        {"together less than 80 % of the title: a bonus of an hour",
         {{1, Then(Vobs(4, 2, 22), Vobs(1, 1, 60, 5))}}, ""},
        {"80 % is enough", {{1, Then(Vobs(4, 2, 20), Vobs(1, 1, 20, 5))}}, "1: 1+2 3+2 5+2 7+2 9+1"},
        {"one VOB of twelve chapters", {{1, Vobs(1, 12, 130)}, extra}, ""},
        {"a single group", {{1, Then(Vobs(1, 6, 44), Vobs(1, 1, 2, 2))}}, ""},
        {"lengths beyond 25 % of the median", {{1, Then(Vobs(1, 1, 20), Vobs(1, 1, 40, 2))}}, ""},
        {"a chapter goes by its first cell's VOB",
         {{1, {{{1, 11}}, {{1, 10}, {2, 1}}, {{2, 11}}, {{2, 11}}}}}, "1: 1+2 3+2"},
        {"a cell of no VOB ID", {{1, {{{1, 22}}, {{0, 22}}, {{3, 22}}}}}, ""},
        {"of two titles, the longer", {{1, Vobs(3, 2, 10)}, {1, Vobs(4, 2, 20, 4)}}, "2: 1+2 3+2 5+2 7+2"},
        {"of equals, the first", {{1, Vobs(3, 2, 20)}, {1, Vobs(3, 2, 20, 4)}, {1, Vobs(1, 9, 300, 7)}},
         "1: 1+2 3+2 5+2"},
        {"episode titles of their own come first, never their play-all",
         {{1, Vobs(1, 2, 22)}, {1, Vobs(1, 2, 22, 2)}, {1, Vobs(1, 2, 22, 3)}, {2, Vobs(3, 2, 22, 4)}},
         "| 1, 2, 3"},
        {"a play-all is never the title", {{1, Vobs(1, 1, 10)}, {1, Vobs(1, 1, 40, 2)}, {1, Vobs(5, 2, 10, 3)}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Episodes, ChapterEpisodes(c.Titles));
    }
    // A lower minimum finds shorter ones, as the tests of the real VLC want.
    EXPECT_EQ("", ChapterEpisodes({{1, Vobs(4, 2, 1)}}));
    // Each VOB lasts 60 s, above the minimum of 50 s given here but below the default three
    // minutes.
    EXPECT_EQ("1: 1+2 3+2 5+2 7+2", ChapterEpisodes({{1, Vobs(4, 2, 1)}}, 50));
}
