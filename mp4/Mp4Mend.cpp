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

void Put32(unsigned char* p, unsigned long v)
{
    for (int i = 3; i >= 0; --i, v >>= 8)
        p[i] = static_cast<unsigned char>(v);
}

void Put64(unsigned char* p, Mp4Offset v)
{
    Put32(p, static_cast<unsigned long>(v >> 32));
    Put32(p + 4, static_cast<unsigned long>(v));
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

// The boxes from moov down to a track's tables, and the tables read.
enum { kInMoov, kInTrak, kInMdia, kInMinf, kInStbl, kInUdta, kInMeta };
const char kInner[] = "trakmdiaminfstbl";  // the box each of the first levels leads into
enum { kStsd, kStts, kStss, kStsc, kStsz, kStco, kCo64, kTables };
const char kTableCodes[] = "stsdsttsstssstscstszstcoco64";

// The containers walked and the boxes each may hold: what VLC writes and
// boxes that hold no file offsets. Anything else (fragments, sample
// auxiliary offsets, item locations) may point into the file and leaves it
// alone. User data may hold anything but a meta box of other kinds.
const char* const kAllowed[] = {
    "mvhdiodstrakudtafreeskip",
    "tkhdtrefedtsmdiaudtafreeskip",
    "mdhdhdlrminfudtaelngfreeskip",
    "vmhdsmhdnmhdhmhdsthdgmhddinfstblhdlrfreeskip",
    "stsdsttscttscslgstssstpssdtpsbgpsgpdstscstszstcoco64",
    NULL,
    "hdlrilstkeysfreeskip",
};

struct Track {
    Box Path[4];  // trak, mdia, minf, stbl
    Box Table[kTables];
    Code Handler;
};

struct Moov {
    unsigned char* Bytes;
    int TrackCount;
    Track Tracks[kMp4MaxTracks];
    Mp4Offset Largest32;  // the largest chunk offset of a 32-bit table
};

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
        int inner = -1;
        if (type == Fourcc("udta") && level != kInUdta) {
            inner = kInUdta;
        } else if (type == Fourcc("meta") && level == kInUdta) {
            inner = kInMeta;
        } else if (level < kInStbl && type == Fourcc(kInner + 4 * level)) {
            if (level == kInMoov) {
                if (moov->TrackCount == kMp4MaxTracks)
                    return false;
                track = &moov->Tracks[moov->TrackCount++];
                memset(track, 0, sizeof *track);
            } else if (track->Path[level].Size != 0) {
                return false;  // twice in one box
            }
            track->Path[level] = box;
            inner = level + 1;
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
        if (inner >= 0 && !Walk(moov, box, inner, track))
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
    return static_cast<Mp4Offset>(*count) * width == body - 8 - skip;
}

// The chunk-offset table of a track, which has one of the two kinds.
const Box& ChunkTable(const Track& t)
{
    return t.Table[kCo64].Size != 0 ? t.Table[kCo64] : t.Table[kStco];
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
    unsigned long left = size;
    for (int n = 0; n < kMaxNalsBeforeSlice; ++n) {
        unsigned char head[5];
        if (left < r.LengthSize + 1u || !ReadMp4Bytes(r.Read, r.Context, at, head, r.LengthSize + 1))
            return kSliceBad;
        unsigned long length = 0;
        for (unsigned i = 0; i < r.LengthSize; ++i)
            length = length << 8 | head[i];
        unsigned char nal = head[r.LengthSize];
        if (length == 0 || length > left - r.LengthSize || (nal & 0x80) != 0)
            return kSliceBad;
        if ((nal & 0x1F) >= 1 && (nal & 0x1F) <= 5)
            return (nal & 0x1F) == 5 ? kSliceIdr : kSliceOther;
        at += r.LengthSize + length;
        left -= r.LengthSize + length;
    }
    return kSliceBad;
}

struct Frame {
    Mp4Offset At;
    unsigned long Size;
};

// Walks a track's chunks: every chunk lies inside the mdat's payload, and
// the chunks hold exactly the track's samples, whose count goes to *count
// and the first to *first. With scan, every sample after the first must
// have a slice that is not IDR: without a table every frame counts as a
// sync sample, so frame 1 may be listed alone only when it is the one IDR
// frame.
bool WalkSamples(Moov* moov, const Track& t, const Mp4Layout& layout, const FrameReader* scan,
                 unsigned long* count, Frame* first)
{
    const unsigned char* m = moov->Bytes;
    const Box& stsz = t.Table[kStsz];
    const Box& table = ChunkTable(t);
    bool wide = table.Type == Fourcc("co64");
    unsigned long fixed, samples, runs, chunks;
    size_t sizeAt, runAt, chunkAt;
    if (stsz.Size - stsz.Head < 12)
        return false;
    fixed = Get32(m + stsz.At + stsz.Head + 4);
    if (!Entries(m, stsz, 4, fixed != 0 ? 0 : 4, &samples, &sizeAt) ||
        !Entries(m, t.Table[kStsc], 0, 12, &runs, &runAt) ||
        !Entries(m, table, 0, wide ? 8 : 4, &chunks, &chunkAt) || (runs == 0 && chunks != 0))
        return false;
    // The runs of chunks begin at chunk 1, each at a later chunk than the
    // one before: each is taken at its first chunk, and all must be.
    if (runs > 0 && Get32(m + runAt) != 1)
        return false;
    *count = samples;
    unsigned long sample = 0, run = 0;
    for (unsigned long c = 0; c < chunks; ++c) {
        if (run + 1 < runs && Get32(m + runAt + 12 * (run + 1)) == c + 1)
            ++run;
        unsigned long perChunk = Get32(m + runAt + 12 * run + 4);
        Mp4Offset at = wide ? Get64(m + chunkAt + 8 * c) : Get32(m + chunkAt + 4 * c);
        if (perChunk == 0 || perChunk > samples - sample || at < layout.MdatStart ||
            at > layout.MdatEnd)
            return false;
        if (!wide && at > moov->Largest32)
            moov->Largest32 = at;
        Mp4Offset room = layout.MdatEnd - at;
        if (fixed != 0 && scan == NULL) {
            if (static_cast<Mp4Offset>(perChunk) * fixed > room)
                return false;
            if (sample == 0) {
                first->At = at;
                first->Size = fixed;
            }
            sample += perChunk;
            continue;
        }
        for (unsigned long k = 0; k < perChunk; ++k, ++sample) {
            unsigned long size = fixed != 0 ? fixed : Get32(m + sizeAt + 4 * sample);
            if (size > room || (scan != NULL && sample > 0 && FirstSlice(*scan, at, size) != kSliceOther))
                return false;
            if (sample == 0) {
                first->At = at;
                first->Size = size;
            }
            at += size;
            room -= size;
        }
    }
    return sample == samples && run + 1 >= runs;
}

// The length of a sample's NAL units' length fields, from the first sample
// description, which must be H.264 with its configuration (avcC) first, as
// VLC writes it; 0 when it is not.
unsigned NalLengthSize(const unsigned char* m, const Box& stsd)
{
    // A full box and the count, then the descriptions; a visual one has 78
    // bytes of fields before the boxes it holds.
    Box entry, avcc;
    if (stsd.Size - stsd.Head < 8 || Get32(m + stsd.At + stsd.Head + 4) == 0 ||
        !BoxAt(m, stsd.At + stsd.Head + 8, stsd.At + stsd.Size, &entry) ||
        entry.Type != Fourcc("avc1") || entry.Size - entry.Head < 78 ||
        !BoxAt(m, entry.At + entry.Head + 78, entry.At + entry.Size, &avcc) ||
        avcc.Type != Fourcc("avcC") || avcc.Size - avcc.Head < 7)
        return 0;
    const unsigned char* c = m + avcc.At + avcc.Head;
    return c[0] != 1 || (c[4] & 3) == 2 ? 0 : (c[4] & 3) + 1u;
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
    for (Mp4Offset at = 0; at < fileSize;) {
        unsigned char head[16];
        Mp4Offset left = fileSize - at;
        size_t want = left < 16 ? static_cast<size_t>(left) : 16;
        if (want < 8 || !ReadMp4Bytes(read, context, at, head, want))
            return false;
        Mp4Offset size = Get32(head);
        Mp4Offset headSize = 8;
        if (size == 1) {
            size = want < 16 ? 0 : Get64(head + 8);
            headSize = 16;
        } else if (size == 0) {
            size = left;  // to the file's end
        }
        Code type = Get32(head + 4);
        if (size < headSize || size > left || (at == 0) != (type == Fourcc("ftyp")))
            return false;
        if (type == Fourcc("moov")) {
            if (layout->MoovSize != 0)
                return false;
            layout->MoovAt = at;
            layout->MoovSize = size;
        } else if (type == Fourcc("mdat")) {
            if (layout->MdatEnd != 0)
                return false;
            layout->MdatStart = at + headSize;
            layout->MdatEnd = at + size;
        } else if (at != 0 && !Listed("freeskipwide", type)) {
            return false;
        }
        at += size;
    }
    return layout->MoovSize != 0 && layout->MdatEnd != 0;
}

int MendMp4Moov(const Mp4Layout* layout, unsigned char* bytes, size_t cap, Mp4Reader read,
                void* context, size_t* mendedSize)
{
    *mendedSize = 0;
    // So that no box, grown, needs more than its 32-bit size (a buffer of a
    // 32-bit size_t cannot hold more).
    if (cap < kMp4MaxGrowth || layout->MoovSize > cap - kMp4MaxGrowth ||
        (sizeof(size_t) > 4 && layout->MoovSize > kMax32 - kMp4MaxGrowth))
        return kMp4LeftAlone;
    size_t size = static_cast<size_t>(layout->MoovSize);
    Moov moov;
    moov.Bytes = bytes;
    moov.TrackCount = 0;
    moov.Largest32 = 0;
    Box top;
    if (!BoxAt(bytes, 0, size, &top) || top.Type != Fourcc("moov") || top.Size != size ||
        !Walk(&moov, top, kInMoov, NULL))
        return kMp4LeftAlone;

    Track* video = NULL;
    FrameReader frames = {read, context, 0};
    unsigned long count = 0;
    Frame first = {0, 0};
    for (int i = 0; i < moov.TrackCount; ++i) {
        Track& t = moov.Tracks[i];
        bool isVideo = t.Handler == Fourcc("vide");
        if (isVideo) {
            frames.LengthSize = NalLengthSize(bytes, t.Table[kStsd]);
            if (video != NULL || frames.LengthSize == 0 || t.Table[kStts].Size == 0)
                return kMp4LeftAlone;
            video = &t;
        }
        // A missing table fails the walk.
        unsigned long samples;
        Frame start = {0, 0};
        if ((t.Table[kStco].Size != 0 && t.Table[kCo64].Size != 0) ||
            !WalkSamples(&moov, t, *layout, isVideo && t.Table[kStss].Size == 0 ? &frames : NULL,
                         &samples, &start))
            return kMp4LeftAlone;
        if (isVideo) {
            count = samples;
            first = start;
        }
    }
    if (video == NULL)
        return kMp4LeftAlone;

    Box* stss = &video->Table[kStss];
    const Box& stts = video->Table[kStts];
    size_t growth = kMp4MaxGrowth;
    size_t insertAt = stts.At + stts.Size;  // where VLC puts the table
    if (stss->Size != 0) {
        unsigned long listed;
        if (!Entries(bytes, *stss, 0, 4, &listed, &insertAt))
            return kMp4LeftAlone;
        // Frames from 1, each listed after those before it.
        for (unsigned long i = 0, previous = 0; i < listed; ++i) {
            unsigned long entry = Get32(bytes + insertAt + 4 * i);
            if (entry <= previous || entry > count)
                return kMp4LeftAlone;
            previous = entry;
        }
        if (listed > 0 && Get32(bytes + insertAt) == 1)
            return kMp4NotNeeded;
        growth = 4;
    }
    // Chunk offsets move when the media data follows the moov. A track
    // without frames has no first one to be IDR.
    bool move = layout->MdatStart > layout->MoovAt;
    if (FirstSlice(frames, first.At, first.Size) != kSliceIdr ||
        (move && moov.Largest32 + growth > kMax32))
        return kMp4LeftAlone;

    memmove(bytes + insertAt + growth, bytes + insertAt, size - insertAt);
    if (stss->Size != 0) {
        Put32(bytes + insertAt, 1);
        size_t listed = stss->At + stss->Head + 4;
        Put32(bytes + listed, Get32(bytes + listed) + 1);
    } else {
        static const unsigned char kTable[kMp4MaxGrowth] = {
            0, 0, 0, kMp4MaxGrowth, 's', 't', 's', 's', 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1};
        memcpy(bytes + insertAt, kTable, sizeof kTable);
    }
    const Box* grown[] = {&top, &video->Path[0], &video->Path[1], &video->Path[2], &video->Path[3], stss};
    for (const Box* box : grown) {
        if (box->Size == 0)
            continue;
        if (box->Head == 16)
            Put64(bytes + box->At + 8, box->Size + static_cast<Mp4Offset>(growth));
        else
            Put32(bytes + box->At, static_cast<unsigned long>(box->Size + growth));
    }
    for (int i = 0; move && i < moov.TrackCount; ++i) {
        const Box& table = ChunkTable(moov.Tracks[i]);
        bool wide = table.Type == Fourcc("co64");
        size_t at = table.At + (table.At >= insertAt ? growth : 0) + table.Head + 8;
        size_t end = at + (table.Size - table.Head - 8);
        for (; at < end; at += wide ? 8 : 4) {
            if (wide)
                Put64(bytes + at, Get64(bytes + at) + growth);
            else
                Put32(bytes + at, Get32(bytes + at) + static_cast<unsigned long>(growth));
        }
    }
    *mendedSize = size + growth;
    return kMp4Mended;
}

bool WriteMendedMp4(const Mp4Layout* layout, const unsigned char* moov, size_t moovSize,
                    Mp4Reader read, void* readContext, Mp4Writer write, void* writeContext,
                    unsigned char* buffer, size_t cap)
{
    // The bytes before the moov, the moov, the bytes after it.
    Mp4Offset from = 0, to = layout->MoovAt;
    for (int part = 0; part < 2; ++part) {
        while (from < to) {
            size_t n = to - from < cap ? static_cast<size_t>(to - from) : cap;
            if (n == 0 || !ReadMp4Bytes(read, readContext, from, buffer, n) ||
                !write(writeContext, buffer, n))
                return false;
            from += n;
        }
        if (part == 0 && !write(writeContext, moov, moovSize))
            return false;
        from = layout->MoovAt + layout->MoovSize;
        to = layout->FileSize;
    }
    return true;
}
