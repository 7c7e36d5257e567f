// The mender over MP4s built by code in VLC's shape: the mended file must be
// exactly the one built with frame 1 listed, and every file that is not of
// that shape, damaged or cut, must be left as it is.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>

#include "Mp4Builder.h"

namespace {

// The size of a sync-sample table made anew.
const unsigned kNewTable = 20;

// Chapters for a mend, as the program gives them.
const unsigned long kStarts[] = {0, 120, 240};
const Mp4Chapters kChapters = {3, kStarts, "Chapter"};

// A spec and the chapters written by a mend with kChapters.
Mp4Spec WithChapters(Mp4Spec spec)
{
    // The names are kChapters' "Chapter" with a number from 1, the starts those of kStarts; change
    // one and the other must follow, or the byte comparisons fail.
    spec.Chapters = {{0, "Chapter 1"}, {120, "Chapter 2"}, {240, "Chapter 3"}};
    return spec;
}

// Works on a copy, so the caller's list stays as it was: {4, 7} gives {1, 4, 7}, an empty list
// {1}. The list must not hold 1 yet, or frame 1 would be listed twice.
std::vector<unsigned long> WithFirst(std::vector<unsigned long> sync)
{
    sync.insert(sync.begin(), 1);
    return sync;
}

// Apply runs on a default spec before the test sets its own fields, so the test's Sync or HasStss
// wins over the variant's.
struct Variant {
    const char* Name;
    std::function<void(Mp4Spec&)> Apply;
};

// Three tests run over this list, so a shape belongs here if the mender takes it with frame 1
// missing from the table, with no table, and with frame 1 listed. Shapes to be refused go into
// LeavesAloneWhatIsNotVlcsShape.
const Variant kShapes[] = {
    {"VLC's faststart", [](Mp4Spec&) {}},
    {"moov after mdat", [](Mp4Spec& s) { s.MoovLast = true; }},
    {"co64", [](Mp4Spec& s) { s.Co64 = true; }},
    {"co64, moov after mdat", [](Mp4Spec& s) { s.Co64 = s.MoovLast = true; }},
    {"64-bit box sizes", [](Mp4Spec& s) { s.LargeBoxes = true; }},
    {"64-bit sizes, moov last", [](Mp4Spec& s) { s.LargeBoxes = s.MoovLast = true; }},
    {"64-bit sizes on stss too", [](Mp4Spec& s) { s.LargeBoxes = s.LargeStss = true; }},
    {"NAL lengths of 1 byte", [](Mp4Spec& s) { s.NalLength = 1; }},
    {"NAL lengths of 2 bytes", [](Mp4Spec& s) { s.NalLength = 2; }},
    {"no SEI ahead of the slice", [](Mp4Spec& s) { s.SeiFirst = false; }},
    {"a frame a chunk", [](Mp4Spec& s) { s.FramesPerChunk = 1; }},
    {"one chunk, a short last audio chunk", [](Mp4Spec& s) { s.FramesPerChunk = 100; s.AudioFrames = 23; }},
    {"fixed audio sample size", [](Mp4Spec& s) { s.FixedAudioSize = true; }},
    {"one frame", [](Mp4Spec& s) { s.Frames = 1; }},
    {"free boxes", [](Mp4Spec& s) {
         // 8 bytes of header and 5 of body make 13, a size that is no multiple of four; the one in
         // moov is a bare header.
         s.ExtraTop = BoxOf("free", Bytes(5, 0));
         s.ExtraMoov = BoxOf("free", {});
     }},
    {"iTunes tags in udta", [](Mp4Spec& s) {
         // The counterpart of the refused meta box with iloc: the mender has to judge a meta in
         // udta by the boxes inside it.
         s.ExtraUdta = BoxOf("meta", FullBody(Cat({BoxOf("hdlr", Bytes(25, 0)), BoxOf("ilst", Bytes(9, 1))})));
     }},
};

TEST(Mp4Mend, ListsFrameOneInTheTable)
{
    for (const Variant& v : kShapes) {
        for (std::vector<unsigned long> sync : {std::vector<unsigned long>{7},
                                               std::vector<unsigned long>{4, 7, 10},
                                               std::vector<unsigned long>{}}) {
            Mp4Spec spec;
            v.Apply(spec);
            // Idr counts from 0 and Sync from 1: these are frames 1, 4, 7 and 10, which covers the
            // entries of the lists above.
            spec.Idr = {0, 3, 6, 9};
            spec.Sync.clear();
            for (unsigned long s : sync) {
                // The one-frame shape has no frame 4 or 7, and an entry past the last frame gets a
                // file refused; there the three lists all come down to an empty one.
                if (s <= static_cast<unsigned long>(spec.Frames))
                    spec.Sync.push_back(s);
            }
            SCOPED_TRACE(std::string(v.Name) + ", " + std::to_string(spec.Sync.size()) + " listed");
            BuiltMp4 file = BuildMp4(spec);
            Mp4Spec listed = spec;
            // The expectation comes from the builder, not the mender, so the comparison also
            // covers the sizes and offsets that change with the longer table.
            listed.Sync = WithFirst(spec.Sync);
            Bytes mended;
            ASSERT_EQ(MendInMemory(file, &mended), kMp4Mended);
            EXPECT_TRUE(mended == BuildMp4(listed).Data);
            // A second mend must find nothing left to do. The gap stays 0 here, which fits because
            // no shape sets MdatGap.
            BuiltMp4 again;
            again.Data = mended;
            EXPECT_EQ(MendInMemory(again, NULL), kMp4NotNeeded);
        }
    }
}

TEST(Mp4Mend, MakesATableOfFrameOneWhereThereIsNone)
{
    for (const Variant& v : kShapes) {
        SCOPED_TRACE(v.Name);
        Mp4Spec spec;
        v.Apply(spec);
        // Idr stays {0}: without a table, a second IDR frame makes the mender refuse, as the
        // refusal cases show.
        spec.HasStss = false;
        Mp4Spec listed = spec;
        listed.HasStss = true;
        listed.LargeStss = false;  // the table made is of the plain kind
        listed.Sync = {1};
        Bytes mended;
        ASSERT_EQ(MendInMemory(BuildMp4(spec), &mended), kMp4Mended);
        EXPECT_TRUE(mended == BuildMp4(listed).Data);
    }
}

TEST(Mp4Mend, LeavesATableThatListsFrameOne)
{
    for (const Variant& v : kShapes) {
        SCOPED_TRACE(v.Name);
        Mp4Spec spec;
        v.Apply(spec);
        spec.Sync = {1};
        // The one-frame shape gets the table {1}, since 7 would lie past its last frame.
        if (spec.Frames >= 7)
            spec.Sync.push_back(7);
        Bytes out;
        // MendInMemory gives -1 when an unmended moov has changed, so this also checks that the
        // moov kept its bytes.
        EXPECT_EQ(MendInMemory(BuildMp4(spec), &out), kMp4NotNeeded);
    }
}

struct Refusal {
    const char* Name;
    std::function<void(Mp4Spec&)> Apply;
};

// An 8-byte header and four zeros, for cases about a box being present rather than about what it
// holds.
Bytes Box12(const char* type)
{
    return BoxOf(type, Bytes(4, 0));
}

TEST(Mp4Mend, LeavesAloneWhatIsNotVlcsShape)
{
    // The default spec mends as it stands, so what Apply changes is the cause of the refusal. Idr
    // counts from 0: {6} makes frame 7 IDR instead of frame 1, and {0, 11} the first and last of
    // 12.
    const Refusal cases[] = {
        {"frame 1 no IDR", [](Mp4Spec& s) { s.Idr = {6}; }},
        {"no table, frame 1 no IDR", [](Mp4Spec& s) { s.HasStss = false; s.Idr = {}; }},
        {"no table, a second IDR frame", [](Mp4Spec& s) { s.HasStss = false; s.Idr = {0, 6}; }},
        {"no table, the last frame IDR", [](Mp4Spec& s) { s.HasStss = false; s.Idr = {0, 11}; }},
        {"NAL lengths of 3 bytes", [](Mp4Spec& s) { s.NalLength = 3; }},
        {"no frames", [](Mp4Spec& s) { s.Frames = 0; s.Sync = {}; }},
        {"no video track", [](Mp4Spec& s) { s.VideoTrack = false; }},
        {"two video tracks", [](Mp4Spec& s) { s.VideoTracks = 2; }},
        {"movie fragments", [](Mp4Spec& s) { s.ExtraTop = Box12("moof"); }},
        {"a segment index", [](Mp4Spec& s) { s.ExtraTop = Box12("sidx"); }},
        {"a fragment random access box", [](Mp4Spec& s) { s.ExtraTop = Box12("mfra"); }},
        {"a uuid box at the top", [](Mp4Spec& s) { s.ExtraTop = Box12("uuid"); }},
        {"a meta box at the top", [](Mp4Spec& s) { s.ExtraTop = Box12("meta"); }},
        {"a second moov", [](Mp4Spec& s) { s.ExtraTop = Box12("moov"); }},
        {"a second ftyp", [](Mp4Spec& s) { s.ExtraTop = Box12("ftyp"); }},
        {"a second mdat", [](Mp4Spec& s) { s.ExtraTop = Box12("mdat"); }},
        {"mvex in moov", [](Mp4Spec& s) { s.ExtraMoov = Box12("mvex"); }},
        {"meta in moov", [](Mp4Spec& s) { s.ExtraMoov = Box12("meta"); }},
        {"sample auxiliary offsets", [](Mp4Spec& s) { s.ExtraStbl = Box12("saio"); }},
        {"compact sample sizes", [](Mp4Spec& s) { s.ExtraStbl = Box12("stz2"); }},
        {"a second stss", [](Mp4Spec& s) { s.ExtraStbl = BoxOf("stss", Bytes(12, 0)); }},
        {"a second chunk table", [](Mp4Spec& s) { s.ExtraStbl = BoxOf("co64", Bytes(8, 0)); }},
        {"item locations in udta's meta", [](Mp4Spec& s) {
             s.ExtraUdta = BoxOf("meta", FullBody(Cat({BoxOf("hdlr", Bytes(25, 0)), Box12("iloc")})));
         }},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.Name);
        Mp4Spec spec;
        c.Apply(spec);
        Bytes out;
        EXPECT_EQ(MendInMemory(BuildMp4(spec), &out), kMp4LeftAlone);
    }
}

TEST(Mp4Mend, LeavesAloneDamagedTables)
{
    // Changes bytes of a finished file, to reach contradictions between tables that the builder's
    // computed sizes and offsets rule out.
    struct Damage {
        const char* Name;
        std::function<void(Bytes&)> Apply;
    };
    // FindBox gives the box's start: size at 0, type at 4, version and flags at 8. In stss, stco
    // and stsc the count is at 12 and the entries start at 16; in stsz the count is at 16 and the
    // sizes start at 20, so 20 + 4 * 11 is frame 12. A stsc run takes 12 bytes, so 28 is the
    // second run's first chunk.
    const Damage cases[] = {
        {"stss counts one more", [](Bytes& f) { size_t a = FindBox(f, "stss"); Set32(f, a + 12, Get32(f, a + 12) + 1); }},
        {"stss not ascending", [](Bytes& f) { size_t a = FindBox(f, "stss"); Set32(f, a + 20, 3); }},
        {"stss past the last frame", [](Bytes& f) { size_t a = FindBox(f, "stss"); Set32(f, a + 20, 14); }},
        {"stss lists frame 0", [](Bytes& f) { size_t a = FindBox(f, "stss"); Set32(f, a + 16, 0); }},
        {"a chunk before the mdat", [](Bytes& f) { Set32(f, FindBox(f, "stco") + 16, 8); }},
        {"a chunk past the file", [](Bytes& f) { Set32(f, FindBox(f, "stco") + 20, 0xFFFFFF00); }},
        {"stco counts one more", [](Bytes& f) { size_t a = FindBox(f, "stco"); Set32(f, a + 12, Get32(f, a + 12) + 1); }},
        {"stsc starts at chunk 2", [](Bytes& f) { Set32(f, FindBox(f, "stsc") + 16, 2); }},
        {"stsc of no samples a chunk", [](Bytes& f) { Set32(f, FindBox(f, "stsc") + 20, 0); }},
        {"stsc more samples than there are", [](Bytes& f) { Set32(f, FindBox(f, "stsc") + 20, 4); }},
        {"stsc fewer samples than there are", [](Bytes& f) { Set32(f, FindBox(f, "stsc") + 20, 2); }},
        {"stsc runs out of order", [](Bytes& f) { Set32(f, FindBox(f, "stsc") + 28, 1); }},
        {"stsc run past the last chunk", [](Bytes& f) { Set32(f, FindBox(f, "stsc") + 28, 6); }},
        {"stsz counts one more", [](Bytes& f) { size_t a = FindBox(f, "stsz"); Set32(f, a + 16, Get32(f, a + 16) + 1); }},
        {"a frame past the mdat", [](Bytes& f) { Set32(f, FindBox(f, "stsz") + 20 + 4 * 11, 100000); }},
        {"frame 1's NAL past the frame", [](Bytes& f) { size_t a = Get32(f, FindBox(f, "stco") + 16); Set32(f, a, 1000); }},
        {"frame 1's NAL of length 0", [](Bytes& f) { size_t a = Get32(f, FindBox(f, "stco") + 16); Set32(f, a, 0); }},
        {"avcC of version 0", [](Bytes& f) { f[FindBox(f, "avcC") + 8] = 0; }},
        {"avc1 replaced by hvc1", [](Bytes& f) { memcpy(&f[FindBox(f, "avc1") + 4], "hvc1", 4); }},
        {"moov one byte longer", [](Bytes& f) { size_t a = FindBox(f, "moov"); Set32(f, a, Get32(f, a) + 1); }},
        {"moov one byte shorter", [](Bytes& f) { size_t a = FindBox(f, "moov"); Set32(f, a, Get32(f, a) - 1); }},
        {"stbl one byte longer", [](Bytes& f) { size_t a = FindBox(f, "stbl"); Set32(f, a, Get32(f, a) + 1); }},
        {"mdat one byte shorter", [](Bytes& f) { size_t a = FindBox(f, "mdat"); Set32(f, a, Get32(f, a) - 1); }},
        {"a box of size 7", [](Bytes& f) { Set32(f, FindBox(f, "wide"), 7); }},
        {"a box of size 0 in moov", [](Bytes& f) { Set32(f, FindBox(f, "mvhd"), 0); }},
        {"no ftyp first", [](Bytes& f) { memcpy(&f[4], "free", 4); }},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.Name);
        // 13 frames in chunks of 3, 3, 3, 3 and 1: two runs of chunks.
        Mp4Spec spec;
        // The stsc runs are 3 samples from chunk 1 and 1 from chunk 5. With 4 in the first run the
        // table adds up to 4 * 4 + 1 = 17 samples, with 2 to 9, neither being 13; chunk 6 is past
        // the five there are.
        spec.Frames = 13;
        // The entries stand at 16 and 20 of the stss: 3 written over the 7 breaks the order after
        // 4, and 14 is one past the last frame.
        spec.Sync = {4, 7};
        spec.Idr = {0, 3, 6};
        BuiltMp4 file = BuildMp4(spec);
        Bytes out;
        // The undamaged file has to mend first, with and without chapters, or the refusals below
        // could have another cause than the damage.
        ASSERT_EQ(MendInMemory(file, &out), kMp4Mended);
        ASSERT_EQ(MendInMemory(file, &out, &kChapters), kMp4Mended);
        d.Apply(file.Data);
        EXPECT_EQ(MendInMemory(file, &out), kMp4LeftAlone);
        EXPECT_EQ(MendInMemory(file, &out, &kChapters), kMp4LeftAlone);
    }
}

TEST(Mp4Mend, LeavesAloneEveryCutFile)
{
    for (bool last : {false, true}) {
        for (bool table : {false, true}) {
            Mp4Spec spec;
            spec.MoovLast = last;
            spec.HasStss = table;
            BuiltMp4 whole = BuildMp4(spec);
            // From the empty file to one byte short of the whole.
            for (size_t n = 0; n < whole.Data.size(); ++n) {
                BuiltMp4 cut;
                cut.Data.assign(whole.Data.begin(), whole.Data.begin() + n);
                Bytes out;
                ASSERT_EQ(MendInMemory(cut, &out), kMp4LeftAlone) << "cut at " << n;
                ASSERT_EQ(MendInMemory(cut, &out, &kChapters), kMp4LeftAlone) << "cut at " << n;
            }
        }
    }
}

// The largest chunk offset of the file's tables.
unsigned long long LastChunk(const Bytes& file, bool wide)
{
    unsigned long long last = 0;
    const char* type = wide ? "co64" : "stco";
    // Searches the whole file because FindBox would give the video's table alone, and the largest
    // offset may be the audio's. It starts at 4 since a box's size precedes its type.
    for (size_t i = 4; i + 4 <= file.size(); ++i) {
        if (memcmp(file.data() + i, type, 4) != 0)
            continue;
        size_t at = i - 4;
        // These positions hold for a table with a 32-bit size; a 64-bit size would push the count
        // and entries 8 bytes further.
        for (unsigned long long c = 0, n = Get32(file, at + 12); c < n; ++c) {
            size_t e = at + 16 + (wide ? 8 : 4) * c;
            unsigned long long v = wide ? Get32(file, e) << 32 | Get32(file, e + 4) : Get32(file, e);
            last = v > last ? v : last;
        }
    }
    return last;
}

unsigned long long MoovSize(const Bytes& file)
{
    // Needs a moov with a 32-bit size; with a 64-bit one this field holds 1.
    return Get32(file, FindBox(file, "moov"));
}

// How far chunk offsets reach: the mend moves those past the moov, and a
// 32-bit offset that would pass 4 GiB leaves the file alone. With chapters
// the moov grows by the expectation's (the chapter track's offset then
// takes 64 bits).
TEST(Mp4Mend, MovesOffsetsOnlyWhileTheyFit)
{
    for (bool chapters : {false, true}) {
        for (bool table : {true, false}) {
            for (bool wide : {false, true}) {
                for (int over : {0, 1}) {
                    SCOPED_TRACE(std::string(table ? "stss" : "no stss") + (wide ? ", co64" : ", stco") +
                                 (chapters ? ", chapters" : "") +
                                 (over ? ", one byte over" : ", at the limit"));
                    Mp4Spec spec;
                    spec.HasStss = table;
                    spec.Co64 = wide;
                    Mp4Spec mended = chapters ? WithChapters(spec) : spec;
                    mended.HasStss = true;
                    mended.Sync = WithFirst(table ? spec.Sync : std::vector<unsigned long>{});
                    BuiltMp4 big;
                    unsigned long long growth = 0;
                    // Finds the gap that puts the largest offset, once moved, at 0xFFFFFFFF or one
                    // above. The first round measures without a gap; a gap that large can change
                    // the growth itself, so later rounds correct it.
                    for (int round = 0; round < 3; ++round) {
                        big = BuildMp4(spec);
                        mended.MdatGap = spec.MdatGap;
                        growth = MoovSize(BuildMp4(mended).Data) - MoovSize(big.Data);
                        spec.MdatGap += 0xFFFFFFFFull - growth + over - LastChunk(big.Data, wide);
                    }
                    // The rounds must have settled: a few bytes off the limit, the outcomes below
                    // would prove nothing about it.
                    ASSERT_EQ(LastChunk(big.Data, wide) + growth, 0xFFFFFFFFull + over);
                    // One over, the largest offset becomes 0x100000000, which an stco entry cannot
                    // hold and a co64 entry can.
                    EXPECT_EQ(MendInMemory(big, NULL, chapters ? &kChapters : NULL),
                              over && !wide ? kMp4LeftAlone : kMp4Mended);
                }
            }
        }
    }
}

// Reads of at most a few bytes at a time.
size_t ReadStingily(void* context, Mp4Offset offset, unsigned char* out, size_t cap)
{
    // Three bytes are fewer than a 32-bit field has, so even one field takes a second read.
    return ReadBuilt(context, offset, out, cap < 3 ? cap : 3);
}

// Room is what may still be written, not the total; it shrinks as Data grows.
struct Sink {
    Bytes Data;
    size_t Room;
};

bool WriteUntilFull(void* context, const unsigned char* data, size_t size)
{
    Sink& sink = *static_cast<Sink*>(context);
    // A piece that does not fit is refused whole, leaving Data and Room as they were.
    if (size > sink.Room)
        return false;
    sink.Data.insert(sink.Data.end(), data, data + size);
    sink.Room -= size;
    return true;
}

// Takes the steps one by one: FindMp4Moov fills the layout, ReadMp4Bytes loads the moov,
// MendMp4Moov changes it in its buffer, and WriteMendedMp4 puts it together with the bytes copied
// from the source.
TEST(Mp4Mend, ReadsAndWritesInPieces)
{
    // The cast gives both elements one type; from a bare NULL the list's type could not be
    // deduced.
    for (const Mp4Chapters* chapters : {static_cast<const Mp4Chapters*>(NULL), &kChapters}) {
        for (bool last : {false, true}) {
            SCOPED_TRACE(std::string(last ? "moov last" : "moov first") + (chapters ? ", chapters" : ""));
            Mp4Spec spec;
            spec.MoovLast = last;
            BuiltMp4 file = BuildMp4(spec);
            Mp4Spec listed = chapters ? WithChapters(spec) : spec;
            listed.Sync = {1, 7};
            Bytes expected = BuildMp4(listed).Data;

            Mp4Layout layout;
            ASSERT_TRUE(FindMp4Moov(ReadStingily, &file, file.Size(), &layout));
            // The moov grows in place, so the buffer holds its old size and the most it can gain,
            // which depends on the number of chapters.
            Bytes moov(static_cast<size_t>(layout.MoovSize) +
                       Mp4MaxGrowth(chapters ? chapters->Count : 0));
            Mp4Mended size;
            ASSERT_TRUE(ReadMp4Bytes(ReadStingily, &file, layout.MoovAt, moov.data(), layout.MoovSize));
            // One byte short of room for the growth: nothing is touched.
            Bytes before = moov;
            EXPECT_EQ(MendMp4Moov(&layout, moov.data(), moov.size() - 1, chapters, ReadStingily, &file,
                                  &size),
                      kMp4LeftAlone);
            EXPECT_TRUE(moov == before);
            // Uses the layout and moov of the refused call, so the refusal must have left both fit
            // for use.
            ASSERT_EQ(MendMp4Moov(&layout, moov.data(), moov.size(), chapters, ReadStingily, &file, &size),
                      kMp4Mended);
            EXPECT_EQ(size.MoovSize, MoovSize(expected));
            // The file grows by what the moov gains plus SamplesSize, so both sizes together are
            // the old moov's size plus the difference in file length.
            EXPECT_EQ(size.MoovSize + size.SamplesSize,
                      expected.size() - file.Data.size() + layout.MoovSize);

            // Small enough to force the copy into many rounds, and no multiple of the reader's 3:
            // filling it takes reads of 3, 3 and 1.
            unsigned char buffer[7];
            // Room for exactly the expected bytes: one too many and the write fails.
            Sink whole = {Bytes(), expected.size()};
            ASSERT_TRUE(WriteMendedMp4(&layout, moov.data(), &size, ReadStingily, &file, WriteUntilFull,
                                       &whole, buffer, sizeof buffer));
            EXPECT_TRUE(whole.Data == expected);
            // A writer that runs out of room, anywhere: the write fails.
            for (size_t room : {size_t(0), size_t(30), expected.size() - 1}) {
                Sink part = {Bytes(), room};
                EXPECT_FALSE(WriteMendedMp4(&layout, moov.data(), &size, ReadStingily, &file,
                                            WriteUntilFull, &part, buffer, sizeof buffer));
            }
            // A file that ends before the bytes to copy do.
            BuiltMp4 cut = file;
            // The moov is written from memory, so the cut has to hit bytes that are copied: the
            // one just before a moov at the end, otherwise the file's last.
            cut.Data.resize(last ? layout.MoovAt - 1 : cut.Data.size() - 1);
            Sink rest = {Bytes(), expected.size()};
            EXPECT_FALSE(WriteMendedMp4(&layout, moov.data(), &size, ReadStingily, &cut, WriteUntilFull,
                                        &rest, buffer, sizeof buffer));
        }
    }
}

}  // namespace
