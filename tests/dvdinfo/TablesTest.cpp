// The reader over hand-built tables: what it takes from them, and the edges
// where a table is damaged, missing, at its maximum or lies about itself.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "FakeDisc.h"
#include "Fuzz.h"

namespace {

using Mutation = std::function<void(FakeDisc&)>;

// Applies the same edit to the file and its .BUP copy, so that neither saves it.
void EditBoth(FakeDisc& disc, const std::string& stem, const std::function<void(Bytes&)>& edit)
{
    // Files is looked up with at(), which throws on a missing name, so a mistyped stem stops the
    // test instead of quietly adding an empty file. The edit runs on each copy separately and has
    // to work out its offsets from the bytes it is handed.
    edit(disc.Files.at(stem + ".IFO"));
    edit(disc.Files.at(stem + ".BUP"));
}

// Three titles in two title sets: title 1 (1:52:13, 3 chapters) and title 3
// (0:03:05, 2 chapters) in set 1, title 2 (0:00:42) in set 2.
FakeDisc TwoSetDisc()
{
    FakeDisc disc;
    // Each entry is title set, number inside that set, chapters. Disc title 3 is therefore the
    // second title of set 1, and the later tests reach it through the helpers for the second title
    // and the second chain.
    AddWithBackup(&disc, "VIDEO_TS", BuildVmg(2, {{1, 1, 3}, {2, 1, 1}, {1, 2, 2}}));
    BuiltSet first;
    // The arguments are the coding, the channels and the language, nullptr for a stream that
    // declares none. The codings 0, 2, 4 and 6 are read back as AC-3, MPEG-1, LPCM and DTS.
    first.Audio = {AudioEntry(0, 6, "de"), AudioEntry(2, 2, nullptr), AudioEntry(4, 2, "en"),
                   AudioEntry(6, 6, "fr")};
    first.Subpictures = {SubpictureEntry("de"), SubpictureEntry(nullptr)};
    // A chain is its playback time and its number of programs. The frames, 12 and 24, must not
    // show in the whole seconds the reader reports: 1:52:13 and 12 frames is still 6733 s.
    first.Chains = {{Bcd(1, 52, 13, 12, kPal), 3}, {Bcd(0, 3, 5, 24, kPal), 2}};
    // A title is the list of its chapters, each a pair of chain and program, both counted from 1.
    // Title k of this set uses chain k, which lets badTime below pick a chain by the index of its
    // title.
    first.Titles = {{{1, 1}, {1, 2}, {1, 3}}, {{2, 1}, {2, 2}}};
    AddWithBackup(&disc, "VTS_01_0", BuildVts(first));
    BuiltSet second = SetOfTitles({Bcd(0, 0, 42, 0, kPal)});
    second.Audio.clear();
    second.Subpictures.clear();
    // In bits 01 00 11 00 the second pair is the standard, 0 for NTSC, and the third the aspect, 3
    // for 16:9. Set 1 keeps the other standard and aspect, so a mix-up of the two sets shows.
    second.Video = 0x4C;  // NTSC, 16:9
    AddWithBackup(&disc, "VTS_02_0", BuildVts(second));
    return disc;
}

// Where title 2 of VTS_01_0.IFO of TwoSetDisc keeps its fields.
size_t ChapterTable(const Bytes& vts)
{
    // The result is a byte offset into the file, and the offsets kept inside the table count from
    // it.
    return TableAt(vts, kChapterTableField);
}
size_t ChainTable(const Bytes& vts)
{
    return TableAt(vts, kChainTableField);
}
size_t SecondTitlesChapters(const Bytes& vts)
{
    // After the table's head of 8 bytes come offsets of 4 bytes, one for each title, so title 2's
    // stands at 8 + 4. It leads to the title's first chapter: two bytes of chain number, then two
    // of program number.
    return ChapterTable(vts) + Get32At(vts, ChapterTable(vts) + 8 + 4);
}
size_t SecondChain(const Bytes& vts)
{
    // The entries of the chain table are 8 bytes long and hold the chain's offset in their last 4.
    // The second chain's offset is thus at 8 + 8 + 4 = 20, counted, like the offset itself, from
    // the start of the table.
    return ChainTable(vts) + Get32At(vts, ChainTable(vts) + 8 + 8 + 4);
}

// The baseline for the damage tests below: the undamaged disc, with values that differ between
// titles, sets and streams, so that one taken from the wrong place fails.
TEST(DiscInfoTables, ReadsEveryTitleAndTheStreamsOfItsTitleSet)
{
    FakeDisc disc = TwoSetDisc();
    DiscInfo info = ReadChecked(&disc);
    ASSERT_TRUE(info.Read);
    ASSERT_EQ(3, info.TitleCount);

    // Listed in disc order, so the title of set 2 stands between the two of set 1. 1:52:13 is 3600
    // + 52 * 60 + 13 = 6733 s, and 0:03:05 is 185 s.
    struct Expected {
        int TitleSet, Chapters, Seconds;
    } titles[] = {{1, 3, 6733}, {2, 1, 42}, {1, 2, 185}};
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE(t + 1);
        EXPECT_TRUE(info.Titles[t].Known);
        EXPECT_EQ(titles[t].TitleSet, info.Titles[t].TitleSet);
        EXPECT_EQ(titles[t].Chapters, info.Titles[t].Chapters);
        EXPECT_EQ(titles[t].Seconds, info.Titles[t].Seconds);
    }

    const DiscTitleSet& first = info.TitleSets[0];
    ASSERT_TRUE(first.Read);
    ASSERT_EQ(4, first.AudioCount);
    struct Stream {
        const char* Language;
        int Coding, Channels;
    } audio[] = {{"de", kCodingAc3, 6},
                 {"", kCodingMpeg1, 2},
                 {"en", kCodingLpcm, 2},
                 {"fr", kCodingDts, 6}};
    for (int i = 0; i < 4; ++i) {
        // A stream that declares no language reads as an empty string, which a caller can print or
        // compare like the others.
        EXPECT_STREQ(audio[i].Language, first.Audio[i].Language) << i;
        EXPECT_EQ(audio[i].Coding, first.Audio[i].Coding) << i;
        EXPECT_EQ(audio[i].Channels, first.Audio[i].Channels) << i;
    }
    ASSERT_EQ(2, first.SubpictureCount);
    EXPECT_STREQ("de", first.Subpictures[0].Language);
    EXPECT_STREQ("", first.Subpictures[1].Language);

    EXPECT_EQ(kStandardPal, first.Standard);
    EXPECT_EQ(kAspect4x3, first.Aspect);
    EXPECT_TRUE(info.TitleSets[1].Read);
    EXPECT_EQ(kStandardNtsc, info.TitleSets[1].Standard);
    EXPECT_EQ(kAspect16x9, info.TitleSets[1].Aspect);
    EXPECT_EQ(0, info.TitleSets[1].AudioCount);
    EXPECT_EQ(0, info.TitleSets[1].SubpictureCount);
    // The disc has two title sets; the entry after them has to be marked unread, not left with
    // whatever was in memory.
    EXPECT_FALSE(info.TitleSets[2].Read);

    // Intact tables: the copies are never asked for.
    EXPECT_EQ(0u, disc.Asked.count("VIDEO_TS.BUP@0"));
    // Asked is keyed by file name and offset, joined by an @. A count of 0 for offset 0 shows that
    // the copy was not even opened at its start.
    EXPECT_EQ(0u, disc.Asked.count("VTS_01_0.BUP@0"));
}

// Hours, minutes, seconds and frames take a byte each, two decimal digits to a byte; in the last
// one the top two bits are the rate and the lower six the frames. One bad digit makes the title
// unknown rather than giving it a guessed length.
TEST(DiscInfoTables, TimesAreBcdWithTheFrameRateInTheTopTwoBits)
{
    // No length is negative, so -1 can mark the times that must be refused, while 0 stays a valid
    // length.
    const int kDamaged = -1;
    // Seconds drops the frames and Milliseconds counts them. At 25 a second, 12 frames are 480 ms.
    // At 29.97, 29 frames are 967.6 ms, expected as 968, and 15 are 500.5 ms, expected as 501. The
    // first frame number refused is 25 for PAL and 30 for NTSC.
    struct Case {
        Time Playback;
        int Seconds;
        int Milliseconds;
    } cases[] = {
        {{0x01, 0x52, 0x13, 0x40 | 0x12}, 6733, 6733480},  // PAL, 12 frames
        {{0x00, 0x00, 0x04, 0x40 | 0x24}, 4, 4960},  // PAL's last frame
        {{0x00, 0x00, 0x04, 0x40 | 0x25}, kDamaged, 0},
        {{0x00, 0x00, 0x04, 0xC0 | 0x29}, 4, 4968},  // NTSC's last frame: 0.97 s, cut
        {{0x00, 0x00, 0x04, 0xC0 | 0x15}, 4, 4501},  // 15 frames of 29.97 a second
        {{0x00, 0x00, 0x04, 0xC0 | 0x30}, kDamaged, 0},
        {{0x02, 0x00, 0x00, 0xC0}, 7200, 7200000},
        {{0x99, 0x59, 0x59, 0xC0 | 0x29}, 359999, 359999968},
        {{0x00, 0x00, 0x00, 0x00}, 0, 0},
        {{0x00, 0x00, 0x07, 0x00 | 0x35}, 7, 7000},  // no rate: the frames count for nothing
        {{0x00, 0x00, 0x07, 0x80 | 0x35}, 7, 7000},  // the undefined rate likewise
        {{0x0A, 0x00, 0x00, 0x40}, kDamaged, 0},
        {{0xA0, 0x00, 0x00, 0x40}, kDamaged, 0},
        {{0x00, 0x60, 0x00, 0x40}, kDamaged, 0},
        {{0x00, 0x5A, 0x00, 0x40}, kDamaged, 0},
        {{0x00, 0x00, 0x60, 0x40}, kDamaged, 0},
        {{0x00, 0x00, 0x0F, 0x40}, kDamaged, 0},
        {{0x00, 0x00, 0x01, 0x40 | 0x0A}, kDamaged, 0},
        {{0x00, 0x00, 0x01, 0xC0 | 0x1F}, kDamaged, 0},
    };
    for (const Case& c : cases) {
        // Printed in hexadecimal, BCD bytes read as the time they stand for: 0x52 appears as 52,
        // not as 82.
        SCOPED_TRACE(testing::Message()
                     << std::hex << int(c.Playback[0]) << " " << int(c.Playback[1]) << " "
                     << int(c.Playback[2]) << " " << int(c.Playback[3]));
        FakeDisc disc;
        AddWithBackup(&disc, "VIDEO_TS", BuildVmg(1, {{1, 1, 1}}));
        // The same bytes go into the .IFO and its copy, so a bad time cannot be replaced by a good
        // one from the backup.
        AddWithBackup(&disc, "VTS_01_0", BuildVts(SetOfTitles({c.Playback})));
        DiscInfo info = ReadChecked(&disc);
        ASSERT_TRUE(info.Read);
        // Known is checked in both directions. The length is compared only for good times, and the
        // 0 ms written beside the damaged ones is a filler that is not checked.
        EXPECT_EQ(c.Seconds != kDamaged, info.Titles[0].Known);
        if (c.Seconds != kDamaged) {
            EXPECT_EQ(c.Seconds, info.Titles[0].Seconds);
            EXPECT_EQ(c.Milliseconds, info.Titles[0].Milliseconds);
        }
        EXPECT_TRUE(info.TitleSets[0].Read);  // the damage is the title's alone
    }
}

// A title plays its chain's cells from the entry cell of its first
// chapter's program on, of an angle block the first angle; a cell table that
// disagrees with its chain leaves the title known, its cells unknown.
TEST(DiscInfoTables, WhatATitlePlaysIsItsChainsCellsFromItsFirstChapterOn)
{
    // The top two bits give a cell's place in its block, 1 for the first, 2 inside and 3 for the
    // last; the next two give the kind of block, 1 for angles. 0x50 is thus the first cell of an
    // angle block and 0xD0 the last.
    const unsigned char kFirstAngle = 0x50, kOtherAngle = 0x90, kLastAngle = 0xD0;
    const unsigned char kOtherBlock = 0xA0;  // a block that is not of angles
    // Cell n covers the sectors 100n to 100n + 99. A cell that was read can then be named by First
    // / 100, and its end checked as First + 99.
    auto cell = [](unsigned n, unsigned char category = 0) {
        return BuiltCell{100 * n, 100 * n + 99, category};
    };
    // A chain is given as time, programs, cells and, where it matters, the entry cell of each
    // program. In the second case the programs enter at cells 1 and 3 and the title starts at
    // program 2, so cell 3 alone is played. In the angle case cells 3 and 4 are dropped as further
    // angles of cell 2's block, while 6 and 7, in a block of another kind, both stay.
    struct Case {
        const char* Name;
        BuiltChain Chain;
        int FirstProgram;  // of the title's first chapter
        // The list is empty where the cell data contradicts itself: one bad cell or entry makes
        // the reader give up the title's cells altogether instead of keeping those that looked
        // right.
        std::vector<unsigned> Cells;  // the cells read, by number; none: unknown
        std::function<void(Bytes&, size_t chain)> Damage;
    } cases[] = {
        {"every cell", {Bcd(0, 1, 0, 0, kPal), 2, {cell(1), cell(2), cell(3)}}, 1, {1, 2, 3}, nullptr},
        {"from the chapter's program on", {Bcd(0, 1, 0, 0, kPal), 2, {cell(1), cell(2), cell(3)}, {1, 3}},
         2, {3}, nullptr},
        {"the first of each angle block",
         {Bcd(0, 1, 0, 0, kPal), 1,
          {cell(1), cell(2, kFirstAngle), cell(3, kOtherAngle), cell(4, kLastAngle), cell(5),
           cell(6, 0x40 | kOtherBlock), cell(7, kOtherBlock)}},
         1, {1, 2, 5, 6, 7}, nullptr},
        {"an entry cell beyond the cells", {Bcd(0, 1, 0, 0, kPal), 2, {cell(1), cell(2)}, {1, 3}}, 2, {},
         nullptr},
        {"an entry cell 0", {Bcd(0, 1, 0, 0, kPal), 1, {cell(1)}, {0}}, 1, {}, nullptr},
        {"a cell that ends before it starts", {Bcd(0, 1, 0, 0, kPal), 1, {cell(1), {500, 499}}}, 1, {},
         nullptr},
        {"no program map", {Bcd(0, 1, 0, 0, kPal), 1, {cell(1)}}, 1, {},
         [](Bytes& f, size_t chain) { Put16(f, chain + kChainProgramMapField, 0); }},
        {"a cell table beyond the chain table", {Bcd(0, 1, 0, 0, kPal), 1, {cell(1)}}, 1, {},
         [](Bytes& f, size_t chain) { Put16(f, chain + kChainCellTableField, 0xFFF0); }},
        {"more cells than the table holds", {Bcd(0, 1, 0, 0, kPal), 1, {cell(1)}}, 1, {},
         [](Bytes& f, size_t chain) { f[chain + 3] = 200; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FakeDisc disc;
        AddWithBackup(&disc, "VIDEO_TS", BuildVmg(1, {{1, 1, 1}}));
        // SetOfTitles supplies a complete set; its chains and titles are then replaced, so that
        // the case alone decides where the title starts.
        BuiltSet set = SetOfTitles({c.Chain.Playback});
        set.Chains = {c.Chain};
        set.Titles = {{{1, c.FirstProgram}}};
        Bytes vts = BuildVts(set);
        // The damage goes in before the file is added together with its copy, so both carry it and
        // the backup offers no better cells.
        if (c.Damage)
            c.Damage(vts, ChainTable(vts) + Get32At(vts, ChainTable(vts) + 8 + 4));
        AddWithBackup(&disc, "VTS_01_0", vts);
        DiscInfo info = ReadChecked(&disc);
        const DiscTitle& title = info.Titles[0];
        // Titles with unreadable cells must stay known, because their length comes from the
        // chain's own time and not from a sum over the cells.
        ASSERT_TRUE(title.Known);
        EXPECT_EQ(60, title.Seconds);
        std::vector<unsigned> read;
        for (int i = 0; i < title.CellCount; ++i) {
            EXPECT_EQ(title.Cells[i].First + 99, title.Cells[i].Last);
            read.push_back(title.Cells[i].First / 100);
        }
        EXPECT_EQ(c.Cells, read);
    }
}

// 99 titles, title t with t chapters and a length of t minutes and t
// seconds (modulo 60), in one title set or in 99.
FakeDisc NinetyNineTitles(bool oneSet)
{
    // Chapters, length and, in the second layout, the set number all follow from t, so a title
    // read from a neighbour's entry gives itself away.
    FakeDisc disc;
    std::vector<BuiltTitle> titles;
    std::vector<Time> lengths;
    for (int t = 1; t <= 99; ++t) {
        titles.push_back(oneSet ? BuiltTitle{1, t, t} : BuiltTitle{t, 1, t});
        // The modulo keeps minutes and seconds below 60, as BCD times must be. Title 60 comes out
        // with length 0, which is still a valid, known title.
        lengths.push_back(Bcd(0, t % 60, t % 60, 0, kNtsc));
    }
    AddWithBackup(&disc, "VIDEO_TS", BuildVmg(oneSet ? 1 : 99, titles));
    if (oneSet) {
        AddWithBackup(&disc, "VTS_01_0", BuildVts(SetOfTitles(lengths)));
    } else {
        // The first 8 characters of the set's file name, such as VTS_07_0, are the stem to which
        // AddWithBackup gives both extensions.
        for (int s = 1; s <= 99; ++s)
            AddWithBackup(&disc, SetFileName(s, "IFO").substr(0, 8),
                          BuildVts(SetOfTitles({lengths[s - 1]})));
    }
    return disc;
}

// 99 is the highest number of titles and of title sets the reader accepts; the next test shows 100
// of either refused.
TEST(DiscInfoTables, NinetyNineTitlesInOneTitleSetOrInNinetyNine)
{
    for (bool oneSet : {true, false}) {
        SCOPED_TRACE(oneSet ? "one title set" : "99 title sets");
        FakeDisc disc = NinetyNineTitles(oneSet);
        DiscInfo info = ReadChecked(&disc);
        ASSERT_TRUE(info.Read);
        ASSERT_EQ(99, info.TitleCount);
        for (int t = 1; t <= 99; ++t) {
            ASSERT_TRUE(info.Titles[t - 1].Known) << t;
            EXPECT_EQ(oneSet ? 1 : t, info.Titles[t - 1].TitleSet);
            EXPECT_EQ(t, info.Titles[t - 1].Chapters);
            // t minutes and t seconds are 61 * t seconds, after the modulo: title 75 has 15
            // minutes and 15 seconds, 915 s.
            EXPECT_EQ((t % 60) * 61, info.Titles[t - 1].Seconds);
        }
        // A drive reads each sector once, however the tables are spread.
        EXPECT_EQ(0, disc.AskedAgain);
    }
}

// The main table is accepted or refused as a whole. Without a believable count of titles and sets,
// and without room for the entries it announces, the disc counts as unread, whatever its title
// sets hold.
TEST(DiscInfoTables, AnInvalidMainTableIsNoDisc)
{
    struct Case {
        const char* What;
        Mutation Edit;
    } cases[] = {
        {"no VIDEO_TS.IFO or .BUP",
         [](FakeDisc& d) { d.Files.erase("VIDEO_TS.IFO"), d.Files.erase("VIDEO_TS.BUP"); }},
        {"another identifier",
         [](FakeDisc& d) { EditBoth(d, "VIDEO_TS", [](Bytes& f) { f[11] = 'S'; }); }},
        {"a title set's table",
         [](FakeDisc& d) {
             // This file is well formed, but of the other kind, so the identifier at its start has
             // to turn it away.
             d.Files["VIDEO_TS.IFO"] = d.Files["VIDEO_TS.BUP"] = d.Files["VTS_01_0.IFO"];
         }},
        {"no titles",
         [](FakeDisc& d) { EditBoth(d, "VIDEO_TS", [](Bytes& f) { Put16(f, 2048, 0); }); }},
        {"100 titles",
         [](FakeDisc& d) {
             // The title table starts at byte 2048 with its count, and the field at 2052 is the
             // offset of its last byte. It is raised to fit 100 entries of 12 bytes behind the
             // 8-byte head, 1207, so the count itself has to be refused and not the size.
             EditBoth(d, "VIDEO_TS",
                      [](Bytes& f) { Put16(f, 2048, 100), Put32(f, 2052, 8 + 1200 - 1); });
         }},
        {"no title sets",
         [](FakeDisc& d) {
             EditBoth(d, "VIDEO_TS", [](Bytes& f) { Put16(f, kTitleSetCountField, 0); });
         }},
        {"100 title sets",
         [](FakeDisc& d) {
             EditBoth(d, "VIDEO_TS", [](Bytes& f) { Put16(f, kTitleSetCountField, 100); });
         }},
        {"the title table in the header's sector",
         [](FakeDisc& d) {
             // Table positions are given in sectors of 2048 bytes. Sector 0 is the header, where
             // no table can start.
             EditBoth(d, "VIDEO_TS", [](Bytes& f) { Put32(f, kTitleTableField, 0); });
         }},
        {"the title table past the end",
         [](FakeDisc& d) {
             EditBoth(d, "VIDEO_TS", [](Bytes& f) { Put32(f, kTitleTableField, 2); });
         }},
        {"the title table at the last sector a 32-bit number gives",
         [](FakeDisc& d) {
             // Times 2048 this sector number no longer fits in 32 bits. The reader has to check it
             // without letting the product wrap around to a place inside the file.
             EditBoth(d, "VIDEO_TS", [](Bytes& f) { Put32(f, kTitleTableField, 0xFFFFFFFFul); });
         }},
        {"a title table that ends inside its own entries",
         [](FakeDisc& d) {
             // The last byte is put at 31, which leaves room for the head and two entries, while
             // the count still says three.
             EditBoth(d, "VIDEO_TS", [](Bytes& f) { Put32(f, 2052, 8 + 2 * 12 - 1); });
         }},
        {"a file cut inside the entries",
         [](FakeDisc& d) {
             // The file ends 5 bytes into the third entry of 12, although the table's own end
             // field still promises the whole of it.
             EditBoth(d, "VIDEO_TS", [](Bytes& f) { f.resize(2048 + 8 + 12 * 2 + 5); });
         }},
        {"a file cut inside its header",
         [](FakeDisc& d) { EditBoth(d, "VIDEO_TS", [](Bytes& f) { f.resize(0xC6); }); }},
        {"empty files", [](FakeDisc& d) { EditBoth(d, "VIDEO_TS", [](Bytes& f) { f.clear(); }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Every case starts from a fresh disc, so no edit carries over to the next one.
        FakeDisc disc = TwoSetDisc();
        c.Edit(disc);
        DiscInfo info = ReadChecked(&disc);
        EXPECT_FALSE(info.Read);
    }
}

// Damage has to stay with the title it belongs to. The edits hit title 3, which shares its file,
// its tables and its streams with title 1, so a reader that gave up the whole set would fail here.
TEST(DiscInfoTables, DamageToOneTitleLeavesTheOthersKnown)
{
    struct Case {
        const char* What;
        // Title 3's entry in the main table starts at 2048 + 8 + 24, behind two entries of 12
        // bytes. In it, byte 2 starts the chapter count, byte 6 is the title set and byte 7 the
        // title's number in that set.
        std::function<void(Bytes& vmg, Bytes& vts)> Edit;
        // True marks odd values that must still be accepted: 999 chapters is the last count
        // allowed, and two titles may share one chain.
        bool Known;  // title 3: the second title of title set 1
    } cases[] = {
        {"no chapters", [](Bytes& vmg, Bytes&) { Put16(vmg, 2048 + 8 + 24 + 2, 0); }, false},
        {"999 chapters", [](Bytes& vmg, Bytes&) { Put16(vmg, 2048 + 8 + 24 + 2, 999); }, true},
        {"1000 chapters", [](Bytes& vmg, Bytes&) { Put16(vmg, 2048 + 8 + 24 + 2, 1000); }, false},
        {"title 0 of its set", [](Bytes& vmg, Bytes&) { vmg[2048 + 8 + 24 + 7] = 0; }, false},
        {"a title its set lacks", [](Bytes& vmg, Bytes&) { vmg[2048 + 8 + 24 + 7] = 3; }, false},
        {"its chapters past the table's end",  // what follows would make a valid chapter
         [](Bytes&, Bytes& vts) {
             // The end field holds the offset of the last byte, so one more gives the table's
             // size.
             size_t end = Get32At(vts, ChapterTable(vts) + 4) + 1;
             // Two bytes are left before the end, enough for a chain number but not for the
             // program number behind it.
             Put32(vts, ChapterTable(vts) + 12, static_cast<unsigned long>(end - 2));
             // Written just behind the table, a 1 would pass as the program number. A reader that
             // did not compare the whole entry with the end would take the title as known.
             Put16(vts, ChapterTable(vts) + end, 1);
         },
         false},
        {"its chapters inside the table's head",
         [](Bytes&, Bytes& vts) { Put32(vts, ChapterTable(vts) + 12, 4); }, false},
        {"its chapters far away",
         [](Bytes&, Bytes& vts) { Put32(vts, ChapterTable(vts) + 12, 0xFFFFFFF0ul); }, false},
        {"program chain 0", [](Bytes&, Bytes& vts) { Put16(vts, SecondTitlesChapters(vts), 0); },
         false},
        {"a program chain the table lacks",
         [](Bytes&, Bytes& vts) { Put16(vts, SecondTitlesChapters(vts), 3); }, false},
        {"the other title's chain",
         [](Bytes&, Bytes& vts) { Put16(vts, SecondTitlesChapters(vts), 1); }, true},
        {"a chain count that leaves out its chain",
         [](Bytes&, Bytes& vts) { Put16(vts, ChainTable(vts), 1); }, false},
        {"a chain table that ends inside its chain",
         [](Bytes&, Bytes& vts) {
             // A chain's fixed part is 236 bytes. The table's last byte is put at 234 from the
             // chain's start, so 235 of them lie inside, one too few.
             Put32(vts, ChainTable(vts) + 4,
                   static_cast<unsigned long>(SecondChain(vts) - ChainTable(vts) + 236 - 2));
         },
         false},
        {"program 0", [](Bytes&, Bytes& vts) { Put16(vts, SecondTitlesChapters(vts) + 2, 0); },
         false},
        {"a program its chain lacks",
         [](Bytes&, Bytes& vts) { Put16(vts, SecondTitlesChapters(vts) + 2, 3); }, false},
        {"its chain's last program",
         [](Bytes&, Bytes& vts) { Put16(vts, SecondTitlesChapters(vts) + 2, 2); }, true},
        {"a chain with no programs", [](Bytes&, Bytes& vts) { vts[SecondChain(vts) + 2] = 0; },
         false},
        {"its chain past the table's end",
         [](Bytes&, Bytes& vts) {
             // 100 before the last byte leaves 101 bytes for the chain, less than its fixed part
             // of 236.
             Put32(vts, ChainTable(vts) + 8 + 12, Get32At(vts, ChainTable(vts) + 4) - 100);
         },
         false},
        {"its chain inside the table's head",
         [](Bytes&, Bytes& vts) { Put32(vts, ChainTable(vts) + 8 + 12, 16); }, false},
        {"its chain far away",
         [](Bytes&, Bytes& vts) { Put32(vts, ChainTable(vts) + 8 + 12, 0xFFFFFF00ul); }, false},
        {"its time no BCD", [](Bytes&, Bytes& vts) { vts[SecondChain(vts) + 5] = 0x6A; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        FakeDisc disc = TwoSetDisc();
        // Each pass pairs a main table with the title set file of the same extension and damages
        // both, so no good copy is left to fall back on.
        for (const char* extension : {"IFO", "BUP"}) {
            c.Edit(disc.Files.at(std::string("VIDEO_TS.") + extension),
                   disc.Files.at(std::string("VTS_01_0.") + extension));
        }
        DiscInfo info = ReadChecked(&disc);
        ASSERT_TRUE(info.Read);
        EXPECT_EQ(c.Known, info.Titles[2].Known);
        // The set's number comes from the main table and is reported even when the title is
        // unknown.
        EXPECT_EQ(1, info.Titles[2].TitleSet);
        EXPECT_TRUE(info.Titles[0].Known);
        EXPECT_EQ(6733, info.Titles[0].Seconds);
        EXPECT_TRUE(info.Titles[1].Known);
        EXPECT_TRUE(info.TitleSets[0].Read);
        // The streams belong to the set and not to a title, so they must all survive the damage.
        EXPECT_EQ(4, info.TitleSets[0].AudioCount);
    }
}

// Title 2 is unknown in each case; what differs is whether the set it names could exist on this
// disc.
TEST(DiscInfoTables, ATitleInATitleSetTheDiscLacks)
{
    struct Case {
        const char* What;
        Mutation Edit;
        // A number outside the disc's range is reported as 0, so that a caller cannot use it as an
        // index into TitleSets. Where the number is in range and only the files fail, the title
        // keeps its 2.
        int TitleSet;  // that title 2 reports
    } cases[] = {
        {"title set 0",
         [](FakeDisc& d) { EditBoth(d, "VIDEO_TS", [](Bytes& f) { f[2048 + 8 + 12 + 6] = 0; }); },
         0},
        {"a set above the disc's count",
         [](FakeDisc& d) { EditBoth(d, "VIDEO_TS", [](Bytes& f) { f[2048 + 8 + 12 + 6] = 3; }); },
         0},
        {"a set above 99",
         [](FakeDisc& d) { EditBoth(d, "VIDEO_TS", [](Bytes& f) { f[2048 + 8 + 12 + 6] = 200; }); },
         0},
        {"a set whose files are missing",
         [](FakeDisc& d) { d.Files.erase("VTS_02_0.IFO"), d.Files.erase("VTS_02_0.BUP"); }, 2},
        {"a set whose files hold no title set",
         [](FakeDisc& d) { EditBoth(d, "VTS_02_0", [](Bytes& f) { f[0] = 'X'; }); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        FakeDisc disc = TwoSetDisc();
        c.Edit(disc);
        DiscInfo info = ReadChecked(&disc);
        ASSERT_TRUE(info.Read);
        EXPECT_FALSE(info.Titles[1].Known);
        EXPECT_EQ(c.TitleSet, info.Titles[1].TitleSet);
        // A set no title names is still read, as it stands on the disc.
        EXPECT_EQ(c.TitleSet == 0, info.TitleSets[1].Read);
        EXPECT_TRUE(info.Titles[0].Known);
        EXPECT_TRUE(info.Titles[2].Known);
    }
}

// A title set whose header or tables cannot hold together is refused as a whole, unlike the single
// bad title above, and its two titles go with it. The disc and the other set stay readable.
TEST(DiscInfoTables, AnInvalidTitleSetTableIsNotRead)
{
    struct Case {
        const char* What;
        // Counts are 16-bit: 0x0100 has a low byte of 0, and a reader looking at that byte alone
        // would see no streams. Sector 0x00100000 times 2048 is 2^31, which turns negative in a
        // signed 32-bit offset. Where a count is raised to 100, the end field is raised too, so
        // that the count is what fails.
        std::function<void(Bytes&)> Edit;
    } cases[] = {
        {"another identifier", [](Bytes& f) { memcpy(f.data(), "DVDVIDEO-VMG", 12); }},
        {"9 audio streams", [](Bytes& f) { Put16(f, kAudioCountField, 9); }},
        {"256 audio streams", [](Bytes& f) { Put16(f, kAudioCountField, 0x0100); }},
        {"33 subpicture streams", [](Bytes& f) { Put16(f, kSubpictureCountField, 33); }},
        {"a file cut inside its streams", [](Bytes& f) { f.resize(kSubpictureField + 10); }},
        {"the chapter table in the header's sector",
         [](Bytes& f) { Put32(f, kChapterTableField, 0); }},
        {"the chapter table past the end", [](Bytes& f) { Put32(f, kChapterTableField, 1000); }},
        {"a chapter table of no titles", [](Bytes& f) { Put16(f, ChapterTable(f), 0); }},
        {"a chapter table of 100 titles",
         [](Bytes& f) { Put16(f, ChapterTable(f), 100), Put32(f, ChapterTable(f) + 4, 2000); }},
        {"a chapter table that ends inside its head",
         [](Bytes& f) { Put32(f, ChapterTable(f) + 4, 8); }},
        {"the chain table in the header's sector", [](Bytes& f) { Put32(f, kChainTableField, 0); }},
        {"the chain table far away", [](Bytes& f) { Put32(f, kChainTableField, 0x00FFFFFFul); }},
        {"the chain table at 2 GiB", [](Bytes& f) { Put32(f, kChainTableField, 0x00100000ul); }},
        {"a chain table of no chains", [](Bytes& f) { Put16(f, ChainTable(f), 0); }},
        {"a chain table that ends inside its entries",
         [](Bytes& f) { Put32(f, ChainTable(f) + 4, 8 + 8 + 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        FakeDisc disc = TwoSetDisc();
        // With one copy left intact the set would be read from it, and the case would prove
        // nothing.
        EditBoth(disc, "VTS_01_0", c.Edit);
        DiscInfo info = ReadChecked(&disc);
        ASSERT_TRUE(info.Read);
        EXPECT_FALSE(info.TitleSets[0].Read);
        // No count may be left over from a set that was given up halfway through its streams.
        EXPECT_EQ(0, info.TitleSets[0].AudioCount);
        EXPECT_FALSE(info.Titles[0].Known);
        EXPECT_EQ(1, info.Titles[0].TitleSet);
        EXPECT_FALSE(info.Titles[2].Known);
        EXPECT_TRUE(info.Titles[1].Known);  // in the other set
    }
}

// The limits are 8 audio and 32 subpicture streams. The title must stay known at each count,
// including none.
TEST(DiscInfoTables, StreamCountsFromNoneToTheMaxima)
{
    // With 52 letters, the highest indexes used below, 7 + 20 = 27 and 31 + 1 = 32, stay inside
    // the string.
    const char* const kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The audio streams stop at their own maximum, so the round with 32 is one of 8 audio and 32
    // subpicture streams.
    for (int count : {0, 1, 8, 32}) {
        SCOPED_TRACE(count);
        BuiltSet set = SetOfTitles({Bcd(0, 1, 0, 0, kPal)});
        set.Audio.clear();
        set.Subpictures.clear();
        for (int i = 0; i < count && i < kMaxAudioStreams; ++i) {
            char language[3] = {kLetters[i], kLetters[i + 20], '\0'};
            // Coding rises while the channels fall, from coding 0 with 8 channels to coding 7 with
            // 1. Streams in the wrong order, or the two fields swapped, therefore show.
            set.Audio.push_back(AudioEntry(i, 8 - i, language));
        }
        for (int i = 0; i < count; ++i) {
            // Each stream gets its own pair, "ba" for the first and "GF" for the 32nd; on the way
            // both cases of letters occur, as in "Az".
            char language[3] = {kLetters[i + 1], kLetters[i], '\0'};
            set.Subpictures.push_back(SubpictureEntry(language));
        }
        FakeDisc disc;
        AddWithBackup(&disc, "VIDEO_TS", BuildVmg(1, {{1, 1, 1}}));
        AddWithBackup(&disc, "VTS_01_0", BuildVts(set));
        DiscInfo info = ReadChecked(&disc);
        const DiscTitleSet& read = info.TitleSets[0];
        ASSERT_TRUE(read.Read);
        ASSERT_EQ(static_cast<int>(set.Audio.size()), read.AudioCount);
        ASSERT_EQ(count, read.SubpictureCount);
        for (int i = 0; i < read.AudioCount; ++i) {
            EXPECT_EQ(i, read.Audio[i].Coding);
            EXPECT_EQ(8 - i, read.Audio[i].Channels);
            EXPECT_EQ(std::string({kLetters[i], kLetters[i + 20]}), read.Audio[i].Language);
        }
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(std::string({kLetters[i + 1], kLetters[i]}), read.Subpictures[i].Language);
        EXPECT_TRUE(info.Titles[0].Known);
    }
}

// The reader reports a language only when the type is 1 and both bytes are ASCII letters, kept in
// the case they have; otherwise it is empty.
TEST(DiscInfoTables, ALanguageIsTwoLettersThatTheStreamDeclares)
{
    // The codes test the edges: @ and [ are the neighbours of A and Z, the backquote and { those
    // of a and z, and 0xE9 is beyond ASCII. Types 0, 2 and 3 must hide even a good code.
    struct Case {
        int Type;  // the two bits that say whether the code is a language
        unsigned char Code[2];
        const char* Language;
    } cases[] = {
        {1, {'d', 'e'}, "de"}, {1, {'F', 'R'}, "FR"}, {1, {'z', 'Z'}, "zZ"}, {0, {'e', 'n'}, ""},
        {2, {'e', 'n'}, ""},   {3, {'e', 'n'}, ""},   {1, {0, 0}, ""},       {1, {'e', 0}, ""},
        {1, {0, 'n'}, ""},     {1, {'e', '1'}, ""},   {1, {'*', '*'}, ""},   {1, {' ', ' '}, ""},
        {1, {0xFF, 0xFF}, ""}, {1, {0xE9, 'n'}, ""},  {1, {'@', '['}, ""},   {1, {'`', '{'}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.Type << " " << int(c.Code[0]) << " " << int(c.Code[1]));
        BuiltSet set = SetOfTitles({Bcd(0, 1, 0, 0, kPal)});
        set.Audio = {AudioEntry(0, 2, nullptr)};
        // An audio entry keeps the type in bits 2 and 3 of its first byte. The coding in the top
        // bits was 0 before and is 0 after the byte is overwritten.
        set.Audio[0][0] = static_cast<unsigned char>(c.Type << 2);
        set.Audio[0][2] = c.Code[0];
        set.Audio[0][3] = c.Code[1];
        set.Subpictures = {SubpictureEntry(nullptr)};
        // A subpicture entry keeps the type in the lowest two bits instead, so the shift of the
        // audio entry would be wrong here. The code itself is at bytes 2 and 3 in both.
        set.Subpictures[0][0] = static_cast<unsigned char>(c.Type);
        set.Subpictures[0][2] = c.Code[0];
        set.Subpictures[0][3] = c.Code[1];
        FakeDisc disc;
        AddWithBackup(&disc, "VIDEO_TS", BuildVmg(1, {{1, 1, 1}}));
        AddWithBackup(&disc, "VTS_01_0", BuildVts(set));
        DiscInfo info = ReadChecked(&disc);
        ASSERT_TRUE(info.TitleSets[0].Read);
        EXPECT_STREQ(c.Language, info.TitleSets[0].Audio[0].Language);
        EXPECT_STREQ(c.Language, info.TitleSets[0].Subpictures[0].Language);
    }
}

TEST(DiscInfoTables, TheVideoAttributesGiveStandardAndAspect)
{
    // The standard's two bits, then the aspect's: the other values are
    // reserved. The bits around them (coding mode, permitted display) do
    // not count.
    const int standards[4] = {kStandardNtsc, kStandardPal, kStandardUnknown, kStandardUnknown};
    // Indexed by the two bits as they stand in the byte; the values 1 and 2 have to come out as
    // unknown, not as the nearest known aspect.
    const int aspects[4] = {kAspect4x3, kAspectUnknown, kAspectUnknown, kAspect16x9};
    for (int standard = 0; standard < 4; ++standard) {
        for (int aspect = 0; aspect < 4; ++aspect) {
            // 0xC3 sets the two top and the two bottom bits, so each combination is read once with
            // its surroundings clear and once with them set.
            for (unsigned char around : {0x00, 0xC3}) {
                SCOPED_TRACE(testing::Message() << standard << " " << aspect << " " << int(around));
                BuiltSet set = SetOfTitles({Bcd(0, 1, 0, 0, kPal)});
                // Standard 1 with aspect 3 gives 0x1C, or 0xDF with the surrounding bits set; both
                // must read as PAL and 16:9.
                set.Video = static_cast<unsigned char>(around | standard << 4 | aspect << 2);
                FakeDisc disc;
                AddWithBackup(&disc, "VIDEO_TS", BuildVmg(1, {{1, 1, 1}}));
                AddWithBackup(&disc, "VTS_01_0", BuildVts(set));
                DiscInfo info = ReadChecked(&disc);
                ASSERT_TRUE(info.TitleSets[0].Read);
                EXPECT_EQ(standards[standard], info.TitleSets[0].Standard);
                EXPECT_EQ(aspects[aspect], info.TitleSets[0].Aspect);
            }
        }
    }
}

// A title set is taken whole from one file, and the two copies are not merged. The .BUP wins if
// the .IFO is unusable or if it makes more titles known; when they are equal, the .IFO stays.
TEST(DiscInfoTables, TheBackupCopyStandsInForADamagedTable)
{
    // The copies differ in one language, to tell which one was read.
    auto markBackups = [](FakeDisc& d) { d.Files.at("VTS_01_0.BUP")[kAudioField + 2] = 'x'; };
    // The index counts from 0. It picks the entry in the chain table, which is also the title's
    // because title k of set 1 uses chain k.
    auto badTime = [](int title) {
        return [title](Bytes& vts) {
            size_t chain = ChainTable(vts) + Get32At(vts, ChainTable(vts) + 8 + 8 * title + 4);
            // The first byte of the playback time is the hours; 0xAA has no decimal digit in it,
            // so the title cannot be known from this copy.
            vts[chain + 4] = 0xAA;
        };
    };
    struct Case {
        const char* What;
        Mutation Edit;
        // The mark turns the copy's "de" into "xe", so this string tells which file the set was
        // read from, even where both give the same titles.
        const char* Language;  // of the first audio stream of set 1: "de" from the .IFO
        bool FirstKnown, ThirdKnown;
    } cases[] = {
        {"intact", [](FakeDisc&) {}, "de", true, true},
        {"no VIDEO_TS.IFO", [](FakeDisc& d) { d.Files.erase("VIDEO_TS.IFO"); }, "de", true, true},
        {"VIDEO_TS.IFO of another kind", [](FakeDisc& d) { d.Files.at("VIDEO_TS.IFO")[0] = 'X'; },
         "de", true, true},
        {"VIDEO_TS.IFO cut inside its title table",
         [](FakeDisc& d) { d.Files.at("VIDEO_TS.IFO").resize(2048 + 20); }, "de", true, true},
        {"VIDEO_TS.IFO of 100 titles",
         [](FakeDisc& d) { Put16(d.Files.at("VIDEO_TS.IFO"), 2048, 100); }, "de", true, true},
        {"no VTS_01_0.IFO", [](FakeDisc& d) { d.Files.erase("VTS_01_0.IFO"); }, "xe", true, true},
        {"VTS_01_0.IFO unreadable past its header",
         [](FakeDisc& d) { d.Files.at("VTS_01_0.IFO").resize(2048); }, "xe", true, true},
        {"VTS_01_0.IFO with 9 audio streams",
         [](FakeDisc& d) { Put16(d.Files.at("VTS_01_0.IFO"), kAudioCountField, 9); }, "xe", true,
         true},
        {"a title damaged in VTS_01_0.IFO",
         [=](FakeDisc& d) { badTime(1)(d.Files.at("VTS_01_0.IFO")); }, "xe", true, true},
        {"the same title damaged in both",
         [=](FakeDisc& d) { EditBoth(d, "VTS_01_0", badTime(1)); }, "de", true, false},
        {"one title damaged in the .IFO, both in the .BUP",
         [=](FakeDisc& d) {
             // The .IFO still has title 3 and the .BUP has neither title, so the .IFO is kept
             // although it is damaged.
             badTime(0)(d.Files.at("VTS_01_0.IFO"));
             badTime(0)(d.Files.at("VTS_01_0.BUP"));
             badTime(1)(d.Files.at("VTS_01_0.BUP"));
         },
         "de", false, true},
        {"one title damaged in each",
         [=](FakeDisc& d) {
             // Each copy knows one title. Title 1 stays unknown although the .BUP has it, because
             // a tie goes to the .IFO and its titles are not filled in from the copy.
             badTime(0)(d.Files.at("VTS_01_0.IFO"));
             badTime(1)(d.Files.at("VTS_01_0.BUP"));
         },
         "de", false, true},
        {"the .IFO unreadable, a title damaged in the .BUP",
         [=](FakeDisc& d) {
             // 100 bytes are not enough for a header, so the .BUP is used even though it has a
             // damaged title of its own.
             d.Files.at("VTS_01_0.IFO").resize(100);
             badTime(0)(d.Files.at("VTS_01_0.BUP"));
         },
         "xe", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        FakeDisc disc = TwoSetDisc();
        // The mark comes before the case's edit, since it needs the file to be there and in its
        // original layout.
        markBackups(disc);
        c.Edit(disc);
        DiscInfo info = ReadChecked(&disc);
        ASSERT_TRUE(info.Read);
        EXPECT_EQ(3, info.TitleCount);
        EXPECT_STREQ(c.Language, info.TitleSets[0].Audio[0].Language);
        EXPECT_EQ(c.FirstKnown, info.Titles[0].Known);
        EXPECT_EQ(c.ThirdKnown, info.Titles[2].Known);
        EXPECT_TRUE(info.Titles[1].Known);
        EXPECT_EQ(42, info.Titles[1].Seconds);
    }
}

// A reader that breaks its own contract.
struct Misreader {
    FakeDisc Disc;
    size_t Extra;  // claimed beyond what it copied
    size_t ShortTo;  // delivers at most this much of each sector
};

// Serves the fake disc's bytes unchanged and alters only the count it returns, which the reader
// has to judge for itself.
size_t Misread(void* context, const char* name, unsigned long offset, unsigned char* out,
               size_t cap)
{
    Misreader* m = static_cast<Misreader*>(context);
    size_t got = ServeFakeDisc(&m->Disc, name, offset, out, cap);
    // The cut comes before Extra is added, so that a test can use either fault alone.
    if (got > m->ShortTo)
        got = m->ShortTo;
    // A result of 0 stays 0; otherwise a missing file would seem to hold a byte and the end of a
    // file would not be seen.
    return got == 0 ? 0 : got + m->Extra;
}

TEST(DiscInfoTables, AReaderThatClaimsMoreThanItsRoomDeliversNothing)
{
    // A full sector of 2048 bytes is reported as 2049. Such a count cannot be true for the room
    // given, so the reader must drop the whole read instead of using bytes nobody wrote.
    Misreader m = {TwoSetDisc(), 1, 2048};
    // Left uninitialised, so the check of Read below also shows that a failed call sets it.
    DiscInfo info;
    EXPECT_FALSE(ReadDiscInfo(Misread, &m, &info));
    EXPECT_FALSE(info.Read);
}

TEST(DiscInfoTables, ShortReadsEndTheFileWhereTheyEnd)
{
    // Each sector cut to its first 700 bytes: the main table is whole, the
    // title sets' streams are not.
    Misreader m = {TwoSetDisc(), 0, 700};
    DiscInfo info;
    // A short read is not an error in itself: the bytes that came are used and those behind them
    // count as absent.
    ASSERT_TRUE(ReadDiscInfo(Misread, &m, &info));
    EXPECT_EQ(3, info.TitleCount);
    // A cut set is refused and its titles become unknown, while the count of titles, from the
    // intact main table, remains.
    EXPECT_FALSE(info.TitleSets[0].Read);
    EXPECT_FALSE(info.Titles[0].Known);
    // At 199 bytes the header of the main table is itself incomplete, in the .IFO as in the .BUP,
    // and the disc is unread. The same info is passed again, still holding the results of the call
    // before.
    m.ShortTo = 0xC8 - 1;
    EXPECT_FALSE(ReadDiscInfo(Misread, &m, &info));
}

// The choice needs only the filled structure, so it is tested without a disc or a reader.
TEST(DiscInfoTables, TheLongestTitleIsTheFirstOfTheLongestKnown)
{
    struct Case {
        const char* What;
        std::vector<std::pair<bool, int>> Titles;  // known, seconds
        // Titles count from 1, and 0 means that there is none. In the first case a known title of
        // 0 s still has to win, so its length cannot serve as the sign that nothing was found.
        int Longest;
    } cases[] = {
        {"one title", {{true, 0}}, 1},
        {"the film after the extras", {{true, 185}, {true, 6733}, {true, 42}}, 2},
        {"equals: the lowest number", {{true, 42}, {true, 6733}, {true, 6733}}, 2},
        {"an unknown title is no candidate", {{true, 42}, {false, 0}, {true, 41}}, 1},
        {"only the last known", {{false, 0}, {false, 0}, {true, 1}}, 3},
        {"none known", {{false, 0}, {false, 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        DiscInfo info;
        // The reader does not fill this structure, so it starts as zeros, and the titles beyond
        // TitleCount stay unknown.
        memset(&info, 0, sizeof info);
        info.Read = true;
        info.TitleCount = static_cast<int>(c.Titles.size());
        for (size_t t = 0; t < c.Titles.size(); ++t) {
            info.Titles[t].Known = c.Titles[t].first;
            info.Titles[t].Seconds = c.Titles[t].second;
            info.Titles[t].TitleSet = 1;
        }
        EXPECT_EQ(c.Longest, LongestDiscTitle(&info));
        // The titles are left in place; clearing Read alone must be enough to have no longest
        // title.
        info.Read = false;
        EXPECT_EQ(0, LongestDiscTitle(&info));
    }
}

// One title over the chains given (chain 1 its first), its chapters at parts
// (chain, program), the main table giving it mainChapters (0: as many).
FakeDisc ChainedDisc(const std::vector<BuiltChain>& chains,
                     const std::vector<std::pair<int, int>>& parts, int mainChapters = 0)
{
    FakeDisc disc;
    // Set apart from the number of parts, the main table's count can contradict the chapter table,
    // a case the test below uses in both directions.
    const int chapters = mainChapters > 0 ? mainChapters : static_cast<int>(parts.size());
    AddWithBackup(&disc, "VIDEO_TS", BuildVmg(1, {{1, 1, chapters}}));
    BuiltSet set = SetOfTitles({Bcd(0, 1, 0, 0, kPal)});
    set.Chains = chains;
    // One title made of all the parts. Its first part decides which chain is the title's first,
    // the one whose cells and length are read.
    set.Titles = {parts};
    AddWithBackup(&disc, "VTS_01_0", BuildVts(set));
    return disc;
}

// Where a title's chapters enter its cells, each cell's time and place: of
// the chapters from the first on that lie in its first chain (the one VLC
// plays), checked against the chain's programs and cells; a title over
// several chains is partial, its length its first chain's.
TEST(DiscInfoTables, ChaptersEnterTheCellsOfTheFirstChain)
{
    const unsigned char kFirstAngle = 0x50, kOtherAngle = 0x90, kLastAngle = 0xD0;
    // Cell n plays for n seconds and covers the sectors from 100n on, so number, place and time
    // can each be checked from n.
    auto cell = [](unsigned n, unsigned vob, unsigned id, unsigned char category = 0) {
        BuiltCell c = {100 * n, 100 * n + 99, category, Bcd(0, 0, static_cast<int>(n), 0, kPal)};
        c.VobId = vob;
        c.CellId = id;
        return c;
    };
    // The cell IDs start again at 1 in each VOB, so a cell is known only by the pair of its two
    // IDs.
    const std::vector<BuiltCell> five = {cell(1, 1, 1), cell(2, 1, 2), cell(3, 2, 1), cell(4, 2, 2),
                                         cell(5, 3, 1)};
    // The programs enter at cells 1, 2 and 4, which gives chapters at the indexes 0, 1 and 3,
    // counted from 0. The chain's minute is not the sum of its cells, 15 s, so a length added up
    // from the cells would fail.
    const BuiltChain threePrograms = {Bcd(0, 1, 0, 0, kPal), 3, five, {1, 2, 4}};
    // Its two minutes must not reach the title's length, which stays at the 60 s of the first
    // chain.
    const BuiltChain other = {Bcd(0, 2, 0, 0, kPal), 1, {cell(7, 4, 1)}};
    // Cells 3 and 4 are later angles and are dropped, leaving 1, 2 and 5. The third program enters
    // at cell 5, which has the index 2 among the cells kept, not 4.
    BuiltChain angles = {Bcd(0, 1, 0, 0, kPal), 3,
                         {cell(1, 1, 1), cell(2, 1, 2, kFirstAngle), cell(3, 1, 3, kOtherAngle),
                          cell(4, 1, 4, kLastAngle), cell(5, 1, 5)},
                         {1, 2, 5}};
    BuiltChain intoAnAngle = angles;
    // Program 2 now enters at a cell that is dropped. Its chapter has to move to the first cell of
    // that angle block, cell 2 at index 1.
    intoAnAngle.EntryCells = {1, 3, 5};
    BuiltChain ntsc = threePrograms;
    // 4 s and 15 frames at 29.97 a second are expected as 4501 ms, for this one cell in a chain
    // that is otherwise PAL.
    ntsc.Cells[4].Playback = Bcd(0, 0, 4, 15, kNtsc);
    BuiltChain noTime = threePrograms;
    // The seconds byte 0x0A is no BCD. One such cell costs the title its cells and chapters, but
    // not its length.
    noTime.Cells[1].Playback = {0x00, 0x00, 0x0A, 0x40};
    const std::vector<int> kNone = {};
    auto positions = [](unsigned offset) {
        return [=](Bytes& f, size_t chain) { Put16(f, chain + kChainCellPositionsField, offset); };
    };
    struct Case {
        const char* Name;
        std::vector<BuiltChain> Chains;
        std::vector<std::pair<int, int>> Parts;
        int MainChapters;
        // Indexes into the cells kept, counted from 0. A title that starts at program 2 begins
        // with cell 2, so its chapter at cell 4 has the index 2. The list ends at the first
        // chapter in another chain, even if a later one returns, and is empty if a chapter does
        // not fit the chain: a missing program, or one that does not come after the last.
        std::vector<int> ChapterCells;
        bool Partial;
        std::vector<int> Cells;  // by the number of each cell kept; none: no cells
        // False expects both IDs to be 0 in every cell of the title, while the sectors and times
        // remain.
        bool Placed;             // the cells' VOB and cell IDs known
        std::function<void(Bytes&, size_t chain)> Damage;
    } cases[] = {
        {"three chapters of five cells", {threePrograms}, {{1, 1}, {1, 2}, {1, 3}}, 0, {0, 1, 3}, false,
         {1, 2, 3, 4, 5}, true, nullptr},
        {"from the chain's second program on", {threePrograms}, {{1, 2}, {1, 3}}, 0, {0, 2}, false,
         {2, 3, 4, 5}, true, nullptr},
        {"chapters in three chains", {threePrograms, other, other}, {{1, 1}, {1, 2}, {2, 1}, {3, 1}}, 0,
         {0, 1}, true, {1, 2, 3, 4, 5}, true, nullptr},
        {"back in the first chain after another", {threePrograms, other}, {{1, 1}, {2, 1}, {1, 2}}, 0,
         {0}, true, {1, 2, 3, 4, 5}, true, nullptr},
        {"fewer chapters in the main table", {threePrograms}, {{1, 1}, {1, 2}, {1, 3}}, 2, {0, 1}, false,
         {1, 2, 3, 4, 5}, true, nullptr},
        {"more chapters in the main table than the chapter table holds", {threePrograms},
         {{1, 1}, {1, 2}}, 7, {0, 1}, false, {1, 2, 3, 4, 5}, true, nullptr},
        {"an angle block", {angles}, {{1, 1}, {1, 2}, {1, 3}}, 0, {0, 1, 2}, false, {1, 2, 5}, true,
         nullptr},
        {"a chapter at a later angle: its block's first", {intoAnAngle}, {{1, 1}, {1, 2}, {1, 3}}, 0,
         {0, 1, 2}, false, {1, 2, 5}, true, nullptr},
        {"a program the chain lacks", {threePrograms}, {{1, 1}, {1, 4}}, 0, kNone, false,
         {1, 2, 3, 4, 5}, true, nullptr},
        {"program 0", {threePrograms}, {{1, 1}, {1, 0}}, 0, kNone, false, {1, 2, 3, 4, 5}, true, nullptr},
        {"a program before the title's start", {threePrograms}, {{1, 2}, {1, 1}}, 0, kNone, false,
         {2, 3, 4, 5}, true, nullptr},
        {"two chapters at one program", {threePrograms}, {{1, 1}, {1, 2}, {1, 2}}, 0, kNone, false,
         {1, 2, 3, 4, 5}, true, nullptr},
        {"a program that enters beyond the cells", {threePrograms}, {{1, 1}, {1, 3}}, 0, kNone, false,
         {1, 2, 3, 4, 5}, true, [](Bytes& f, size_t chain) { f[chain + 236 + 2] = 9; }},
        {"no cell position table", {threePrograms}, {{1, 1}}, 0, {0}, false, {1, 2, 3, 4, 5}, false,
         positions(0)},
        {"a cell position table past the chain table", {threePrograms}, {{1, 1}}, 0, {0}, false,
         {1, 2, 3, 4, 5}, false, positions(0xFFF0)},
        {"a cell position table that ends past the chain table", {threePrograms}, {{1, 1}}, 0, {0}, false,
         {1, 2, 3, 4, 5}, false,
         [](Bytes& f, size_t chain) {
             // One byte short: the table ends one past the chain table's last byte.
             const size_t end = ChainTable(f) + Get32At(f, ChainTable(f) + 4) + 1;
             // The table needs 4 bytes for each of the 5 cells. Starting it at 20 bytes before the
             // end would just fit; one byte later, its last byte is outside.
             Put16(f, chain + kChainCellPositionsField, static_cast<unsigned>(end - chain - 4 * 5 + 1));
         }},
        {"a VOB ID 0", {threePrograms}, {{1, 1}}, 0, {0}, false, {1, 2, 3, 4, 5}, false,
         [](Bytes& f, size_t chain) {
             // The 16-bit field holds the offset of the cell positions, counted from the chain's
             // start.
             const size_t at = chain + (f[chain + kChainCellPositionsField] << 8 | f[chain + kChainCellPositionsField + 1]);
             // Four bytes to a cell, so this is the VOB ID of the fourth. A single 0 makes the IDs
             // of the whole chain unusable, those of the other cells too.
             Put16(f, at + 4 * 3, 0);
         }},
        {"a cell time that is no BCD", {noTime}, {{1, 1}}, 0, kNone, false, {}, false, nullptr},
        {"a cell time at 29.97 frames a second", {ntsc}, {{1, 1}, {1, 2}, {1, 3}}, 0, {0, 1, 3}, false,
         {1, 2, 3, 4, 5}, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FakeDisc disc = ChainedDisc(c.Chains, c.Parts, c.MainChapters);
        if (c.Damage) {
            // The chain's offset is worked out anew inside each copy, and damaging both leaves the
            // reader no better one to turn to.
            EditBoth(disc, "VTS_01_0", [&](Bytes& vts) {
                c.Damage(vts, ChainTable(vts) + Get32At(vts, ChainTable(vts) + 8 + 4));
            });
        }
        DiscInfo info = ReadChecked(&disc);
        const DiscTitle& title = info.Titles[0];
        ASSERT_TRUE(title.Known);
        EXPECT_EQ(60, title.Seconds);  // the first chain's
        EXPECT_EQ(c.Partial, title.Partial);
        EXPECT_EQ(c.ChapterCells,
                  std::vector<int>(title.ChapterCells, title.ChapterCells + title.ChainChapters));
        // Asserted, because the loop below indexes the expected cells by the count that was read.
        ASSERT_EQ(static_cast<int>(c.Cells.size()), title.CellCount);
        for (int k = 0; k < title.CellCount; ++k) {
            const DiscCell& read = title.Cells[k];
            const unsigned n = read.First / 100;
            // Looked up by the number taken from the cell's sectors and not by k, since dropped
            // angles and a later start move the cells kept: in the angle case, k = 2 is cell 5.
            const BuiltCell& built = c.Chains[0].Cells[n - 1];
            EXPECT_EQ(static_cast<unsigned>(c.Cells[k]), n);
            EXPECT_EQ(c.Placed ? built.VobId : 0u, read.VobId) << n;
            EXPECT_EQ(c.Placed ? built.CellId : 0u, read.CellId) << n;
            // The one NTSC cell has the 4501 ms worked out above; the others have whole seconds,
            // so cell 3 gives 3000.
            EXPECT_EQ(built.Playback[3] >> 6 == kNtsc ? 4501u : 1000 * n, read.Milliseconds) << n;
        }
    }
}

// The fuzz run of the real discs, here over these tables, so that it runs
// in the 32-bit Windows build too.
TEST(DiscInfoTables, SeededFuzzOverHandBuiltTables)
{
    FakeDisc most = TwoSetDisc();
    // Together with the 8 audio and 32 subpicture streams below, this fills the stream tables to
    // their limits, so mutated counts and offsets start from the largest valid layout.
    BuiltSet full = SetOfTitles({Bcd(0, 0, 1, 0, kPal), Bcd(9, 59, 59, 29, kNtsc)}, 3);
    full.Audio.assign(8, AudioEntry(4, 8, "ja"));
    full.Subpictures.assign(32, SubpictureEntry("ko"));
    // Takes the place of the plain set 2 that TwoSetDisc added, in the file and in its copy.
    AddWithBackup(&most, "VTS_02_0", BuildVts(full));
    // A title over two chains, its cells in VOBs of their own.
    std::vector<BuiltCell> cells;
    for (unsigned n = 1; n <= 6; ++n) {
        BuiltCell cell = {100 * n, 100 * n + 99, 0, Bcd(0, 0, 4, 12, kPal)};
        // The cells 1 to 6 get the ID pairs (1, 2), (2, 1), (2, 2), (3, 1), (3, 2) and (4, 1):
        // none repeats, and the VOB changes within the chain.
        cell.VobId = 1 + n / 2;
        cell.CellId = 1 + n % 2;
        cells.push_back(cell);
    }
    // The first four chapters enter at cells 1, 2, 4 and 6 of chain 1. The fifth lies in chain 2,
    // which makes the title partial before any mutation.
    FakeDisc chained = ChainedDisc({{Bcd(0, 0, 27, 0, kPal), 4, cells, {1, 2, 4, 6}},
                                    {Bcd(0, 1, 0, 0, kPal), 1, {cells[0]}}},
                                   {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 1}});
    // Between them the seeds have full stream tables, the most titles in one set and a title over
    // two chains, so the mutations start from quite different layouts.
    std::vector<FakeDisc> seeds = {most, NinetyNineTitles(true), chained};
    FuzzOutcome outcome = FuzzReader(seeds, 7031, 3000);
    ASSERT_EQ(3000, outcome.Rounds);
    // These floors keep the run meaningful. If nearly every mutated disc were refused at its main
    // table, the code behind it would hardly be exercised: half the rounds must still read, and
    // there must be more than 150 unknown titles and 500 chapter maps.
    EXPECT_GT(outcome.Read, 1500);
    EXPECT_GT(outcome.Unknown, 150);
    EXPECT_GT(outcome.ChapterMaps, 500);
}

}  // namespace
