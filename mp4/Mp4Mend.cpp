#include "mp4/Mp4Mend.h"

#include <string.h>

namespace {

typedef unsigned long Code;  // a box type, four characters

constexpr Code Fourcc(const char* s)
{
    return static_cast<Code>(static_cast<unsigned char>(s[0])) << 24 |
           static_cast<Code>(static_cast<unsigned char>(s[1])) << 16 |
           static_cast<Code>(static_cast<unsigned char>(s[2])) << 8 |
           static_cast<Code>(static_cast<unsigned char>(s[3]));
}

const Mp4Offset kMax32 = 0xFFFFFFFFull;

// A slice of the first frame may follow a few parameter sets, SEI and
// delimiters; a frame that needs more before its slice is not VLC's.
const int kMaxNalsBeforeSlice = 64;

unsigned long Get32(const unsigned char* p)
{
    return static_cast<unsigned long>(p[0]) << 24 | static_cast<unsigned long>(p[1]) << 16 |
           static_cast<unsigned long>(p[2]) << 8 | p[3];
}

Mp4Offset Get64(const unsigned char* p)
{
    return static_cast<Mp4Offset>(Get32(p)) << 32 | Get32(p + 4);
}

void Put32(unsigned char* p, Mp4Offset v)
{
    for (int i = 3; i >= 0; --i, v >>= 8)
        p[i] = static_cast<unsigned char>(v);
}

void Put64(unsigned char* p, Mp4Offset v)
{
    Put32(p, v >> 32);
    Put32(p + 4, v & kMax32);
}

// Whether type is one of the four-character codes run together in list.
bool Listed(const char* list, Code type)
{
    for (; *list != '\0'; list += 4) {
        if (Fourcc(list) == type)
            return true;
    }
    return false;
}

struct Box {
    size_t At;    // in the moov buffer
    size_t Head;  // 8, or 16 with a 64-bit size
    size_t Size;  // 0: no such box
    Code Type;
};

// The box at at, which must lie wholly before end.
bool BoxAt(const unsigned char* m, size_t at, size_t end, Box* box)
{
    if (at > end || end - at < 8)
        return false;
    Mp4Offset size = Get32(m + at);
    box->Head = 8;
    if (size == 1) {
        if (end - at < 16)
            return false;
        size = Get64(m + at + 8);
        box->Head = 16;
    }
    if (size < box->Head || size > end - at)
        return false;
    box->At = at;
    box->Size = static_cast<size_t>(size);
    box->Type = Get32(m + at + 4);
    return true;
}

enum { kStsd, kStts, kStss, kStsc, kStsz, kStco, kCo64, kTables };
const char kTableCodes[] = "stsdsttsstssstscstszstcoco64";

struct Track {
    Box Trak, Mdia, Minf, Stbl;
    Box Table[kTables];
    Code Handler;
};

struct Moov {
    unsigned char* Bytes;
    size_t Size;
    int TrackCount;
    Track Tracks[kMp4MaxTracks];
};

// The containers walked and the boxes each may hold: what VLC writes and
// boxes that hold no file offsets. Anything else (fragments, sample
// auxiliary offsets, item locations) may point into the file and leaves it
// alone. User data may hold anything but a meta box of other kinds.
enum { kInMoov, kInTrak, kInMdia, kInMinf, kInStbl, kInUdta, kInMeta };
const char* const kAllowed[] = {
    "mvhdiodstrakudtafreeskip",
    "tkhdtrefedtsmdiaudtafreeskip",
    "mdhdhdlrminfudtaelngfreeskip",
    "vmhdsmhdnmhdhmhdsthdgmhddinfstblhdlrfreeskip",
    "stsdsttscttscslgstssstpssdtpsbgpsgpdstscstszstcoco64",
    NULL,
    "hdlrilstkeysfreeskip",
};

bool Walk(Moov* moov, const Box& parent, int level, Track* track);

bool Enter(Moov* moov, const Box& box, Box* slot, int level, Track* track)
{
    if (slot->Size != 0)
        return false;  // twice in one box
    *slot = box;
    return Walk(moov, box, level, track);
}

bool Walk(Moov* moov, const Box& parent, int level, Track* track)
{
    const unsigned char* m = moov->Bytes;
    size_t at = parent.At + parent.Head;
    size_t end = parent.At + parent.Size;
    if (level == kInMeta) {
        if (end - at < 4)
            return false;
        at += 4;  // a full box
    }
    while (at < end) {
        Box box;
        if (!BoxAt(m, at, end, &box))
            return false;
        Code type = box.Type;
        if (kAllowed[level] != NULL && !Listed(kAllowed[level], type))
            return false;
        bool ok = true;
        if (type == Fourcc("udta") && level != kInUdta) {
            ok = Walk(moov, box, kInUdta, track);
        } else if (type == Fourcc("meta") && level == kInUdta) {
            ok = Walk(moov, box, kInMeta, track);
        } else if (level == kInMoov && type == Fourcc("trak")) {
            if (moov->TrackCount == kMp4MaxTracks)
                return false;
            Track* t = &moov->Tracks[moov->TrackCount++];
            memset(t, 0, sizeof *t);
            t->Trak = box;
            ok = Walk(moov, box, kInTrak, t);
        } else if (level == kInTrak && type == Fourcc("mdia")) {
            ok = Enter(moov, box, &track->Mdia, kInMdia, track);
        } else if (level == kInMdia && type == Fourcc("minf")) {
            ok = Enter(moov, box, &track->Minf, kInMinf, track);
        } else if (level == kInMinf && type == Fourcc("stbl")) {
            ok = Enter(moov, box, &track->Stbl, kInStbl, track);
        } else if (level == kInMdia && type == Fourcc("hdlr")) {
            // A full box, then a pre-defined field, then the handler's type.
            if (box.Size - box.Head < 12 || track->Handler != 0)
                return false;
            track->Handler = Get32(m + box.At + box.Head + 8);
        } else if (level == kInStbl) {
            for (int t = 0; t < kTables; ++t) {
                if (type == Fourcc(kTableCodes + 4 * t)) {
                    if (track->Table[t].Size != 0)
                        return false;
                    track->Table[t] = box;
                }
            }
        }
        if (!ok)
            return false;
        at += box.Size;
    }
    return true;
}

// A table of count entries of width bytes after a full box's header, the
// count and skip bytes more; its box holds exactly these.
bool Entries(const unsigned char* m, const Box& box, size_t skip, size_t width,
             unsigned long* count, size_t* first)
{
    size_t body = box.Size - box.Head;
    if (body < 8 + skip)
        return false;
    *count = Get32(m + box.At + box.Head + 4 + skip);
    *first = box.At + box.Head + 8 + skip;
    size_t rest = body - 8 - skip;
    return width == 0 ? rest == 0 : rest % width == 0 && rest / width == *count;
}

struct Samples {
    unsigned long Count;
    unsigned long Fixed;  // every sample's size, or 0 when the table gives them
    size_t Sizes;         // the table's first entry
};

bool ReadSamples(const unsigned char* m, const Track& t, Samples* s)
{
    const Box& stsz = t.Table[kStsz];
    if (stsz.Size - stsz.Head < 12)
        return false;
    s->Fixed = Get32(m + stsz.At + stsz.Head + 4);
    size_t first;
    if (!Entries(m, stsz, 4, s->Fixed != 0 ? 0 : 4, &s->Count, &first))
        return false;
    s->Sizes = first;
    return true;
}

// Called for each sample in order, with its index from 0; false stops the
// walk, which then fails.
typedef bool (*SampleVisitor)(void* context, unsigned long index, Mp4Offset at,
                              unsigned long size);

// Walks a track's chunks: every chunk lies inside an mdat's payload, and
// the chunks hold exactly the track's samples.
bool WalkSamples(const Moov& moov, const Track& t, const Mp4Layout& layout, SampleVisitor visit,
                 void* context)
{
    const unsigned char* m = moov.Bytes;
    Samples samples;
    unsigned long runs, chunks;
    size_t runAt, chunkAt;
    bool wide = t.Table[kCo64].Size != 0;
    if (!ReadSamples(m, t, &samples) ||
        !Entries(m, t.Table[kStsc], 0, 12, &runs, &runAt) ||
        !Entries(m, wide ? t.Table[kCo64] : t.Table[kStco], 0, wide ? 8 : 4, &chunks, &chunkAt))
        return false;
    for (unsigned long r = 0; r < runs; ++r) {
        unsigned long firstChunk = Get32(m + runAt + 12 * r);
        if ((r == 0 ? firstChunk != 1 : firstChunk <= Get32(m + runAt + 12 * (r - 1))) ||
            firstChunk > chunks || Get32(m + runAt + 12 * r + 4) == 0)
            return false;
    }
    if (runs == 0 && chunks != 0)
        return false;
    unsigned long sample = 0, run = 0;
    for (unsigned long c = 0; c < chunks; ++c) {
        if (run + 1 < runs && Get32(m + runAt + 12 * (run + 1)) == c + 1)
            ++run;
        unsigned long perChunk = Get32(m + runAt + 12 * run + 4);
        if (perChunk > samples.Count - sample)
            return false;
        Mp4Offset at = wide ? Get64(m + chunkAt + 8 * c) : Get32(m + chunkAt + 4 * c);
        int d = 0;
        while (d < layout.MdatCount && !(at >= layout.MdatStart[d] && at <= layout.MdatEnd[d]))
            ++d;
        if (d == layout.MdatCount)
            return false;
        Mp4Offset room = layout.MdatEnd[d] - at;
        if (samples.Fixed != 0 && visit == NULL) {
            if (perChunk > room / samples.Fixed)
                return false;
            sample += perChunk;
            continue;
        }
        for (unsigned long k = 0; k < perChunk; ++k, ++sample) {
            unsigned long size =
                samples.Fixed != 0 ? samples.Fixed : Get32(m + samples.Sizes + 4 * sample);
            if (size > room || (visit != NULL && !visit(context, sample, at, size)))
                return false;
            at += size;
            room -= size;
        }
    }
    return sample == samples.Count;
}

// The length of a sample's NAL units' length fields, from the first sample
// description, which must be H.264 with its configuration (avcC); 0 when it
// is not.
unsigned NalLengthSize(const unsigned char* m, const Box& stsd)
{
    // A full box and the count, then the descriptions; a visual one has 78
    // bytes of fields before the boxes it holds.
    size_t end = stsd.At + stsd.Size;
    Box entry, box;
    if (stsd.Size - stsd.Head < 8 || Get32(m + stsd.At + stsd.Head + 4) == 0 ||
        !BoxAt(m, stsd.At + stsd.Head + 8, end, &entry) || entry.Type != Fourcc("avc1") ||
        entry.Size - entry.Head < 78)
        return 0;
    size_t entryEnd = entry.At + entry.Size;
    for (size_t at = entry.At + entry.Head + 78; at < entryEnd; at += box.Size) {
        if (!BoxAt(m, at, entryEnd, &box))
            return 0;
        if (box.Type == Fourcc("avcC")) {
            const unsigned char* c = m + box.At + box.Head;
            if (box.Size - box.Head < 7 || c[0] != 1 || (c[4] & 3) == 2)
                return 0;
            return (c[4] & 3) + 1u;
        }
    }
    return 0;
}

enum { kSliceIdr, kSliceOther, kSliceBad };

struct FrameReader {
    Mp4Reader Read;
    void* Context;
    unsigned LengthSize;
};

// Whether a frame's first slice is an IDR slice, from its NAL units'
// headers; kSliceBad when the units do not fill the frame or hold no slice.
int FirstSlice(const FrameReader& r, Mp4Offset at, unsigned long size)
{
    Mp4Offset left = size;
    for (int n = 0; n < kMaxNalsBeforeSlice; ++n) {
        unsigned char head[5];
        if (left < r.LengthSize + 1u || !ReadMp4Bytes(r.Read, r.Context, at, head, r.LengthSize + 1))
            return kSliceBad;
        unsigned long length = 0;
        for (unsigned i = 0; i < r.LengthSize; ++i)
            length = length << 8 | head[i];
        unsigned type = head[r.LengthSize] & 0x1F;
        if (length == 0 || length > left - r.LengthSize || (head[r.LengthSize] & 0x80) != 0)
            return kSliceBad;
        if (type >= 1 && type <= 5)
            return type == 5 ? kSliceIdr : kSliceOther;
        at += r.LengthSize + length;
        left -= r.LengthSize + length;
    }
    return kSliceBad;
}

// Without a table every frame counts as a sync sample: frame 1 may be
// listed alone only when it is the track's one IDR frame.
bool OnlyFirstIsIdr(void* context, unsigned long index, Mp4Offset at, unsigned long size)
{
    int slice = FirstSlice(*static_cast<const FrameReader*>(context), at, size);
    return slice == (index == 0 ? kSliceIdr : kSliceOther);
}

void GrowBox(unsigned char* m, const Box& box, size_t growth)
{
    if (box.Head == 16)
        Put64(m + box.At + 8, box.Size + static_cast<Mp4Offset>(growth));
    else
        Put32(m + box.At, box.Size + static_cast<Mp4Offset>(growth));
}

// Moves the chunk offsets at or past from by growth; with apply false,
// only whether they all still fit.
bool MoveChunks(Moov* moov, Mp4Offset from, size_t growth, bool apply)
{
    unsigned char* m = moov->Bytes;
    for (int i = 0; i < moov->TrackCount; ++i) {
        const Track& t = moov->Tracks[i];
        bool wide = t.Table[kCo64].Size != 0;
        unsigned long chunks;
        size_t at;
        if (!Entries(m, wide ? t.Table[kCo64] : t.Table[kStco], 0, wide ? 8 : 4, &chunks, &at))
            return false;
        for (unsigned long c = 0; c < chunks; ++c) {
            unsigned char* p = m + at + (wide ? 8 : 4) * static_cast<size_t>(c);
            Mp4Offset v = wide ? Get64(p) : Get32(p);
            if (v < from)
                continue;
            if (v > (wide ? ~0ull : kMax32) - growth)
                return false;
            if (apply) {
                if (wide)
                    Put64(p, v + growth);
                else
                    Put32(p, v + growth);
            }
        }
    }
    return true;
}

void Shift(Box* box, size_t from, size_t growth)
{
    if (box->Size != 0 && box->At >= from)
        box->At += growth;
}

}  // namespace

bool ReadMp4Bytes(Mp4Reader read, void* context, Mp4Offset offset, unsigned char* out,
                  size_t size)
{
    while (size > 0) {
        size_t got = read(context, offset, out, size);
        if (got == 0 || got > size)
            return false;
        offset += got;
        out += got;
        size -= got;
    }
    return true;
}

bool FindMp4Moov(Mp4Reader read, void* context, Mp4Offset fileSize, Mp4Layout* layout)
{
    memset(layout, 0, sizeof *layout);
    layout->FileSize = fileSize;
    Mp4Offset at = 0;
    for (int n = 0; at < fileSize; ++n) {
        unsigned char head[16];
        Mp4Offset left = fileSize - at;
        size_t want = left < 16 ? static_cast<size_t>(left) : 16;
        if (want < 8 || !ReadMp4Bytes(read, context, at, head, want))
            return false;
        Mp4Offset size = Get32(head);
        Mp4Offset headSize = 8;
        if (size == 1) {
            if (want < 16)
                return false;
            size = Get64(head + 8);
            headSize = 16;
        } else if (size == 0) {
            size = left;  // to the file's end
        }
        Code type = Get32(head + 4);
        if (size < headSize || size > left || (n == 0) != (type == Fourcc("ftyp")))
            return false;
        if (type == Fourcc("moov")) {
            if (layout->MoovSize != 0)
                return false;
            layout->MoovAt = at;
            layout->MoovSize = size;
        } else if (type == Fourcc("mdat")) {
            if (layout->MdatCount == kMp4MaxMdats)
                return false;
            layout->MdatStart[layout->MdatCount] = at + headSize;
            layout->MdatEnd[layout->MdatCount++] = at + size;
        } else if (type != Fourcc("ftyp") && !Listed("freeskipwide", type)) {
            return false;
        }
        at += size;
    }
    return layout->MoovSize != 0;
}

int MendMp4Moov(const Mp4Layout* layout, unsigned char* bytes, size_t cap, Mp4Reader read,
                void* context, size_t* mendedSize)
{
    *mendedSize = 0;
    if (cap < kMp4MaxGrowth || layout->MoovSize > cap - kMp4MaxGrowth)
        return kMp4LeftAlone;
    size_t size = static_cast<size_t>(layout->MoovSize);
    Moov moov;
    moov.Bytes = bytes;
    moov.Size = size;
    moov.TrackCount = 0;
    Box top;
    if (!BoxAt(bytes, 0, size, &top) || top.Type != Fourcc("moov") || top.Size != size ||
        !Walk(&moov, top, kInMoov, NULL))
        return kMp4LeftAlone;

    Track* video = NULL;
    for (int i = 0; i < moov.TrackCount; ++i) {
        Track& t = moov.Tracks[i];
        if (t.Stbl.Size == 0 || t.Table[kStsd].Size == 0 || t.Table[kStsc].Size == 0 ||
            t.Table[kStsz].Size == 0 || (t.Table[kStco].Size != 0) == (t.Table[kCo64].Size != 0) ||
            !WalkSamples(moov, t, *layout, NULL, NULL))
            return kMp4LeftAlone;
        if (t.Handler == Fourcc("vide")) {
            if (video != NULL)
                return kMp4LeftAlone;
            video = &t;
        }
    }
    if (video == NULL || video->Table[kStts].Size == 0)
        return kMp4LeftAlone;

    FrameReader frames = {read, context, NalLengthSize(bytes, video->Table[kStsd])};
    Samples samples;
    if (frames.LengthSize == 0 || !ReadSamples(bytes, *video, &samples) || samples.Count == 0)
        return kMp4LeftAlone;

    Box* stss = &video->Table[kStss];
    size_t growth, insertAt;
    if (stss->Size != 0) {
        unsigned long count;
        size_t first;
        if (!Entries(bytes, *stss, 0, 4, &count, &first))
            return kMp4LeftAlone;
        for (unsigned long i = 0; i < count; ++i) {
            unsigned long entry = Get32(bytes + first + 4 * i);
            if (entry == 0 || entry > samples.Count ||
                (i > 0 && entry <= Get32(bytes + first + 4 * (i - 1))))
                return kMp4LeftAlone;
        }
        if (count > 0 && Get32(bytes + first) == 1)
            return kMp4NotNeeded;
        // The first frame's place and size, which the walk has checked.
        bool wide = video->Table[kCo64].Size != 0;
        const Box& chunks = wide ? video->Table[kCo64] : video->Table[kStco];
        size_t offsets = chunks.At + chunks.Head + 8;
        Mp4Offset at = wide ? Get64(bytes + offsets) : Get32(bytes + offsets);
        unsigned long frameSize = samples.Fixed != 0 ? samples.Fixed : Get32(bytes + samples.Sizes);
        if (FirstSlice(frames, at, frameSize) != kSliceIdr)
            return kMp4LeftAlone;
        growth = 4;
        insertAt = first;
    } else {
        if (!WalkSamples(moov, *video, *layout, OnlyFirstIsIdr, &frames))
            return kMp4LeftAlone;
        growth = kMp4MaxGrowth;
        const Box& stts = video->Table[kStts];
        insertAt = stts.At + stts.Size;  // where VLC puts the table
    }

    // Every change is known to fit before the first is made.
    Mp4Offset from = layout->MoovAt + insertAt;
    if (!MoveChunks(&moov, from, growth, false))
        return kMp4LeftAlone;
    const Box* grown[] = {&top, &video->Trak, &video->Mdia, &video->Minf, &video->Stbl, stss};
    for (const Box* box : grown) {
        if (box->Size != 0 && box->Head == 8 && box->Size + static_cast<Mp4Offset>(growth) > kMax32)
            return kMp4LeftAlone;
    }

    memmove(bytes + insertAt + growth, bytes + insertAt, size - insertAt);
    if (stss->Size != 0) {
        Put32(bytes + insertAt, 1);
        size_t count = stss->At + stss->Head + 4;
        Put32(bytes + count, Get32(bytes + count) + 1);
    } else {
        static const unsigned char kTable[kMp4MaxGrowth] = {
            0, 0, 0, kMp4MaxGrowth, 's', 't', 's', 's', 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1};
        memcpy(bytes + insertAt, kTable, sizeof kTable);
    }
    for (const Box* box : grown) {
        if (box->Size != 0)
            GrowBox(bytes, *box, growth);
    }
    for (int i = 0; i < moov.TrackCount; ++i) {
        Shift(&moov.Tracks[i].Table[kStco], insertAt, growth);
        Shift(&moov.Tracks[i].Table[kCo64], insertAt, growth);
    }
    MoveChunks(&moov, from, growth, true);
    *mendedSize = size + growth;
    return kMp4Mended;
}

bool WriteMendedMp4(const Mp4Layout* layout, const unsigned char* moov, size_t moovSize,
                    Mp4Reader read, void* readContext, Mp4Writer write, void* writeContext,
                    unsigned char* buffer, size_t cap)
{
    if (cap == 0)
        return false;
    // The bytes before the moov, the moov, the bytes after it.
    Mp4Offset from[2] = {0, layout->MoovAt + layout->MoovSize};
    Mp4Offset to[2] = {layout->MoovAt, layout->FileSize};
    for (int part = 0; part < 2; ++part) {
        if (part == 1 && !write(writeContext, moov, moovSize))
            return false;
        for (Mp4Offset at = from[part]; at < to[part];) {
            size_t n = to[part] - at < cap ? static_cast<size_t>(to[part] - at) : cap;
            if (!ReadMp4Bytes(read, readContext, at, buffer, n) || !write(writeContext, buffer, n))
                return false;
            at += n;
        }
    }
    return true;
}
