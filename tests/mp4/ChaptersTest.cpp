// The chapters the mend writes, over MP4s built by code in VLC's shape: the
// mended file must be exactly the one built with the chapters (and frame 1
// listed), whichever chapters the caller gives, and a file that is not of
// VLC's shape for them must be left as it is.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>

#include "Mp4Builder.h"
#include "text/TextOps.h"

namespace {

// The chapters given to the mend.
struct Given {
    std::vector<unsigned long> Starts;
    const char* Word = "Chapter";
    Mp4Chapters Chapters() const { return {static_cast<int>(Starts.size()), Starts.data(), Word}; }
};

// Chapters named name 1, name 2, ... in the order of their starts.
std::vector<Chapter> Named(const std::string& name, const std::vector<unsigned long>& starts)
{
    std::vector<Chapter> chapters;
    for (unsigned long s : starts)
        chapters.push_back({s, (name.empty() ? "" : name + " ") + std::to_string(chapters.size() + 1)});
    return chapters;
}

// spec, mended with given, must be exactly the file built with frame 1
// listed and chapters.
void ExpectMended(const Mp4Spec& spec, const Given& given, const std::vector<Chapter>& chapters)
{
    Mp4Spec expected = spec;
    expected.HasStss = true;
    if (spec.HasStss && (spec.Sync.empty() || spec.Sync[0] != 1))
        expected.Sync.insert(expected.Sync.begin(), 1);
    if (!spec.HasStss) {
        expected.LargeStss = false;
        expected.Sync = {1};
    }
    expected.Chapters = chapters;
    Mp4Chapters c = given.Chapters();
    Bytes mended;
    ASSERT_EQ(MendInMemory(BuildMp4(spec), &mended, &c), kMp4Mended);
    EXPECT_TRUE(mended == BuildMp4(expected).Data);
    // Once mended, with chapters: nothing more to do without new ones, and
    // a file that has chapters takes no others.
    BuiltMp4 again;
    again.Data = mended;
    EXPECT_EQ(MendInMemory(again, NULL), kMp4NotNeeded);
    if (!chapters.empty()) {
        EXPECT_EQ(MendInMemory(again, NULL, &c), kMp4LeftAlone);
    }
}

struct Shape {
    const char* Name;
    std::function<void(Mp4Spec&)> Apply;
};

// 12 frames of 40 ms: the video ends at 480 ms, the sound at 426 ms.
TEST(Mp4Chapters, WritesBothFormsInEveryShape)
{
    const Shape shapes[] = {
        {"VLC's faststart", [](Mp4Spec&) {}},
        {"moov after mdat", [](Mp4Spec& s) { s.MoovLast = true; }},
        {"co64", [](Mp4Spec& s) { s.Co64 = true; }},
        {"co64, moov after mdat", [](Mp4Spec& s) { s.Co64 = s.MoovLast = true; }},
        {"64-bit box sizes", [](Mp4Spec& s) { s.LargeBoxes = s.LargeStss = true; }},
        {"64-bit sizes, moov last", [](Mp4Spec& s) { s.LargeBoxes = s.MoovLast = true; }},
        {"no udta", [](Mp4Spec& s) { s.Udta = false; }},
        {"no udta, moov last", [](Mp4Spec& s) { s.Udta = false; s.MoovLast = true; }},
        {"iTunes tags in udta", [](Mp4Spec& s) {
             s.ExtraUdta = BoxOf("meta", FullBody(Cat({BoxOf("hdlr", Bytes(25, 0)), BoxOf("ilst", Bytes(9, 1))})));
         }},
        {"free boxes", [](Mp4Spec& s) {
             s.ExtraTop = BoxOf("free", Bytes(5, 0));
             s.ExtraMoov = BoxOf("free", {});
         }},
        {"free box after the moov, moov last", [](Mp4Spec& s) {
             s.MoovLast = true;
             s.ExtraTop = BoxOf("free", Bytes(3, 0));
         }},
        {"a frame a chunk", [](Mp4Spec& s) { s.FramesPerChunk = 1; }},
        {"the sound longer than the picture", [](Mp4Spec& s) { s.AudioFrames = 40; }},
        {"QuickTime's time scale", [](Mp4Spec& s) { s.MovieTimeScale = 600; }},
    };
    const Given given = {{0, 160, 320}};
    for (const Shape& shape : shapes) {
        for (std::vector<unsigned long> sync : {std::vector<unsigned long>{7},
                                               std::vector<unsigned long>{1, 7},
                                               std::vector<unsigned long>{}}) {
            for (bool table : {true, false}) {
                if (!table && !sync.empty())
                    continue;
                SCOPED_TRACE(std::string(shape.Name) + ", " +
                             (table ? std::to_string(sync.size()) + " listed" : "no table"));
                Mp4Spec spec;
                shape.Apply(spec);
                spec.Idr = {0, 6};
                spec.Sync = sync;
                spec.HasStss = table;
                if (!table)
                    spec.Idr = {0};
                ExpectMended(spec, given, Named("Chapter", given.Starts));
            }
        }
    }
}

TEST(Mp4Chapters, KeepsOnlyChaptersInsideThePicture)
{
    struct Case {
        const char* Name;
        std::vector<unsigned long> Starts;
        std::vector<unsigned long> Kept;
    };
    std::vector<unsigned long> many(999);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<unsigned long>(i);
    const Case cases[] = {
        {"two", {0, 40}, {0, 40}},
        {"one starting 1 ms before the last frame ends", {0, 479}, {0, 479}},
        {"one starting as the picture ends", {0, 200, 480}, {0, 200}},
        {"ones after the end", {0, 100, 481, 5000, 0xFFFFFFFFul}, {0, 100}},
        {"repeated and earlier starts", {0, 200, 200, 100, 300}, {0, 200, 300}},
        {"999 of 1 ms: the first 255", many, std::vector<unsigned long>(many.begin(), many.begin() + 255)},
        {"one left", {0, 480}, {}},
        {"only one", {0}, {}},
        {"none", {}, {}},
        {"a first one after the start", {10, 200}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Given given;
        given.Starts = c.Starts;
        ExpectMended(Mp4Spec(), given, Named("Chapter", c.Kept));
    }
    // In a time scale coarser than milliseconds, a start that falls on the
    // one before it is left out too; and the movie's end counts as the
    // picture's does.
    SCOPED_TRACE("time scales");
    Mp4Spec coarse;
    coarse.MovieTimeScale = 600;  // 0.6 units a millisecond: 1 ms is 0, 2 and 3 ms 1
    ExpectMended(coarse, Given{{0, 1, 2, 3, 100}}, Named("Chapter", {0, 2, 100}));
    Mp4Spec shortMovie;
    shortMovie.MovieDuration = 90000 * 3 / 10;  // 300 ms, the picture 480
    ExpectMended(shortMovie, Given{{0, 100, 299, 300}}, Named("Chapter", {0, 100, 299}));
    // The picture's end counts where the sound goes on.
    Mp4Spec longSound;
    longSound.AudioFrames = 40;  // 853 ms
    ExpectMended(longSound, Given{{0, 200, 479, 480, 600}}, Named("Chapter", {0, 200, 479}));
}

TEST(Mp4Chapters, NamesThemInUtf8)
{
    struct Case {
        const char* Name;
        bool Utf8;
        const char* Word;
        std::string Written;
    };
    const Case cases[] = {
        {"German", false, "Kapitel", "Kapitel"},
        {"Windows-1252", false, "Cap\xEDtulo \x80", "Cap\xC3\xADtulo \xE2\x82\xAC"},
        {"UTF-8", true, "\xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xB0", "\xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xB0"},
        {"no word", false, "", ""},
        {"none at all", false, NULL, ""},
        {"cut at 32 bytes", false, "Chapters of a title, and then some", "Chapters of a title, and then so"},
        // 11 euro signs need 33 bytes; é 2 bytes each, 17 of them 34.
        {"cut between Windows-1252 characters", false, "\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80",
         "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
        {"cut between UTF-8 characters", true, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetTextsAreUtf8(c.Utf8);
        Given given;
        given.Starts = {0, 100, 200};
        given.Word = c.Word;
        ExpectMended(Mp4Spec(), given, Named(c.Written, given.Starts));
    }
    SetTextsAreUtf8(false);
}

void Rename(Bytes& f, const char* from, const char* to)
{
    memcpy(&f[FindBox(f, from) + 4], to, 4);
}

// What the frame-1 mend alone takes, the chapters do not: headers of other
// sizes or values than VLC's, and chapters already there.
TEST(Mp4Chapters, LeavesAloneWhatIsNotVlcsShapeForThem)
{
    struct Refusal {
        const char* Name;
        std::function<void(Mp4Spec&)> Shape;
        std::function<void(Bytes&)> Damage;
        int WithoutChapters;
    };
    auto none = [](Mp4Spec&) {};
    auto intact = [](Bytes&) {};
    auto chaptered = [](Mp4Spec& s) { s.Chapters = Named("Chapter", {0, 100}); };
    const Refusal cases[] = {
        {"chapters already", chaptered, intact, kMp4Mended},
        {"a Nero list already", chaptered, [](Bytes& f) { Rename(f, "tref", "free"); }, kMp4Mended},
        {"a tref already", chaptered, [](Bytes& f) { Rename(f, "chpl", "free"); }, kMp4Mended},
        {"the next track's id taken", none, [](Bytes& f) { Set32(f, FindBox(f, "mvhd") + 104, 2); }, kMp4Mended},
        {"no next track's id", none, [](Bytes& f) { Set32(f, FindBox(f, "mvhd") + 104, 0xFFFFFFFF); }, kMp4Mended},
        {"a movie time scale of 0", none, [](Bytes& f) { Set32(f, FindBox(f, "mvhd") + 20, 0); }, kMp4Mended},
        {"a video time scale of 0", none, [](Bytes& f) { Set32(f, FindBox(f, "mdhd") + 20, 0); }, kMp4Mended},
        {"mvhd of version 1 in the size of 0", none, [](Bytes& f) { f[FindBox(f, "mvhd") + 8] = 1; }, kMp4Mended},
        {"tkhd of version 2", none, [](Bytes& f) { f[FindBox(f, "tkhd") + 8] = 2; }, kMp4Mended},
        {"the udta ahead of the tracks", none, [](Bytes& f) {
             // Moved from the moov's end to after its mvhd: no offset changes.
             size_t moov = FindBox(f, "moov"), udta = FindBox(f, "udta");
             size_t end = moov + Get32(f, moov), tracks = FindBox(f, "mvhd") + 108;
             Bytes box(f.begin() + udta, f.begin() + end);
             f.erase(f.begin() + udta, f.begin() + end);
             f.insert(f.begin() + tracks, box.begin(), box.end());
         }, kMp4Mended},
        {"a second udta", [](Mp4Spec& s) { s.ExtraMoov = BoxOf("udta", {}); }, intact, kMp4LeftAlone},
    };
    Given given = {{0, 100, 200}};
    Mp4Chapters chapters = given.Chapters();
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.Name);
        Mp4Spec spec;
        c.Shape(spec);
        BuiltMp4 file = BuildMp4(spec);
        c.Damage(file.Data);
        EXPECT_EQ(MendInMemory(file, NULL, &chapters), kMp4LeftAlone);
        EXPECT_EQ(MendInMemory(file, NULL), c.WithoutChapters);
    }
}

// The offset of the moov's last chunk table's last chunk: the chapter
// track's, in a file with chapters.
unsigned long long LastOffset(const Bytes& file)
{
    size_t moovEnd = 24 + static_cast<size_t>(Get32(file, 24));
    for (size_t at = moovEnd - 4; at > 24; --at) {
        if (memcmp(&file[at], "stco", 4) == 0)
            return Get32(file, at + 8 + 4 * Get32(file, at + 8));
        if (memcmp(&file[at], "co64", 4) == 0) {
            size_t last = at + 4 + 8 * Get32(file, at + 8);
            return Get32(file, last) << 32 | Get32(file, last + 4);
        }
    }
    ADD_FAILURE() << "no chunk table";
    return 0;
}

// The mended moov and the samples after it, as the mend leaves them in its
// buffer, for a file with a gap of zeros in its mdat.
void MendMoov(const BuiltMp4& file, const Mp4Chapters& chapters, int* outcome, Bytes* moov,
              Bytes* samples)
{
    BuiltMp4& f = const_cast<BuiltMp4&>(file);
    Mp4Layout layout;
    ASSERT_TRUE(FindMp4Moov(ReadBuilt, &f, f.Size(), &layout));
    Bytes buffer(static_cast<size_t>(layout.MoovSize) + Mp4MaxGrowth(chapters.Count));
    ASSERT_TRUE(ReadMp4Bytes(ReadBuilt, &f, layout.MoovAt, buffer.data(), layout.MoovSize));
    Mp4Mended mended;
    *outcome = MendMp4Moov(&layout, buffer.data(), buffer.size(), &chapters, ReadBuilt, &f, &mended);
    moov->assign(buffer.begin(), buffer.begin() + mended.MoovSize);
    samples->assign(buffer.begin() + mended.MoovSize,
                    buffer.begin() + mended.MoovSize + mended.SamplesSize);
}

// Near 4 GiB: the samples' offset takes 64 bits past it, and a 32-bit mdat
// size that cannot hold them leaves the file alone.
TEST(Mp4Chapters, TakesSixtyFourBitsPastFourGiB)
{
    Given given = {{0, 100, 200}};
    Mp4Chapters chapters = given.Chapters();
    for (bool last : {false, true}) {
        SCOPED_TRACE(last ? "moov last" : "moov first");
        Mp4Spec spec;
        spec.MoovLast = last;
        spec.Co64 = true;
        Mp4Spec expected = spec;
        expected.Sync = {1, 7};
        expected.Chapters = Named("Chapter", given.Starts);
        // An mdat of a 64-bit size, the chapters' samples past 4 GiB.
        spec.MdatGap = expected.MdatGap = 1ull << 32;
        BuiltMp4 big = BuildMp4(expected);
        int outcome;
        Bytes moov, samples;
        MendMoov(BuildMp4(spec), chapters, &outcome, &moov, &samples);
        ASSERT_EQ(outcome, kMp4Mended);
        size_t moovAt = last ? FindBox(big.Data, "moov") : 24;
        size_t moovSize = static_cast<size_t>(big.Data[moovAt] << 24 | big.Data[moovAt + 1] << 16 |
                                              big.Data[moovAt + 2] << 8 | big.Data[moovAt + 3]);
        EXPECT_TRUE(moov == Bytes(big.Data.begin() + moovAt, big.Data.begin() + moovAt + moovSize));
        EXPECT_NE(FindBox(moov, "co64"), 0u);
        size_t samplesEnd = last ? moovAt : big.Data.size();
        EXPECT_TRUE(samples == Bytes(big.Data.begin() + samplesEnd - samples.size(),
                                     big.Data.begin() + samplesEnd));
    }
    // The samples' offset at 4 GiB less a byte: 32 bits; where it would be
    // at 4 GiB: 64, which move it 4 bytes on.
    for (int over : {0, 1}) {
        SCOPED_TRACE(over ? "at 4 GiB" : "a byte short of 4 GiB");
        const unsigned long long want = over ? 0x100000004ull : 0xFFFFFFFFull;
        Mp4Spec spec;
        spec.Co64 = true;
        Mp4Spec expected = spec;
        expected.Sync = {1, 7};
        expected.Chapters = Named("Chapter", given.Starts);
        for (int round = 0; round < 3; ++round) {
            spec.MdatGap = expected.MdatGap;
            expected.MdatGap += want - LastOffset(BuildMp4(expected).Data);
        }
        spec.MdatGap = expected.MdatGap;
        BuiltMp4 built = BuildMp4(expected);
        ASSERT_EQ(LastOffset(built.Data), want);
        int outcome;
        Bytes moov, samples;
        MendMoov(BuildMp4(spec), chapters, &outcome, &moov, &samples);
        ASSERT_EQ(outcome, kMp4Mended);
        EXPECT_TRUE(moov == Bytes(built.Data.begin() + 24, built.Data.begin() + 24 + moov.size()));
    }
    // A 32-bit mdat that its samples would take past its limit, and one
    // that holds them to the byte.
    size_t samples = 0;
    for (const Chapter& c : Named("Chapter", given.Starts))
        samples += 2 + c.second.size() + 12;
    for (int over : {0, 1}) {
        SCOPED_TRACE(over ? "one byte over" : "at the limit");
        Mp4Spec spec;
        spec.Co64 = true;
        Bytes plain = BuildMp4(spec).Data;
        spec.MdatGap = 0xFFFFFFFFull - (plain.size() - FindBox(plain, "mdat")) - samples + over;
        int outcome;
        Bytes moov, tail;
        MendMoov(BuildMp4(spec), chapters, &outcome, &moov, &tail);
        EXPECT_EQ(outcome, over ? kMp4LeftAlone : kMp4Mended);
        EXPECT_EQ(tail.size(), over ? 0 : samples);
    }
}

}  // namespace
