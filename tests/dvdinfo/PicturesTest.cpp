// A title's picture, told from the MPEG-2 flags at its first cell's first
// sector: what the flags say, and how the title VOBs are found, read and
// given up on (scrambled, missing, failing, cut, split into parts).
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "FakeDisc.h"
#include "Fuzz.h"
#include "dvdinfo/Pictures.h"

namespace {

const unsigned kSector = 2048;

// One title set whose titles each play one cell from the sector given.
FakeDisc PictureDisc(const std::vector<unsigned>& starts, const std::vector<Bytes>& parts)
{
    FakeDisc disc;
    std::vector<BuiltTitle> titles;
    std::vector<Time> lengths;
    for (size_t t = 0; t < starts.size(); ++t) {
        // Title t + 1 of the disc is also title t + 1 of set 1, with one chapter.
        titles.push_back({1, static_cast<int>(t + 1), 1});
        lengths.push_back(Bcd(0, 0, 10, 0, kPal));
    }
    AddWithBackup(&disc, "VIDEO_TS", BuildVmg(1, titles));
    BuiltSet set = SetOfTitles(lengths);
    // SetOfTitles gives title t + 1 the chain at Chains[t]. The cells must be in place before
    // BuildVts lays out the set. A start is a sector counted over the set's VOB parts and may lie
    // beyond them.
    for (size_t t = 0; t < starts.size(); ++t)
        set.Chains[t].Cells = {{starts[t], starts[t] + 10}};
    AddWithBackup(&disc, "VTS_01_0", BuildVts(set));
    // Parts are numbered from 1; an empty list leaves the disc without VOBs.
    for (size_t p = 0; p < parts.size(); ++p)
        PutVob(&disc, 1, static_cast<int>(p + 1), parts[p]);
    return disc;
}

// Both inputs are whole sectors where the tests join them, so b starts at sector a.size() /
// kSector of the result.
Bytes Joined(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The callbacks get the picture's place in display order and must capture nothing, as they are
// plain function pointers. The 12 here matches the default GopSize; a test that wants other GOPs
// must change both GopSize and Pictures.
BuiltVideo Video(int count, bool (*progressive)(int), bool (*repeat)(int) = [](int) { return false; })
{
    BuiltVideo video;
    video.Pictures = CodedPictures(count, 12, progressive, repeat);
    return video;
}

bool Never(int)
{
    return false;
}
bool Always(int)
{
    return true;
}

struct Told {
    int Kind;
    int Read;
    int FrameRate;
    int Pictures;
};

// Both overloads must write the same four values in the same order, so that a single string
// comparison shows every difference at once.
std::string Said(const DiscPicture& p)
{
    return std::to_string(p.Kind) + "/" + std::to_string(p.Read) + "/" + std::to_string(p.FrameRate) +
           "/" + std::to_string(p.Pictures);
}

std::string Said(const Told& t)
{
    return std::to_string(t.Kind) + "/" + std::to_string(t.Read) + "/" + std::to_string(t.FrameRate) +
           "/" + std::to_string(t.Pictures);
}

TEST(DiscInfoPictures, TheFlagsOfTheFirstPicturesTellThePicture)
{
    const int kAll = kMaxScannedPictures;
    BuiltVideo sequence = Video(kAll, Never);
    // The pictures themselves are flagged as not progressive, so the sequence's flag alone has to
    // settle the case.
    sequence.ProgressiveSequence = 1;
    // Frames 1, 3, 5 and so on last three fields and the others two: four frames fill 2 + 3 + 2 +
    // 3 = 10 fields, the time of five ordinary frames.
    BuiltVideo soft = Video(kAll, Always, [](int i) { return i % 2 == 1; });
    soft.FrameRate = 4;
    // GOPs of 12 frames, 24 field pictures.
    BuiltVideo fields;
    fields.GopSize = 24;
    for (int i = 0; i < kAll; ++i) {
        // The two fields of a frame share one display number and follow each other in coded order.
        // The stream thus holds twice kAll pictures, yet the expected count is kAll, since a pair
        // counts once.
        BuiltPicture top = {i % 12, false}, bottom = {i % 12, false};
        top.Structure = 1;
        bottom.Structure = 2;
        fields.Pictures.insert(fields.Pictures.end(), {top, bottom});
    }
    BuiltVideo scrambled = Video(kAll, Never);
    scrambled.Scrambled = true;
    // NTSC's GOPs of 15: the scan's last picture in coded order is an anchor
    // shown after B pictures it has not read.
    BuiltVideo cut = Video(0, Never);
    cut.GopSize = 15;
    // Frames 0, 1 and 4 are whole, 2 and 3 mixed, and so on every five, so the cadence is entered
    // away from its start.
    cut.Pictures = CodedPictures(2 * 15, 15, [](int i) { return (i + 1) % 5 < 3; }, Never);
    BuiltVideo reserved = Video(kAll, Always);
    // The expected result keeps the frame rate, which comes from the sequence header, while no
    // picture is counted.
    for (BuiltPicture& p : reserved.Pictures)
        p.Structure = 0;
    // Soft pulldown survives one break: with the edit, frames 1, 3, 5, 7 and then 10 repeat, and
    // the kind stays. Hard pulldown does not: in the cadence broken once, frame 8 should be mixed
    // as 8 % 5 = 3 but is whole, and the result is interlaced. A cadence also needs at least
    // kCadencePictures pictures; one fewer leaves it interlaced.
    struct Case {
        const char* Name;
        BuiltVideo Built;
        Told Expected;
    } cases[] = {
        {"interlaced frames", Video(kAll, Never), {kPictureInterlaced, kVobRead, 3, kAll}},
        {"progressive frames", Video(kAll, Always), {kPictureProgressive, kVobRead, 3, kAll}},
        {"a progressive sequence", sequence, {kPictureProgressive, kVobRead, 3, kAll}},
        {"every other frame repeats a field: soft pulldown", soft, {kPictureSoftPulldown, kVobRead, 4, kAll}},
        {"the rhythm broken at an edit",
         Video(kAll, Always, [](int i) { return (i < 9 ? i : i + 1) % 2 == 1; }),
         {kPictureSoftPulldown, kVobRead, 3, kAll}},
        {"repeats on every third frame", Video(kAll, Always, [](int i) { return i % 3 == 0; }),
         {kPictureProgressive, kVobRead, 3, kAll}},
        {"repeats on two frames in a row", Video(kAll, Always, [](int i) { return i % 4 < 2; }),
         {kPictureProgressive, kVobRead, 3, kAll}},
        {"repeats on every frame", Video(kAll, Always, Always), {kPictureProgressive, kVobRead, 3, kAll}},
        {"three whole frames and two mixed: hard pulldown", Video(kAll, [](int i) { return i % 5 < 3; }),
         {kPictureHardPulldown, kVobRead, 3, kAll}},
        {"the cadence from its middle", Video(kAll, [](int i) { return (i + 4) % 5 < 3; }),
         {kPictureHardPulldown, kVobRead, 3, kAll}},
        {"the cadence of ten", Video(kCadencePictures, [](int i) { return (i + 1) % 5 < 3; }),
         {kPictureHardPulldown, kVobRead, 3, kCadencePictures}},
        {"the cadence up to the first picture not read", cut,
         {kPictureHardPulldown, kVobRead, 3, kAll - 1}},
        {"whole and mixed frames in no cadence", Video(kAll, [](int i) { return i % 2 == 0; }),
         {kPictureInterlaced, kVobRead, 3, kAll}},
        {"a cadence broken once", Video(kAll, [](int i) { return i == 8 || i % 5 < 3; }),
         {kPictureInterlaced, kVobRead, 3, kAll}},
        {"too few for a cadence: interlaced frames among them", Video(kCadencePictures - 1, [](int i) { return i % 5 < 3; }),
         {kPictureInterlaced, kVobRead, 3, kCadencePictures - 1}},
        {"field pictures: each pair a frame", fields, {kPictureInterlaced, kVobRead, 3, kAll}},
        {"a picture structure the format reserves", reserved, {kPictureUnknown, kVobRead, 3, 0}},
        {"no pictures", Video(0, Never), {kPictureUnknown, kVobRead, 0, 0}},
        {"scrambled video", scrambled, {kPictureUnknown, kVobScrambled, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FakeDisc disc = PictureDisc({0}, {BuildVob(c.Built)});
        DiscInfo info = ReadChecked(&disc);
        EXPECT_EQ(Said(c.Expected), Said(info.Titles[0].Picture));
    }
}

// Damage inside the stream: the scan ends there and tells what it saw.
TEST(DiscInfoPictures, AStreamThatBreaksOffTellsWhatCameBefore)
{
    const Bytes intact = BuildVob(Video(kMaxScannedPictures, Never));
    // The damage below zeroes or cuts from the fourth sector on, so the stream must reach past it.
    ASSERT_GT(intact.size(), 4 * kSector);
    auto second = [](Bytes& vob) { return &vob[kSector]; };  // the first video pack
    // Damage to the first sector's pack makes the VOB unreadable, while damage further on counts
    // as read, with only what came before. In the video packet, 14 + 4 is the high byte of its
    // length: 0x08 makes it 2048 or more, beyond the sector. A length of 2 is too short for the
    // three header bytes that MPEG-2 puts after it.
    struct Case {
        const char* Name;
        std::function<void(Bytes&)> Damage;
        Told Expected;
    } cases[] = {
        {"no pack in the first sector", [](Bytes& v) { v[3] = 0xBB; }, {kPictureUnknown, kVobUnreadable, 0, 0}},
        {"an MPEG-1 pack", [](Bytes& v) { v[4] = 0x21; }, {kPictureUnknown, kVobUnreadable, 0, 0}},
        {"a video packet longer than its sector",
         [=](Bytes& v) { second(v)[14 + 4] = 0x08; }, {kPictureUnknown, kVobRead, 0, 0}},
        {"a video packet too short for its header",
         [=](Bytes& v) { second(v)[14 + 4] = 0, second(v)[14 + 5] = 2; }, {kPictureUnknown, kVobRead, 0, 0}},
        {"an MPEG-1 video packet", [=](Bytes& v) { second(v)[14 + 6] = 0x0F; }, {kPictureUnknown, kVobRead, 0, 0}},
        {"a sector of zeros after the first pictures",
         [](Bytes& v) { memset(&v[3 * kSector], 0, kSector); }, {kPictureInterlaced, kVobRead, 3, 0}},
        {"the stream's end", [](Bytes& v) { v.resize(3 * kSector); }, {kPictureInterlaced, kVobRead, 3, 0}},
        {"the stream cut inside a sector", [](Bytes& v) { v.resize(3 * kSector + 700); },
         {kPictureInterlaced, kVobRead, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes vob = intact;
        c.Damage(vob);
        FakeDisc disc = PictureDisc({0}, {vob});
        // A part that claims to hold more than it does reads short.
        disc.Vobs.at("VTS_01_1.VOB").Size = intact.size();
        DiscInfo info = ReadChecked(&disc);
        DiscPicture picture = info.Titles[0].Picture;
        // How many pictures fit before the damage depends on the stream's layout, so the count is
        // only bounded: some were seen, but fewer than a full scan gives. It is then set to 0 to
        // match the table.
        if (c.Expected.Kind != kPictureUnknown) {
            EXPECT_GT(picture.Pictures, 0);
            EXPECT_LT(picture.Pictures, kMaxScannedPictures);
            picture.Pictures = 0;
        }
        EXPECT_EQ(Said(c.Expected), Said(picture));
        // The broken streams take a single request too: the reader does not try again after damage
        // or a short read.
        EXPECT_EQ(1, disc.VobReads);
    }
}

// The title VOBs count their sectors from VTS_nn_1.VOB on, part after part,
// whatever size each has; only parts of whole sectors up to 1 GiB place
// any, a read that fails at a title's start ends the set's reads, and titles
// that start alike are read once.
TEST(DiscInfoPictures, TheVobPartsPlaceEachTitlesFirstSector)
{
    const Bytes interlaced = BuildVob(Video(kMaxScannedPictures, Never));
    const Bytes progressive = BuildVob(Video(kMaxScannedPictures, Always));
    // The first sector after progressive, whether what follows is joined to it in the same part or
    // begins the next part.
    const unsigned sectors = static_cast<unsigned>(progressive.size() / kSector);
    // Cuts on a sector boundary, so the sectors of head and rest number on without a gap.
    const Bytes head(interlaced.begin(), interlaced.begin() + 3 * kSector);
    const Bytes rest(interlaced.begin() + 3 * kSector, interlaced.end());
    const Told kInterlaced = {kPictureInterlaced, kVobRead, 3, kMaxScannedPictures};
    const Told kProgressive = {kPictureProgressive, kVobRead, 3, kMaxScannedPictures};
    const Told kUnreadable = {kPictureUnknown, kVobUnreadable, 0, 0};
    // SizeAsks shows how far the parts were walked. A start at 3 * sectors lies past both parts,
    // so a third size is asked for and not found. Two titles in one part need one size but two
    // reads; two titles from the same sector need one read. After a failed read the second part is
    // not even sized.
    struct Case {
        const char* Name;
        std::vector<unsigned> Starts;
        std::vector<Bytes> Parts;
        std::function<void(FakeDisc&)> Edit;
        std::vector<Told> Expected;
        int VobReads, SizeAsks;
    } cases[] = {
        {"two titles in one part", {0, sectors}, {Joined(progressive, interlaced)}, nullptr,
         {kProgressive, kInterlaced}, 2, 1},
        {"a title in the second part", {0, sectors}, {progressive, interlaced}, nullptr,
         {kProgressive, kInterlaced}, 2, 2},
        {"pictures on both sides of a part's end", {0}, {head, rest}, nullptr, {kInterlaced}, 2, 2},
        {"two titles from one sector", {0, 0}, {progressive}, nullptr, {kProgressive, kProgressive}, 1, 1},
        {"no VOB", {0}, {}, nullptr, {kUnreadable}, 0, 1},
        {"a start past the last part", {0, 3 * sectors}, {progressive, interlaced}, nullptr,
         {kProgressive, kUnreadable}, 1, 3},
        {"a part of no whole sectors: none after it", {0, sectors}, {progressive, interlaced},
         [](FakeDisc& d) { d.Vobs.at("VTS_01_1.VOB").Size += 1; }, {kUnreadable, kUnreadable}, 0, 1},
        {"a part said to be empty", {0}, {progressive}, [](FakeDisc& d) { d.Vobs.at("VTS_01_1.VOB").Size = 0; },
         {kUnreadable}, 0, 1},
        {"a part said to pass 1 GiB", {0}, {progressive},
         [](FakeDisc& d) { d.Vobs.at("VTS_01_1.VOB").Size = (1ull << 30) + kSector; }, {kUnreadable}, 0, 1},
        {"a part of 1 GiB", {0}, {progressive}, [](FakeDisc& d) { d.Vobs.at("VTS_01_1.VOB").Size = 1ull << 30; },
         {kProgressive}, 1, 1},
        {"a read that fails: the set's other starts are not tried", {0, sectors}, {progressive, interlaced},
         [](FakeDisc& d) { d.Vobs.at("VTS_01_1.VOB").Held.clear(); }, {kUnreadable, kUnreadable}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FakeDisc disc = PictureDisc(c.Starts, c.Parts);
        // A case without an edit holds nullptr, and calling an empty std::function would throw.
        if (c.Edit)
            c.Edit(disc);
        DiscInfo info = ReadChecked(&disc);
        for (size_t t = 0; t < c.Expected.size(); ++t)
            EXPECT_EQ(Said(c.Expected[t]), Said(info.Titles[t].Picture)) << "title " << t + 1;
        // Equal pictures alone would not show that sizes and repeated starts were reused; the
        // request counts do.
        EXPECT_EQ(c.VobReads, disc.VobReads);
        EXPECT_EQ(c.SizeAsks, disc.SizeAsks);
    }
}

TEST(DiscInfoPictures, AtATitlesStartTheReadIsBounded)
{
    // Pictures of a sixth of the bound: it ends the scan after six or seven
    // in coded order (I0 P3 B1 B2 P6 B4 B5), of which five to seven are
    // shown in a row.
    BuiltVideo large = Video(kMaxScannedPictures, Never);
    // Six pictures' slices already fill the bound, so the scan stops there and not at
    // kMaxScannedPictures.
    large.SliceBytes = kPictureScanBytes / 6;
    FakeDisc disc = PictureDisc({0}, {BuildVob(large)});
    DiscInfo info = ReadChecked(&disc);
    EXPECT_EQ(kPictureInterlaced, info.Titles[0].Picture.Kind);
    // After six coded pictures frames 0 to 4 are in a row and 6 waits for 5, which gives five. The
    // seventh brings 5 and completes 0 to 6, which gives seven.
    EXPECT_GE(info.Titles[0].Picture.Pictures, 5);
    EXPECT_LE(info.Titles[0].Picture.Pictures, 7);
    // The whole bound is asked for in pieces of kVobPieceBytes, and nothing beyond it.
    EXPECT_EQ(static_cast<int>(kPictureScanBytes / kVobPieceBytes), disc.VobReads);

    // Without a sizer no VOB is asked for.
    FakeDisc tables = PictureDisc({0}, {BuildVob(large)});
    DiscInfo unread;
    // Calls the reader directly, with no sizer argument. The tables are still read and the call
    // succeeds; only the pictures stay unread.
    ASSERT_TRUE(ReadDiscInfo(ServeFakeDisc, &tables, &unread));
    EXPECT_EQ(kVobNotRead, unread.Titles[0].Picture.Read);
    EXPECT_EQ(0, tables.VobReads);
    EXPECT_EQ(0, tables.SizeAsks);
}

// The fuzz run over hand-built VOBs: pictures of every kind, split over
// parts, two titles in one part.
TEST(DiscInfoPictures, SeededFuzzOverTheVobs)
{
    BuiltVideo soft = Video(kMaxScannedPictures, Always, [](int i) { return i % 2 == 0; });
    soft.FrameRate = 4;
    const Bytes hard = BuildVob(Video(kMaxScannedPictures, [](int i) { return i % 5 < 3; }));
    const Bytes interlaced = BuildVob(Video(kMaxScannedPictures, Never));
    // Two sectors here, so in the second seed title 2, at sector 2, starts exactly at the second
    // part.
    const Bytes head(interlaced.begin(), interlaced.begin() + 2 * kSector);
    const Bytes rest(interlaced.begin() + 2 * kSector, interlaced.end());
    const unsigned sectors = static_cast<unsigned>(hard.size() / kSector);
    std::vector<FakeDisc> seeds = {
        PictureDisc({0, sectors}, {Joined(hard, BuildVob(soft))}),
        PictureDisc({0, 2, sectors + 2}, {head, Joined(rest, hard)}),
    };
    FuzzOutcome outcome = FuzzReader(seeds, 4127, 3000);
    // A run that stops at a failed check returns fewer rounds unless it was the last one.
    ASSERT_EQ(3000, outcome.Rounds);
    // The discs have two or three titles, so the total can exceed the number of rounds. Without
    // these floors a run in which damage hid nearly every picture, or no VOB was given up, would
    // still pass.
    EXPECT_GT(outcome.PicturesTold, 3000);
    EXPECT_GT(outcome.VobsGivenUp, 500);
}

// The film bit of the video attributes, for PAL alone.
TEST(DiscInfoPictures, TheVideoAttributesSayFilmOrCamera)
{
    struct Case {
        unsigned Standard;  // 0 NTSC, 1 PAL, 2 and 3 reserved
        unsigned char Second;
        int Source;
    } cases[] = {
        {1, 0x00, kSourceCamera}, {1, 0x01, kSourceFilm},    {1, 0xFE, kSourceCamera},
        {1, 0xFF, kSourceFilm},   {0, 0x01, kSourceUnknown}, {2, 0x01, kSourceUnknown},
    };
    for (const Case& c : cases) {
        // The cast prints the byte as a number; as an unsigned char it would come out as a
        // character.
        SCOPED_TRACE(testing::Message() << c.Standard << " " << int(c.Second));
        // No VOB is needed, as the source is told from the title set's table alone.
        FakeDisc disc = PictureDisc({0}, {});
        // Both copies get the same change, so the result does not depend on which of them the
        // reader uses.
        for (const char* name : {"VTS_01_0.IFO", "VTS_01_0.BUP"}) {
            Bytes& f = disc.Files.at(name);
            // Clears bits 4 and 5 and puts the standard there, leaving the rest. From the default
            // 0x50, standard 2 gives 0x40 | 0x20 = 0x60.
            f[kVideoField] = static_cast<unsigned char>((f[kVideoField] & 0xCF) | c.Standard << 4);
            // Only the lowest bit decides: 0xFE still says camera and 0x01 says film.
            f[kVideoField + 1] = c.Second;
        }
        DiscInfo info = ReadChecked(&disc);
        EXPECT_EQ(c.Source, info.TitleSets[0].Source);
    }
}

}  // namespace
