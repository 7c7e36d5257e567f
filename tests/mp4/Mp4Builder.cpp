/*
 * Builds small MP4 files in memory from a spec, and reads, mends, searches and patches them for
 * tests. Boxes are byte strings made from the inside out: bodies are filled, joined by Cat and
 * given a header by BoxOf. BuildMp4 lays out the samples, measures the moov with chunk offsets of
 * zero, then builds it again with the real ones, so both must have one size. A gap in the mdat is
 * only recorded, and ReadBuilt supplies its zeros. MendInMemory takes a file through finding,
 * reading, mending and writing.
 */
#include "Mp4Builder.h"

#include <gtest/gtest.h>
#include <string.h>

namespace {

// Keeps the low 32 bits, most significant byte first: 500 becomes 00 00 01 F4. Larger values need
// Add64.
void Add32(Bytes& b, unsigned long long v)
{
    for (int i = 3; i >= 0; --i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void Add64(Bytes& b, unsigned long long v)
{
    Add32(b, v >> 32);
    Add32(b, v & 0xFFFFFFFFull);
}

void Add16(Bytes& b, unsigned v)
{
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
}

Bytes Zeros(size_t n)
{
    return Bytes(n, 0);
}

Bytes Text(const char* s)
{
    return Bytes(s, s + strlen(s));
}

// A NAL unit with its length field.
void AddNal(Bytes& b, unsigned lengthSize, unsigned char header, size_t payload, int seed)
{
    // The length counts the header byte but not the length field itself: a payload of 40 gives 41.
    size_t length = 1 + payload;
    for (int i = static_cast<int>(lengthSize) - 1; i >= 0; --i)
        b.push_back(static_cast<unsigned char>(length >> (8 * i)));
    b.push_back(header);
    for (size_t i = 0; i < payload; ++i)
        b.push_back(static_cast<unsigned char>(seed * 31 + i * 7));
}

Bytes Frame(const Mp4Spec& spec, int index)
{
    Bytes b;
    bool idr = false;
    for (int i : spec.Idr)
        idr = idr || i == index;
    if (index == 0 && spec.SeiFirst)
        AddNal(b, spec.NalLength, 0x06, 40, 1000);
    // The type is in the header's low five bits: 0x65 gives 5, an IDR slice, and 0x41 gives 1, a
    // non-IDR one. Payloads of 20 to 24 bytes make the sample sizes differ.
    AddNal(b, spec.NalLength, idr ? 0x65 : 0x41, 20 + index % 5, index);
    return b;
}

Bytes AudioFrame(int index)
{
    Bytes b(10 + index % 3);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<unsigned char>(0xA0 + index + i);
    return b;
}

struct TrackData {
    std::vector<Bytes> Samples;
    int PerChunk;
    std::vector<unsigned long long> ChunkOffsets;
};

Bytes SampleTables(const Mp4Spec& spec, const TrackData& t, bool video)
{
    Bytes stsd;
    Add32(stsd, 1);
    if (video) {
        Bytes entry = Zeros(6);
        Add16(entry, 1);  // data reference
        Bytes fields = Zeros(70);
        fields[8] = 720 >> 8;
        fields[9] = 720 & 0xFF;
        entry.insert(entry.end(), fields.begin(), fields.end());
        // The fifth byte holds NalLength - 1 in its low two bits and has to agree with the length
        // fields that AddNal writes: 4 gives 0xFF.
        Bytes avcc = {1, 0x64, 0, 0x1F, static_cast<unsigned char>(0xFC | (spec.NalLength - 1)),
                      0xE1, 0, 4, 0x67, 0x64, 0, 0x1F, 1, 0, 4, 0x68, 0xEB, 0xE3, 0xCB};
        entry = Cat({entry, BoxOf("avcC", avcc), BoxOf("pasp", {0, 0, 0, 1, 0, 0, 0, 1})});
        stsd = Cat({stsd, BoxOf("avc1", entry)});
    } else {
        Bytes entry = Zeros(6);
        Add16(entry, 1);
        Bytes fields = Zeros(20);
        stsd = Cat({stsd, BoxOf("mp4a", Cat({entry, fields, BoxOf("esds", Zeros(30))}))});
    }
    Bytes stts;
    Add32(stts, 1);
    Add32(stts, t.Samples.size());
    Add32(stts, video ? 1 : 1024);
    Bytes stss;
    std::vector<unsigned long> sync = video ? spec.Sync : std::vector<unsigned long>{1};
    Add32(stss, sync.size());
    for (unsigned long s : sync)
        Add32(stss, s);
    Bytes ctts;
    Add32(ctts, 1);
    Add32(ctts, t.Samples.size());
    Add32(ctts, 2);
    Bytes stsc;
    size_t chunks = t.ChunkOffsets.size();
    // Ten samples at 4 a chunk make 3 chunks with 10 - 2 * 4 = 2 in the last, so stsc gets two
    // entries: 4 from chunk 1 on and 2 from chunk 3 on. With no chunks the subtraction wraps, but
    // then no entry is written.
    size_t last = t.Samples.size() - (chunks - 1) * t.PerChunk;
    bool shortLast = chunks > 0 && last != static_cast<size_t>(t.PerChunk);
    Add32(stsc, chunks == 0 ? 0 : shortLast && chunks > 1 ? 2 : 1);
    if (chunks > 0) {
        Add32(stsc, 1);
        Add32(stsc, chunks == 1 ? last : t.PerChunk);
        Add32(stsc, 1);
        if (shortLast && chunks > 1) {
            Add32(stsc, chunks);
            Add32(stsc, last);
            Add32(stsc, 1);
        }
    }
    Bytes stsz;
    // With one size for all samples stsz carries no entries; BuildMp4 cuts or pads the audio
    // samples to the same 11 bytes.
    bool fixed = !video && spec.FixedAudioSize;
    Add32(stsz, fixed ? 11 : 0);
    Add32(stsz, t.Samples.size());
    if (!fixed) {
        for (const Bytes& s : t.Samples)
            Add32(stsz, s.size());
    }
    Bytes stco;
    Add32(stco, chunks);
    // Without Co64 an offset past 4 GiB loses its upper bits, so a spec whose gap pushes the
    // samples that far has to set it.
    for (unsigned long long o : t.ChunkOffsets) {
        if (spec.Co64)
            Add64(stco, o);
        else
            Add32(stco, o);
    }
    bool large = spec.LargeBoxes && video;
    Bytes tables = Cat({BoxOf("stsd", FullBody(stsd)), BoxOf("stts", FullBody(stts))});
    // HasStss and LargeStss concern video only; an audio track always gets an stss, with sample 1
    // in it.
    if (!video || spec.HasStss)
        tables = Cat({tables, BoxOf("stss", FullBody(stss), video && spec.LargeStss)});
    if (video)
        tables = Cat({tables, BoxOf("ctts", FullBody(ctts))});
    tables = Cat({tables, BoxOf("stsc", FullBody(stsc)), BoxOf("stsz", FullBody(stsz)),
                  BoxOf(spec.Co64 ? "co64" : "stco", FullBody(stco))});
    if (video)
        tables = Cat({tables, spec.ExtraStbl});
    return BoxOf("stbl", tables, large);
}

// The chapter track's id: after the others.
unsigned ChapterId(size_t tracks)
{
    // MoovOf numbers the other tracks from 1, so two tracks give 3. The video's tref and the
    // chapter track's tkhd must both use this id.
    return static_cast<unsigned>(tracks + 1);
}

Bytes Trak(const Mp4Spec& spec, const TrackData& t, bool video, int id, size_t tracks)
{
    bool large = spec.LargeBoxes && video;
    Bytes tkhd = Zeros(80);
    // The id is the 32-bit word at offset 8. Only its lowest byte is set, so ids must stay below
    // 256.
    tkhd[11] = static_cast<unsigned char>(id);
    Bytes elst;
    Add32(elst, 1);
    Add32(elst, 1000);
    Add32(elst, 0);
    Add32(elst, 0x10000);
    Bytes hdlr = Cat({Zeros(4), Text(video ? "vide" : "soun"), Zeros(12),
                      Text(video ? "VideoHandler" : "SoundHandler"), Zeros(1)});
    Bytes header = video ? BoxOf("vmhd", FullBody(Zeros(8))) : BoxOf("smhd", FullBody(Zeros(4)));
    Bytes dref;
    Add32(dref, 1);
    dref = Cat({dref, BoxOf("url ", {0, 0, 0, 1})});
    Bytes minf = BoxOf("minf",
                       Cat({header, BoxOf("dinf", BoxOf("dref", FullBody(dref))),
                            SampleTables(spec, t, video)}),
                       large);
    Bytes mdhd = Zeros(8);
    Add32(mdhd, video ? 25 : 48000);  // the time scale
    Add32(mdhd, t.Samples.size() * (video ? 1 : 1024));
    Add32(mdhd, 0);
    Bytes mdia = BoxOf("mdia",
                       Cat({BoxOf("mdhd", FullBody(mdhd)), BoxOf("hdlr", FullBody(hdlr)), minf}),
                       large);
    Bytes tref;
    if (video && !spec.Chapters.empty()) {
        Bytes chap;
        Add32(chap, ChapterId(tracks));
        tref = BoxOf("tref", BoxOf("chap", chap));
    }
    return BoxOf("trak",
                 Cat({BoxOf("tkhd", FullBody(tkhd)), BoxOf("edts", BoxOf("elst", FullBody(elst))),
                      tref, mdia}),
                 large);
}

// A time of a track in the movie's time scale.
unsigned long long MovieTime(const Mp4Spec& spec, unsigned long long t, unsigned long scale)
{
    // Multiplying first puts off the rounding down to the end: 30 frames at 25 in a scale of 1000
    // give 30 * 1000 / 25 = 1200.
    return t * spec.MovieTimeScale / scale;
}

unsigned long long MovieDuration(const Mp4Spec& spec)
{
    // A duration set in the spec wins, however long the tracks are; 0 means the longer of video
    // and audio.
    if (spec.MovieDuration != 0)
        return spec.MovieDuration;
    unsigned long long video = spec.VideoTrack ? MovieTime(spec, spec.Frames, 25) : 0;
    unsigned long long audio = MovieTime(spec, spec.AudioFrames * 1024ull, 48000);
    return video > audio ? video : audio;
}

// A chapter's text sample, as QuickTime has them: the text's length, the
// text, and a note (encd) that it is UTF-8.
Bytes ChapterSample(const Chapter& c)
{
    // "Chapter 1" takes 2 + 9 + 12 = 23 bytes. BuildMp4 writes these bytes and ChapterTrak takes
    // their size for stsz, so both must come from here.
    Bytes b;
    Add16(b, static_cast<unsigned>(c.second.size()));
    b.insert(b.end(), c.second.begin(), c.second.end());
    Bytes utf8;
    Add32(utf8, 0x100);
    return Cat({b, BoxOf("encd", utf8)});
}

// The chapter track as ffmpeg writes one into an MP4, but disabled (ffmpeg
// marks it "in movie") and without its edit list and bit rate box: its
// media in the movie's time scale, the samples in one chunk at samplesAt.
Bytes ChapterTrak(const Mp4Spec& spec, unsigned id, unsigned long long samplesAt)
{
    const unsigned long long duration = MovieDuration(spec);
    Bytes tkhd;
    // These words include version and flags, so the tkhd is boxed at the end without FullBody.
    Add32(tkhd, 0);  // version 0, flags 0: not enabled, not in the movie
    Add32(tkhd, 0);
    Add32(tkhd, 0);
    Add32(tkhd, id);
    Add32(tkhd, 0);
    Add32(tkhd, duration);
    Bytes rest = Zeros(16);  // reserved, layer, alternate group, volume
    for (unsigned long m : {0x10000ul, 0ul, 0ul, 0ul, 0x10000ul, 0ul, 0ul, 0ul, 0x40000000ul})
        Add32(rest, m);
    Add32(rest, 0);  // width and height
    Add32(rest, 0);
    tkhd = Cat({tkhd, rest});
    Bytes mdhd = Zeros(8);
    Add32(mdhd, spec.MovieTimeScale);
    Add32(mdhd, duration);
    // The language "und" as three letters of five bits each, 'a' being 1: 21, 14 and 4 pack to
    // 0x55C4.
    Add16(mdhd, ('u' - 0x60) << 10 | ('n' - 0x60) << 5 | ('d' - 0x60));
    Add16(mdhd, 0);
    Bytes hdlr = Cat({Zeros(4), Text("text"), Zeros(12), Text("ChapterHandler"), Zeros(1)});
    // QuickTime's generic media header: graphics mode, colour, balance; and
    // the text media's matrix that Apple's chapter tracks carry.
    Bytes gmin = {0, 0x40, 0x80, 0, 0x80, 0, 0x80, 0, 0, 0, 0, 0};
    Bytes text = {0, 1};
    for (unsigned long m : {0ul, 0ul, 0ul, 1ul, 0ul, 0ul, 0ul, 0x4000ul})
        Add32(text, m);
    Add16(text, 0);
    Bytes gmhd = BoxOf("gmhd", Cat({BoxOf("gmin", FullBody(gmin)), BoxOf("text", text)}));
    Bytes dref;
    Add32(dref, 1);
    dref = Cat({dref, BoxOf("url ", {0, 0, 0, 1})});
    // The sample description: reserved, data reference 1; display flags,
    // justification, colours, text box and style of 3GPP text, a table of
    // one font.
    Bytes entry = Zeros(6);
    Add16(entry, 1);
    Add32(entry, 1);
    entry = Cat({entry, Zeros(14)});
    Add16(entry, 0);  // the style's first and last character, its font
    Add16(entry, 0);
    Add16(entry, 1);
    entry = Cat({entry, Zeros(6), BoxOf("ftab", {0, 1, 0, 1, 0})});
    Bytes stsd;
    Add32(stsd, 1);
    stsd = Cat({stsd, BoxOf("text", entry)});
    Bytes stts, stsz, stsc, stco;
    Add32(stts, spec.Chapters.size());
    Add32(stsz, 0);
    Add32(stsz, spec.Chapters.size());
    for (size_t i = 0; i < spec.Chapters.size(); ++i) {
        // Each sample lasts until the next chapter's start, the last until the movie's end: starts
        // of 0 and 500 ms in a movie of 1200 at scale 1000 give 500 and 700. Starts must rise and
        // stay within the duration, or the subtraction wraps.
        unsigned long long start = MovieTime(spec, spec.Chapters[i].first, 1000);
        unsigned long long end = i + 1 < spec.Chapters.size()
                                     ? MovieTime(spec, spec.Chapters[i + 1].first, 1000)
                                     : duration;
        Add32(stts, 1);
        Add32(stts, end - start);
        Add32(stsz, ChapterSample(spec.Chapters[i]).size());
    }
    for (unsigned long v : {1ul, 1ul, static_cast<unsigned long>(spec.Chapters.size()), 1ul})
        Add32(stsc, v);
    // The 64-bit table makes the moov 4 bytes longer, which the sizing loop in BuildMp4 has to
    // allow for.
    bool wide = samplesAt > 0xFFFFFFFFull;
    Add32(stco, 1);
    if (wide)
        Add64(stco, samplesAt);
    else
        Add32(stco, samplesAt);
    Bytes stbl = BoxOf("stbl", Cat({BoxOf("stsd", FullBody(stsd)), BoxOf("stts", FullBody(stts)),
                                    BoxOf("stsc", FullBody(stsc)), BoxOf("stsz", FullBody(stsz)),
                                    BoxOf(wide ? "co64" : "stco", FullBody(stco))}));
    Bytes minf = BoxOf("minf", Cat({gmhd, BoxOf("dinf", BoxOf("dref", FullBody(dref))), stbl}));
    Bytes mdia = BoxOf("mdia", Cat({BoxOf("mdhd", FullBody(mdhd)), BoxOf("hdlr", FullBody(hdlr)), minf}));
    return BoxOf("trak", Cat({BoxOf("tkhd", tkhd), mdia}));
}

// The Nero chapter list: version 1, a reserved word, the count in a byte,
// and each chapter's start in 100 ns with its name.
Bytes Chpl(const Mp4Spec& spec)
{
    // Version and flags are among these bytes, so there is no FullBody. The count and each name's
    // length take one byte, which limits both to 255.
    Bytes b = {1, 0, 0, 0, 0, 0, 0, 0, static_cast<unsigned char>(spec.Chapters.size())};
    for (const Chapter& c : spec.Chapters) {
        Add64(b, c.first * 10000ull);
        b.push_back(static_cast<unsigned char>(c.second.size()));
        b.insert(b.end(), c.second.begin(), c.second.end());
    }
    return BoxOf("chpl", b);
}

Bytes MoovOf(const Mp4Spec& spec, const std::vector<TrackData>& tracks,
             unsigned long long chaptersAt)
{
    bool chapters = !spec.Chapters.empty();
    Bytes mvhd = Zeros(8);
    Add32(mvhd, spec.MovieTimeScale);
    Add32(mvhd, MovieDuration(spec));
    mvhd = Cat({mvhd, Zeros(76)});
    // One above the highest id in use: two tracks give 3, or 4 with the chapter track.
    Add32(mvhd, tracks.size() + (chapters ? 2 : 1));  // the next track's id
    Bytes body = BoxOf("mvhd", FullBody(mvhd));
    // The video tracks must come first, as BuildMp4 puts them, because the index is what tells
    // video from audio.
    for (size_t i = 0; i < tracks.size(); ++i)
        body = Cat({body, Trak(spec, tracks[i], i < static_cast<size_t>(spec.VideoTracks) &&
                                                   spec.VideoTrack,
                               static_cast<int>(i + 1), tracks.size())});
    if (chapters)
        body = Cat({body, ChapterTrak(spec, ChapterId(tracks.size()), chaptersAt)});
    Bytes udta = spec.Udta ? Cat({BoxOf("\xA9req", Cat({Zeros(4), Text("any")})), spec.ExtraUdta})
                           : Bytes();
    // Chapters bring a udta even when spec.Udta is off; it then holds just the chpl.
    if (chapters)
        udta = Cat({udta, Chpl(spec)});
    body = Cat({body, spec.ExtraMoov});
    if (spec.Udta || chapters)
        body = Cat({body, BoxOf("udta", udta)});
    return BoxOf("moov", body, spec.LargeBoxes);
}

}  // namespace

// The size includes the header. A body of 20 bytes gives 28, or in the large form a 1 in the first
// word and 36 in the 64 bits after the type.
Bytes BoxOf(const char* type, const Bytes& body, bool large)
{
    Bytes b;
    if (large) {
        Add32(b, 1);
        b.insert(b.end(), type, type + 4);
        Add64(b, body.size() + 16);
    } else {
        Add32(b, body.size() + 8);
        b.insert(b.end(), type, type + 4);
    }
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes FullBody(const Bytes& body)
{
    return Cat({Zeros(4), body});
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

BuiltMp4 BuildMp4(const Mp4Spec& spec)
{
    std::vector<TrackData> tracks;
    int videos = spec.VideoTrack ? spec.VideoTracks : 0;
    for (int v = 0; v < videos; ++v) {
        TrackData t;
        for (int i = 0; i < spec.Frames; ++i)
            t.Samples.push_back(Frame(spec, i));
        t.PerChunk = spec.FramesPerChunk;
        tracks.push_back(t);
    }
    TrackData audio;
    for (int i = 0; i < spec.AudioFrames; ++i) {
        Bytes s = AudioFrame(i);
        if (spec.FixedAudioSize)
            s.resize(11);
        audio.Samples.push_back(s);
    }
    audio.PerChunk = spec.AudioPerChunk;
    tracks.push_back(audio);

    // The chunks interleaved: a chunk of each track in turn.
    Bytes payload;
    // at holds where each track's chunks start in the payload, and next the first sample of each
    // track not yet placed.
    std::vector<std::vector<size_t>> at(tracks.size());
    std::vector<size_t> next(tracks.size(), 0);
    for (bool more = true; more;) {
        more = false;
        for (size_t k = 0; k < tracks.size(); ++k) {
            TrackData& t = tracks[k];
            if (next[k] >= t.Samples.size())
                continue;
            more = true;
            at[k].push_back(payload.size());
            // PerChunk must be at least 1 for a track with samples, or next would not advance and
            // the outer loop would not end.
            for (int i = 0; i < t.PerChunk && next[k] < t.Samples.size(); ++i, ++next[k])
                payload.insert(payload.end(), t.Samples[next[k]].begin(), t.Samples[next[k]].end());
        }
    }
    // The chapters' samples after all others.
    size_t chaptersAt = payload.size();
    for (const Chapter& c : spec.Chapters) {
        Bytes sample = ChapterSample(c);
        payload.insert(payload.end(), sample.begin(), sample.end());
    }
    Bytes ftyp = BoxOf("ftyp", Cat({Text("isom"), Zeros(4), Text("isommp42")}));
    Bytes wide = BoxOf("wide", {});
    unsigned long long mdatBody = payload.size() + spec.MdatGap;
    // The gap counts towards the mdat's size although it is not stored, so a large one calls for
    // the 64-bit header.
    bool largeMdat = mdatBody + 8 > 0xFFFFFFFFull;
    size_t mdatHead = largeMdat ? 16 : 8;
    // The moov's size does not depend on the offsets in it, but for the
    // chapters' one, which takes 64 bits past 4 GiB.
    for (size_t k = 0; k < tracks.size(); ++k)
        tracks[k].ChunkOffsets.assign(at[k].size(), 0);
    unsigned long long samplesAt = 0;
    // The first pass measures the moov with a 32-bit chapter offset. If the chapters lie past that
    // range, the second measures it with a 64-bit one; the 4 bytes more only push them further
    // out, so the choice holds.
    for (unsigned long long wideAt : {0ull, 1ull << 32}) {
        size_t moovSize = MoovOf(spec, tracks, wideAt).size();
        // The terms mirror the order of the parts in built.Data below; a part added there before
        // the payload has to be added here.
        samplesAt = ftyp.size() + mdatHead + spec.MdatGap +
                    (spec.MoovLast ? wide.size() : moovSize + spec.ExtraTop.size() + wide.size());
        if (samplesAt + chaptersAt <= 0xFFFFFFFFull)
            break;
    }
    for (size_t k = 0; k < tracks.size(); ++k) {
        for (size_t c = 0; c < at[k].size(); ++c)
            tracks[k].ChunkOffsets[c] = samplesAt + at[k][c];
    }
    Bytes moov = MoovOf(spec, tracks, samplesAt + chaptersAt);
    Bytes mdat;
    if (largeMdat) {
        Add32(mdat, 1);
        mdat.insert(mdat.end(), {'m', 'd', 'a', 't'});
        Add64(mdat, mdatBody + 16);
    } else {
        Add32(mdat, mdatBody + 8);
        mdat.insert(mdat.end(), {'m', 'd', 'a', 't'});
    }
    BuiltMp4 built;
    built.Data = spec.MoovLast ? Cat({ftyp, wide, mdat}) : Cat({ftyp, moov, spec.ExtraTop, wide, mdat});
    built.GapAt = built.Data.size();
    built.GapSize = spec.MdatGap;
    built.Data = Cat({built.Data, payload});
    if (spec.MoovLast)
        built.Data = Cat({built.Data, moov, spec.ExtraTop});
    return built;
}

size_t ReadBuilt(void* context, Mp4Offset offset, unsigned char* out, size_t cap)
{
    const BuiltMp4& f = *static_cast<const BuiltMp4*>(context);
    size_t n = 0;
    while (n < cap && offset < f.Size()) {
        // Each turn serves one stretch: before the gap, in it, or after it. With GapAt 100 and
        // GapSize 50, 80 bytes from offset 90 are 10 from Data, 50 zeros, and 20 from Data at 100,
        // since past the gap an offset is GapSize ahead of its place in Data.
        Mp4Offset end = offset < f.GapAt ? f.GapAt : offset < f.GapAt + f.GapSize ? f.GapAt + f.GapSize : f.Size();
        size_t k = end - offset < cap - n ? static_cast<size_t>(end - offset) : cap - n;
        if (offset >= f.GapAt && offset < f.GapAt + f.GapSize)
            memset(out + n, 0, k);
        else
            memcpy(out + n, f.Data.data() + (offset < f.GapAt ? offset : offset - f.GapSize), k);
        n += k;
        offset += k;
    }
    return n;
}

namespace {

bool AppendTo(void* context, const unsigned char* data, size_t size)
{
    Bytes& out = *static_cast<Bytes*>(context);
    out.insert(out.end(), data, data + size);
    return true;
}

}  // namespace

// Returns the mender's outcome, or -1 if an unmended moov was changed or the mended file could not
// be written. out starts as a copy of the input and is replaced only after a full write.
int MendInMemory(const BuiltMp4& file, Bytes* out, const Mp4Chapters* chapters)
{
    if (out != NULL)
        *out = file.Data;
    BuiltMp4& f = const_cast<BuiltMp4&>(file);
    Mp4Layout layout;
    if (!FindMp4Moov(ReadBuilt, &f, f.Size(), &layout))
        return kMp4LeftAlone;
    // The moov is mended in place, so the buffer has room for the most it can grow with these
    // chapters.
    Bytes moov(static_cast<size_t>(layout.MoovSize) + Mp4MaxGrowth(chapters ? chapters->Count : 0));
    if (!ReadMp4Bytes(ReadBuilt, &f, layout.MoovAt, moov.data(), static_cast<size_t>(layout.MoovSize)))
        return kMp4LeftAlone;
    // The copy includes the spare room, so a stray write there shows too.
    Bytes before = moov;
    // Starts at nonzero values, so that finding zeros after an unmended outcome shows that
    // MendMp4Moov set them.
    Mp4Mended mended = {1, 1};
    int outcome = MendMp4Moov(&layout, moov.data(), moov.size(), chapters, ReadBuilt, &f, &mended);
    if (outcome != kMp4Mended) {
        // Whatever the outcome, an unmended moov is left as it was read.
        if (moov != before || mended.MoovSize != 0 || mended.SamplesSize != 0)
            return -1;
        return outcome;
    }
    if (out == NULL)
        return outcome;
    Bytes written;
    unsigned char buffer[1000];
    if (!WriteMendedMp4(&layout, moov.data(), &mended, ReadBuilt, &f, AppendTo, &written, buffer,
                        sizeof buffer))
        return -1;
    *out = written;
    return outcome;
}

// Takes the first place where the four letters occur, at any depth and even inside other data, and
// returns the start of the size before them. With no match the test fails but runs on with 0, the
// file's start.
size_t FindBox(const Bytes& file, const char* type)
{
    for (size_t i = 4; i + 4 <= file.size(); ++i) {
        if (memcmp(file.data() + i, type, 4) == 0)
            return i - 4;
    }
    ADD_FAILURE() << "no " << type;
    return 0;
}

void Set32(Bytes& b, size_t at, unsigned long long v)
{
    for (int i = 3; i >= 0; --i, v >>= 8)
        b[at + i] = static_cast<unsigned char>(v);
}

unsigned long long Get32(const Bytes& b, size_t at)
{
    // The first byte is widened before its shift, as 0x80 << 24 does not fit in an int.
    return static_cast<unsigned long long>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}
