/*
 * Builds an MP4 from an Mp4Spec, serves it to the mender's reader and runs the whole mend on it in
 * memory. Boxes are made from the inside out: BoxOf wraps a finished body, so no size has to be
 * patched afterwards. BuildMp4 lays the samples out first, builds the moov once with zero offsets
 * to learn its size, then again with the real ones. A gap of zeros is recorded but not stored, and
 * ReadBuilt supplies it, which lets a test have a file of 4 GiB at little cost. MendInMemory ties
 * finding, mending and writing together and checks that a refused moov is untouched.
 */
#include "Mp4Builder.h"

#include <string.h>

namespace {

// Appends the low 32 bits, big-endian, and drops what is above them. A chunk offset past 4 GiB
// would be cut without notice, so such a file needs Co64.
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
    // The length counts the header byte and the payload but not the length field itself: a payload
    // of 20 gives 21. The longest unit made here is 41, which still fits a length field of 1 byte.
    size_t length = 1 + payload;
    for (int i = static_cast<int>(lengthSize) - 1; i >= 0; --i)
        b.push_back(static_cast<unsigned char>(length >> (8 * i)));
    b.push_back(header);
    // The bytes depend on seed and position, so frames differ and one copied to the wrong place
    // shows up in a comparison.
    for (size_t i = 0; i < payload; ++i)
        b.push_back(static_cast<unsigned char>(seed * 31 + i * 7));
}

// Sample index as the file stores it, counted from 0 as in spec.Idr, while spec.Sync counts from
// 1. With 4-byte lengths, frame 0 is an SEI of 4 + 41 bytes and a slice of 4 + 21, 70 in all.
Bytes Frame(const Mp4Spec& spec, int index)
{
    Bytes b;
    bool idr = false;
    for (int i : spec.Idr)
        idr = idr || i == index;
    if (index == 0 && spec.SeiFirst)
        AddNal(b, spec.NalLength, 0x06, 40, 1000);
    // The low five bits of the header are the NAL unit type: 5 for an IDR slice, 1 for another
    // one. The varying payload keeps the sizes in stsz from being all alike.
    AddNal(b, spec.NalLength, idr ? 0x65 : 0x41, 20 + index % 5, index);
    return b;
}

Bytes AudioFrame(int index)
{
    // Sizes run 10, 11, 12 and round again, unless BuildMp4 evens them out to 11.
    Bytes b(10 + index % 3);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<unsigned char>(0xA0 + index + i);
    return b;
}

// One track on its way into the file. Samples and PerChunk are set first; ChunkOffsets holds zeros
// until the place of the samples is known, but already has its final length.
struct TrackData {
    std::vector<Bytes> Samples;
    int PerChunk;
    std::vector<unsigned long long> ChunkOffsets;
};

// Builds the stbl of one track. The order of the boxes is part of the expectation: a mended file
// is compared byte for byte with a built one, so a table the mender adds must land where stss
// stands here, between stts and ctts.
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
        // The low two bits of the fifth byte hold the NAL length size less one: 4 gives 0xFF, 1
        // gives 0xFC. After it come one parameter set of 4 bytes and another of 4, each behind its
        // 16-bit length.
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
    // One run for the whole track: each video frame lasts 1 tick of 25 a second, each audio frame
    // 1024 of 48000.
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
    // What is left for the last chunk after the full ones: 13 frames by 3 make 5 chunks, and 13 -
    // 12 leaves 1. With no chunks the value is meaningless and the tests of chunks below keep it
    // out of the file.
    size_t last = t.Samples.size() - (chunks - 1) * t.PerChunk;
    bool shortLast = chunks > 0 && last != static_cast<size_t>(t.PerChunk);
    // A short last chunk needs a run of its own. 13 frames by 3 give the runs (1, 3, 1) and (5, 1,
    // 1), each a first chunk, samples per chunk and description index. A single chunk is one run
    // with its true number of samples, even when that is less than PerChunk.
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
    bool fixed = !video && spec.FixedAudioSize;
    // A size other than 0 holds for every sample, and then no list of sizes follows the count. The
    // 11 must match the one BuildMp4 cuts the audio samples to.
    Add32(stsz, fixed ? 11 : 0);
    Add32(stsz, t.Samples.size());
    if (!fixed) {
        for (const Bytes& s : t.Samples)
            Add32(stsz, s.size());
    }
    Bytes stco;
    Add32(stco, chunks);
    for (unsigned long long o : t.ChunkOffsets) {
        if (spec.Co64)
            Add64(stco, o);
        else
            Add32(stco, o);
    }
    bool large = spec.LargeBoxes && video;
    Bytes tables = Cat({BoxOf("stsd", FullBody(stsd)), BoxOf("stts", FullBody(stts))});
    // HasStss governs the video only; the audio track has its stss in any case. A search by type
    // in a file built without the video's table therefore finds the audio's.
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

Bytes Trak(const Mp4Spec& spec, const TrackData& t, bool video, int id)
{
    bool large = spec.LargeBoxes && video;
    Bytes tkhd = Zeros(80);
    // The low byte of the 32-bit track id, which follows two 4-byte times.
    tkhd[11] = static_cast<unsigned char>(id);
    Bytes elst;
    // One edit over the whole movie: duration 1000 in the movie's time scale, media time 0, and
    // the rate 1.0 in 16.16 form.
    Add32(elst, 1);
    Add32(elst, 1000);
    Add32(elst, 0);
    Add32(elst, 0x10000);
    Bytes hdlr = Zeros(4);
    Bytes kind = Text(video ? "vide" : "soun");
    hdlr.insert(hdlr.end(), kind.begin(), kind.end());
    Bytes rest = Zeros(12);
    hdlr.insert(hdlr.end(), rest.begin(), rest.end());
    Bytes name = Text(video ? "VideoHandler" : "SoundHandler");
    hdlr.insert(hdlr.end(), name.begin(), name.end());
    hdlr.push_back(0);
    Bytes header = video ? BoxOf("vmhd", FullBody(Zeros(8))) : BoxOf("smhd", FullBody(Zeros(4)));
    Bytes dref;
    Add32(dref, 1);
    // Flag 1 of the url box says that the samples are in this same file, so no address follows.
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
    return BoxOf("trak",
                 Cat({BoxOf("tkhd", FullBody(tkhd)), BoxOf("edts", BoxOf("elst", FullBody(elst))),
                      mdia}),
                 large);
}

// Called twice by BuildMp4, and both calls must give the same size. They do because the offsets
// are of fixed width and only their values change.
Bytes MoovOf(const Mp4Spec& spec, const std::vector<TrackData>& tracks)
{
    Bytes mvhd = Zeros(96);
    mvhd[10] = 1000 >> 8;  // the time scale
    mvhd[11] = 1000 & 0xFF;
    Bytes body = BoxOf("mvhd", FullBody(mvhd));
    // Video tracks come first. VideoTrack is tested as well because VideoTracks stays 1 when there
    // is no video, and the audio track at index 0 would then be built as video.
    for (size_t i = 0; i < tracks.size(); ++i)
        body = Cat({body, Trak(spec, tracks[i], i < static_cast<size_t>(spec.VideoTracks) &&
                                                   spec.VideoTrack,
                               static_cast<int>(i + 1))});
    Bytes udta = Cat({BoxOf("\xA9req", Cat({Zeros(4), Text("any")})), spec.ExtraUdta});
    body = Cat({body, spec.ExtraMoov, BoxOf("udta", udta)});
    return BoxOf("moov", body, spec.LargeBoxes);
}

}  // namespace

// The size counts the head: 4 bytes of body give 12, or 20 with the 64-bit form, which puts 1 in
// the 32-bit size and the real one after the type. The type must have at least four characters;
// the first four are used.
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
    std::vector<std::vector<size_t>> at(tracks.size());
    std::vector<size_t> next(tracks.size(), 0);
    // Each pass takes one chunk from each track that still has samples, and a pass that finds none
    // ends the loop. PerChunk must be at least 1, or next would not advance and the loop would not
    // end. The defaults give four chunks of 3 frames and four of 5 audio samples.
    for (bool more = true; more;) {
        more = false;
        for (size_t k = 0; k < tracks.size(); ++k) {
            TrackData& t = tracks[k];
            if (next[k] >= t.Samples.size())
                continue;
            more = true;
            // Relative to the start of the samples; samplesAt is added once the layout is settled.
            at[k].push_back(payload.size());
            for (int i = 0; i < t.PerChunk && next[k] < t.Samples.size(); ++i, ++next[k])
                payload.insert(payload.end(), t.Samples[next[k]].begin(), t.Samples[next[k]].end());
        }
    }
    Bytes ftyp = BoxOf("ftyp", Cat({Text("isom"), Zeros(4), Text("isommp42")}));
    Bytes wide = BoxOf("wide", {});
    unsigned long long mdatBody = payload.size() + spec.MdatGap;
    // Past 32 bits the mdat needs the 16-byte head, which also pushes the samples 8 bytes further
    // on.
    bool largeMdat = mdatBody + 8 > 0xFFFFFFFFull;
    size_t mdatHead = largeMdat ? 16 : 8;
    // The moov's size does not depend on the offsets in it.
    for (size_t k = 0; k < tracks.size(); ++k)
        tracks[k].ChunkOffsets.assign(at[k].size(), 0);
    size_t moovSize = MoovOf(spec, tracks).size();
    // With the moov last the samples follow ftyp, wide and the mdat's head: 24 + 8 + 8 puts the
    // first at 40, plus the gap. Otherwise the moov and the extra boxes come ahead of them as
    // well.
    unsigned long long samplesAt = ftyp.size() + mdatHead + spec.MdatGap +
                                   (spec.MoovLast ? wide.size()
                                                  : moovSize + spec.ExtraTop.size() + wide.size());
    for (size_t k = 0; k < tracks.size(); ++k) {
        for (size_t c = 0; c < at[k].size(); ++c)
            tracks[k].ChunkOffsets[c] = samplesAt + at[k][c];
    }
    Bytes moov = MoovOf(spec, tracks);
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
    // The gap begins right after the mdat's head, which is the end of Data at this point. The
    // payload is then appended directly, so Data has no bytes for the gap.
    built.GapAt = built.Data.size();
    built.GapSize = spec.MdatGap;
    built.Data = Cat({built.Data, payload});
    if (spec.MoovLast)
        built.Data = Cat({built.Data, moov, spec.ExtraTop});
    return built;
}

// The file is up to three stretches: Data before the gap, the zeros, and Data after it. Each pass
// serves one stretch, so a read across a border is put together from several, and fewer than cap
// bytes come back only at the end of the file.
size_t ReadBuilt(void* context, Mp4Offset offset, unsigned char* out, size_t cap)
{
    const BuiltMp4& f = *static_cast<const BuiltMp4*>(context);
    size_t n = 0;
    while (n < cap && offset < f.Size()) {
        Mp4Offset end = offset < f.GapAt ? f.GapAt : offset < f.GapAt + f.GapSize ? f.GapAt + f.GapSize : f.Size();
        size_t k = end - offset < cap - n ? static_cast<size_t>(end - offset) : cap - n;
        // Past the gap the place in Data is the file offset less GapSize. Data must reach at least
        // to GapAt, since reads below GapAt are not checked against its length.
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

int MendInMemory(const BuiltMp4& file, Bytes* out)
{
    if (out != NULL)
        *out = file.Data;
    // The reader's context is a plain void pointer, hence the cast; ReadBuilt only reads through
    // it.
    BuiltMp4& f = const_cast<BuiltMp4&>(file);
    Mp4Layout layout;
    if (!FindMp4Moov(ReadBuilt, &f, f.Size(), &layout))
        return kMp4LeftAlone;
    // The spare bytes at the end are the room in which the moov grows in place.
    Bytes moov(static_cast<size_t>(layout.MoovSize) + kMp4MaxGrowth);
    if (!ReadMp4Bytes(ReadBuilt, &f, layout.MoovAt, moov.data(), static_cast<size_t>(layout.MoovSize)))
        return kMp4LeftAlone;
    // The copy takes in the spare bytes too, so a refusal that has scribbled past the moov is
    // caught as well.
    Bytes before = moov;
    size_t mended = 0;
    int outcome = MendMp4Moov(&layout, moov.data(), moov.size(), ReadBuilt, &f, &mended);
    if (outcome != kMp4Mended) {
        // Whatever the outcome, an unmended moov is left as it was read.
        if (moov != before || mended != 0)
            return -1;
        return outcome;
    }
    // Without out the mended file is not written at all, which spares a test with a gap of
    // gigabytes from producing it.
    if (out == NULL)
        return outcome;
    Bytes written;
    unsigned char buffer[1000];
    if (!WriteMendedMp4(&layout, moov.data(), mended, ReadBuilt, &f, AppendTo, &written, buffer,
                        sizeof buffer))
        return -1;
    *out = written;
    return outcome;
}
