#include "mp4/Mp4Mend.h"

#include <string.h>

#include "text/TextOps.h"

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
    Box Tkhd, Tref, Mdhd;
    Code Handler;
};

struct Moov {
    unsigned char* Bytes;
    int TrackCount;
    Track Tracks[kMp4MaxTracks];
    Mp4Offset Largest32;  // the largest chunk offset of a 32-bit table
    Box Mvhd;
    Box Udta;             // the moov's own
    bool HasChapters;     // its udta lists chapters already
    size_t TraksEnd;      // where the last trak ends
};

// The first box of type among boxes found: where a box once a parent is
// kept, false for a second one.
bool KeepOnce(Box* kept, const Box& box)
{
    if (kept->Size != 0)
        return false;
    *kept = box;
    return true;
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
        int inner = -1;
        bool once = true;      // false: a box that its parent may hold once, twice
        Track* inside = track;  // the track the box is part of; none in the moov's own
        if (type == Fourcc("udta") && level != kInUdta) {
            inner = kInUdta;
            once = level != kInMoov || KeepOnce(&moov->Udta, box);
        } else if (type == Fourcc("meta") && level == kInUdta) {
            inner = kInMeta;
        } else if (level < kInStbl && type == Fourcc(kInner + 4 * level)) {
            if (level == kInMoov) {
                if (moov->TrackCount == kMp4MaxTracks)
                    return false;
                inside = &moov->Tracks[moov->TrackCount++];
                memset(inside, 0, sizeof *inside);
                moov->TraksEnd = box.At + box.Size;
            }
            once = KeepOnce(&inside->Path[level], box);
            inner = level + 1;
        } else if (level == kInMoov && type == Fourcc("mvhd")) {
            once = KeepOnce(&moov->Mvhd, box);
        } else if (level == kInTrak && type == Fourcc("tkhd")) {
            once = KeepOnce(&track->Tkhd, box);
        } else if (level == kInTrak && type == Fourcc("tref")) {
            once = KeepOnce(&track->Tref, box);
        } else if (level == kInMdia && type == Fourcc("mdhd")) {
            once = KeepOnce(&track->Mdhd, box);
        } else if (level == kInUdta && track == NULL && type == Fourcc("chpl")) {
            moov->HasChapters = true;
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
        if (!once || (inner >= 0 && !Walk(moov, box, inner, inside)))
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

// --- chapters ----------------------------------------------------------------

// A chapter's name: the word, a blank and its number, at most 255.
const size_t kNameCap = kMp4ChapterWordBytes + 5;
const size_t kNewTable = 20;  // a sync-sample table made anew
const size_t kTrefSize = 20;  // tref{chap{id}}
const size_t kChplHead = 17;  // the list's box, version, reserved and count
const size_t kEncdSize = 12;  // a text sample's note that it is UTF-8
const unsigned char kEncd[kEncdSize] = {0, 0, 0, 12, 'e', 'n', 'c', 'd', 0, 0, 1, 0};

// The chapter track up to its sample tables, as ffmpeg writes one in an MP4
// (QuickTime's form): disabled, a text track with QuickTime's generic media
// header and the text description of a chapter track, which ends in a
// table of one font. The sizes of trak, mdia, minf and stbl, the track's
// id, its duration and time scale are filled in.
const unsigned char kChapterTrak[] = {
    0, 0, 0, 0, 't', 'r', 'a', 'k',
    0, 0, 0, 92, 't', 'k', 'h', 'd', 0, 0, 0, 0,  // version 0, flags 0: disabled
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // times, id, duration
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // layer, group, volume
    0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0,  // the unity matrix
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,  // no width, no height
    0, 0, 0, 0, 'm', 'd', 'i', 'a',
    0, 0, 0, 32, 'm', 'd', 'h', 'd', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0x55, 0xC4, 0, 0,  // time scale, duration, "und"
    0, 0, 0, 47, 'h', 'd', 'l', 'r', 0, 0, 0, 0, 0, 0, 0, 0, 't', 'e', 'x', 't',
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    'C', 'h', 'a', 'p', 't', 'e', 'r', 'H', 'a', 'n', 'd', 'l', 'e', 'r', 0,
    0, 0, 0, 0, 'm', 'i', 'n', 'f',
    0, 0, 0, 76, 'g', 'm', 'h', 'd',
    0, 0, 0, 24, 'g', 'm', 'i', 'n', 0, 0, 0, 0, 0, 0x40, 0x80, 0, 0x80, 0, 0x80, 0, 0, 0, 0, 0,
    0, 0, 0, 44, 't', 'e', 'x', 't', 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0,
    0, 0, 0, 36, 'd', 'i', 'n', 'f', 0, 0, 0, 28, 'd', 'r', 'e', 'f', 0, 0, 0, 0, 0, 0, 0, 1,
    0, 0, 0, 12, 'u', 'r', 'l', ' ', 0, 0, 0, 1,
    0, 0, 0, 0, 's', 't', 'b', 'l',
    0, 0, 0, 75, 's', 't', 's', 'd', 0, 0, 0, 0, 0, 0, 0, 1,
    0, 0, 0, 59, 't', 'e', 'x', 't', 0, 0, 0, 0, 0, 0, 0, 1,
    0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 13, 'f', 't', 'a', 'b', 0, 1, 0, 1, 0,
};
enum {
    kAtTrackId = 28,
    kAtTrackDuration = 36,
    kAtMdia = 100,
    kAtTimeScale = 128,
    kAtMediaDuration = 132,
    kAtMinf = 187,
    kAtStbl = 307
};
static_assert(sizeof kChapterTrak == 390, "the boxes' sizes and places above");
// The chapter track's sample tables: stts and stsz of no entries, stsc,
// and co64.
const size_t kTablesHead = 16 + 28 + 20 + 24;

struct Chapters {
    int Count;  // to write; 0: none
    unsigned long StartMs[kMp4MaxChapters];
    unsigned long TimeScale;  // the movie's, which the track takes
    unsigned long End;        // the movie's duration
    unsigned long TrackId;
    bool Wide;            // the samples' offset in a co64
    Mp4Offset SamplesAt;  // in the mended file
    char Word[kMp4ChapterWordBytes + 1];
    size_t Names;  // the bytes of all names
};

// The body of a header of version 0 whose fields take size bytes, as VLC
// writes mvhd (100), tkhd (84) and mdhd (24); NULL for any other.
const unsigned char* Header0(const unsigned char* m, const Box& box, size_t size)
{
    const unsigned char* body = m + box.At + box.Head;
    return box.Size != 0 && box.Size - box.Head == size && body[0] == 0 ? body : NULL;
}

// A time in ms (32 bits) in a time scale, rounded down: ms * scale / 1000
// in 32-bit divisions, which 32-bit code does without a library's help.
Mp4Offset Units(unsigned long ms, unsigned long scale)
{
    unsigned long rest = ms % 1000;
    return static_cast<Mp4Offset>(ms / 1000) * scale + rest * (scale / 1000) +
           rest * (scale % 1000) / 1000;
}

size_t ChapterName(const Chapters& c, int i, char* out)
{
    CopyText(out, kNameCap, c.Word);
    if (*out != '\0')
        AppendText(out, kNameCap, " ");
    AppendFormattedInt(out, kNameCap, "%i", i + 1);
    return strlen(out);
}

// The chapters to write; -1 where the file is not of VLC's shape for them
// (headers of other sizes or values, chapters already, the moov's udta
// ahead of its tracks), 0 for none.
int PlanChapters(const Moov& moov, const Track& video, const Mp4Chapters* given, Chapters* c)
{
    c->Count = 0;
    if (given == NULL || given->Count < 2 || given->StartsMs == NULL || given->StartsMs[0] != 0)
        return 0;
    const unsigned char* m = moov.Bytes;
    const unsigned char* mvhd = Header0(m, moov.Mvhd, 100);
    const unsigned char* mdhd = Header0(m, video.Mdhd, 24);
    if (mvhd == NULL || mdhd == NULL || moov.HasChapters || video.Tref.Size != 0 ||
        (moov.Udta.Size != 0 && moov.Udta.At < moov.TraksEnd))
        return -1;
    c->TimeScale = Get32(mvhd + 12);
    c->End = Get32(mvhd + 16);
    c->TrackId = Get32(mvhd + 96);  // the next track's, above all others
    unsigned long videoScale = Get32(mdhd + 12), videoEnd = Get32(mdhd + 16);
    for (int i = 0; i < moov.TrackCount; ++i) {
        const unsigned char* tkhd = Header0(m, moov.Tracks[i].Tkhd, 84);
        if (tkhd == NULL || Get32(tkhd + 12) >= c->TrackId)
            return -1;
    }
    if (c->TimeScale == 0 || videoScale == 0 || c->TrackId == kMax32)
        return -1;
    // Each before the video's and the movie's end, and after the one kept
    // before it in the track's time scale too.
    Mp4Offset previous = 0;
    for (int i = 0; i < given->Count && c->Count < kMp4MaxChapters; ++i) {
        if (given->StartsMs[i] > kMax32)
            continue;
        unsigned long ms = static_cast<unsigned long>(given->StartsMs[i]);
        Mp4Offset at = Units(ms, c->TimeScale);
        if (Units(ms, videoScale) >= videoEnd || at >= c->End || (c->Count > 0 && at <= previous))
            continue;
        c->StartMs[c->Count++] = ms;
        previous = at;
    }
    if (c->Count < 2 || c->StartMs[0] != 0) {
        c->Count = 0;
        return 0;
    }
    const char* word = given->Word != NULL ? given->Word : "";
    if (TextsAreUtf8())
        CopyText(c->Word, sizeof c->Word, word);
    else
        Cp1252ToUtf8(word, c->Word, sizeof c->Word);
    c->Names = 0;
    char name[kNameCap];
    for (int i = 0; i < c->Count; ++i)
        c->Names += ChapterName(*c, i, name);
    return 1;
}

size_t ChapterTrakSize(const Chapters& c)
{
    return sizeof kChapterTrak + kTablesHead - (c.Wide ? 0 : 4) + 12 * c.Count;
}

size_t ChplSize(const Chapters& c)
{
    return kChplHead + 9 * c.Count + c.Names;
}

size_t SamplesSize(const Chapters& c)
{
    return (2 + kEncdSize) * c.Count + c.Names;
}

unsigned char* Add32(unsigned char* p, unsigned long v)
{
    Put32(p, v);
    return p + 4;
}

// A box's header, and a full box's with version and flags 0.
unsigned char* Head(unsigned char* p, size_t size, const char* type)
{
    Put32(p, static_cast<unsigned long>(size));
    memcpy(p + 4, type, 4);
    return p + 8;
}

unsigned char* FullHead(unsigned char* p, size_t size, const char* type)
{
    return Add32(Head(p, size, type), 0);
}

// Where chapter i starts in the track, or with i the count, where it ends.
unsigned long TrackTime(const Chapters& c, int i)
{
    return i == c.Count ? c.End : static_cast<unsigned long>(Units(c.StartMs[i], c.TimeScale));
}

void WriteChapterTrak(const Chapters& c, unsigned char* p, size_t size)
{
    memcpy(p, kChapterTrak, sizeof kChapterTrak);
    Put32(p, static_cast<unsigned long>(size));
    Put32(p + kAtTrackId, c.TrackId);
    Put32(p + kAtTrackDuration, c.End);
    Put32(p + kAtMdia, static_cast<unsigned long>(size - kAtMdia));
    Put32(p + kAtTimeScale, c.TimeScale);
    Put32(p + kAtMediaDuration, c.End);
    Put32(p + kAtMinf, static_cast<unsigned long>(size - kAtMinf));
    Put32(p + kAtStbl, static_cast<unsigned long>(size - kAtStbl));
    // One sample a chapter, lasting to the next one's start or the movie's
    // end; all in one chunk.
    const unsigned long n = static_cast<unsigned long>(c.Count);
    unsigned char* stts = FullHead(p + sizeof kChapterTrak, 16 + 8 * n, "stts");
    unsigned char* stsc = Add32(stts, n) + 8 * n;
    unsigned char* stsz = Add32(Add32(Add32(Add32(FullHead(stsc, 28, "stsc"), 1), 1), n), 1);
    unsigned char* sizes = Add32(Add32(FullHead(stsz, 20 + 4 * n, "stsz"), 0), n);
    unsigned char* stco = sizes + 4 * n;
    char name[kNameCap];
    for (int i = 0; i < c.Count; ++i) {
        Put32(stts + 4 + 8 * i, 1);
        Put32(stts + 8 + 8 * i, TrackTime(c, i + 1) - TrackTime(c, i));
        Put32(sizes + 4 * i, static_cast<unsigned long>(2 + ChapterName(c, i, name) + kEncdSize));
    }
    p = Add32(FullHead(stco, c.Wide ? 24 : 20, c.Wide ? "co64" : "stco"), 1);
    if (c.Wide)
        Put64(p, c.SamplesAt);
    else
        Put32(p, static_cast<unsigned long>(c.SamplesAt));
}

// The Nero list: version 1, a reserved word, the count, and each chapter's
// start in 100 ns with its name.
void WriteChpl(const Chapters& c, unsigned char* p)
{
    p = Add32(Add32(Head(p, ChplSize(c), "chpl"), 0x01000000), 0);
    *p++ = static_cast<unsigned char>(c.Count);
    for (int i = 0; i < c.Count; ++i) {
        Put64(p, c.StartMs[i] * 10000ull);
        size_t n = ChapterName(c, i, reinterpret_cast<char*>(p + 9));
        p[8] = static_cast<unsigned char>(n);
        p += 9 + n;
    }
}

// Each chapter's text sample: its length, the name, and that it is UTF-8.
void WriteSamples(const Chapters& c, unsigned char* p)
{
    for (int i = 0; i < c.Count; ++i) {
        size_t n = ChapterName(c, i, reinterpret_cast<char*>(p + 2));
        p[0] = 0;
        p[1] = static_cast<unsigned char>(n);
        memcpy(p + 2 + n, kEncd, kEncdSize);
        p += 2 + n + kEncdSize;
    }
}

// --- the mend ------------------------------------------------------------------

void Grow(unsigned char* m, const Box& box, size_t growth)
{
    if (box.Head == 16)
        Put64(m + box.At + 8, box.Size + static_cast<Mp4Offset>(growth));
    else
        Put32(m + box.At, static_cast<unsigned long>(box.Size + growth));
}

// Makes room for size bytes at at in a moov of *used bytes; where they go.
unsigned char* MakeRoom(unsigned char* m, size_t* used, size_t at, size_t size)
{
    memmove(m + at + size, m + at, *used - at);
    *used += size;
    return m + at;
}

// Copies what the mended file keeps of the file, through a buffer.
struct Copy {
    Mp4Reader Read;
    void* ReadContext;
    Mp4Writer Write;
    void* WriteContext;
    unsigned char* Buffer;
    size_t Cap;
    Mp4Offset From;  // where the file's bytes not yet copied start
};

// Copies the file's bytes up to to, then writes size bytes of data in the
// place of its next skip bytes.
bool CopyThenPut(Copy& c, Mp4Offset to, const unsigned char* data, size_t size, Mp4Offset skip)
{
    while (c.From < to) {
        size_t n = to - c.From < c.Cap ? static_cast<size_t>(to - c.From) : c.Cap;
        if (n == 0 || !ReadMp4Bytes(c.Read, c.ReadContext, c.From, c.Buffer, n) ||
            !c.Write(c.WriteContext, c.Buffer, n))
            return false;
        c.From += n;
    }
    c.From = to + skip;
    return size == 0 || c.Write(c.WriteContext, data, size);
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
            layout->MdatAt = at;
            layout->MdatStart = at + headSize;
            layout->MdatEnd = at + size;
        } else if (at != 0 && !Listed("freeskipwide", type)) {
            return false;
        }
        at += size;
    }
    return layout->MoovSize != 0 && layout->MdatEnd != 0;
}

int MendMp4Moov(const Mp4Layout* layout, unsigned char* bytes, size_t cap,
                const Mp4Chapters* chapters, Mp4Reader read, void* context, Mp4Mended* mended)
{
    mended->MoovSize = mended->SamplesSize = 0;
    // So that no box, grown, needs more than its 32-bit size (a buffer of a
    // 32-bit size_t cannot hold more).
    const size_t room = Mp4MaxGrowth(chapters != NULL ? chapters->Count : 0);
    if (cap < room || layout->MoovSize > cap - room ||
        (sizeof(size_t) > 4 && layout->MoovSize > kMax32 - room))
        return kMp4LeftAlone;
    size_t size = static_cast<size_t>(layout->MoovSize);
    Moov moov;
    memset(&moov, 0, sizeof moov);
    moov.Bytes = bytes;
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
    size_t sync = kNewTable;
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
        sync = listed > 0 && Get32(bytes + insertAt) == 1 ? 0 : 4;
    }
    Chapters plan;
    if (PlanChapters(moov, *video, chapters, &plan) < 0)
        return kMp4LeftAlone;
    if (sync == 0 && plan.Count == 0)
        return kMp4NotNeeded;
    // A track without frames has no first one to be IDR.
    if (sync != 0 && FirstSlice(frames, first.At, first.Size) != kSliceIdr)
        return kMp4LeftAlone;

    // Chunk offsets move when the media data follows the moov.
    bool move = layout->MdatStart > layout->MoovAt;
    size_t growth = sync, trak = 0, chpl = 0, udta = 0, samples = 0;
    if (plan.Count > 0) {
        plan.Wide = false;
        trak = ChapterTrakSize(plan);
        chpl = ChplSize(plan);
        udta = moov.Udta.Size == 0 ? 8 : 0;
        growth += kTrefSize + trak + chpl + udta;
        plan.SamplesAt = layout->MdatEnd + (move ? growth : 0);
        if (plan.SamplesAt > kMax32) {
            plan.Wide = true;
            trak += 4;
            growth += 4;
            plan.SamplesAt += move ? 4 : 0;
        }
        samples = SamplesSize(plan);
        // A 32-bit size of the mdat must hold them too.
        if (layout->MdatStart - layout->MdatAt == 8 &&
            layout->MdatEnd - layout->MdatAt + samples > kMax32)
            return kMp4LeftAlone;
    }
    if ((move && moov.Largest32 + growth > kMax32) || growth + samples > room)
        return kMp4LeftAlone;

    // Sizes, counts and offsets first, where the boxes stand as read.
    Grow(bytes, top, growth);
    Grow(bytes, video->Path[0], sync + (plan.Count > 0 ? kTrefSize : 0));
    for (int level = 1; level < 4; ++level)
        Grow(bytes, video->Path[level], sync);
    if (stss->Size != 0 && sync != 0) {
        Grow(bytes, *stss, sync);
        size_t listed = stss->At + stss->Head + 4;
        Put32(bytes + listed, Get32(bytes + listed) + 1);
    }
    if (plan.Count > 0) {
        if (udta == 0)
            Grow(bytes, moov.Udta, chpl);
        Put32(bytes + moov.Mvhd.At + moov.Mvhd.Size - 4, plan.TrackId + 1);  // the next track's id
    }
    for (int i = 0; move && i < moov.TrackCount; ++i) {
        const Box& table = ChunkTable(moov.Tracks[i]);
        bool wide = table.Type == Fourcc("co64");
        size_t at = table.At + table.Head + 8;
        size_t end = table.At + table.Size;
        for (; at < end; at += wide ? 8 : 4) {
            if (wide)
                Put64(bytes + at, Get64(bytes + at) + growth);
            else
                Put32(bytes + at, Get32(bytes + at) + static_cast<unsigned long>(growth));
        }
    }
    // Then the new boxes, the last first, so that where each goes stays
    // where it was found: the list at the udta's end (or a udta of its own
    // at the moov's), the track after the last, frame 1's entry, and the
    // reference to the track ahead of the video's mdia.
    size_t used = size;
    if (plan.Count > 0) {
        unsigned char* p = MakeRoom(bytes, &used, udta != 0 ? size : moov.Udta.At + moov.Udta.Size,
                                    udta + chpl);
        WriteChpl(plan, udta != 0 ? Head(p, udta + chpl, "udta") : p);
        WriteChapterTrak(plan, MakeRoom(bytes, &used, moov.TraksEnd, trak), trak);
    }
    if (sync != 0) {
        unsigned char* p = MakeRoom(bytes, &used, insertAt, sync);
        if (stss->Size != 0) {
            Put32(p, 1);
        } else {
            static const unsigned char kTable[kNewTable] = {
                0, 0, 0, kNewTable, 's', 't', 's', 's', 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1};
            memcpy(p, kTable, sizeof kTable);
        }
    }
    if (plan.Count > 0) {
        unsigned char* p = MakeRoom(bytes, &used, video->Path[1].At, kTrefSize);
        Add32(Head(Head(p, kTrefSize, "tref"), kTrefSize - 8, "chap"), plan.TrackId);
    }
    WriteSamples(plan, bytes + used);
    mended->MoovSize = used;
    mended->SamplesSize = samples;
    return kMp4Mended;
}

size_t Mp4MaxGrowth(int chapters)
{
    size_t n = chapters < 2 ? 0 : chapters < kMp4MaxChapters ? chapters : kMp4MaxChapters;
    // A sync-sample table; a tref, the track, a udta and its list, each
    // chapter in the track's tables, in the list and as a sample.
    const size_t name = kNameCap - 1;
    if (n == 0)
        return kNewTable;
    return kNewTable + kTrefSize + sizeof kChapterTrak + kTablesHead + 8 + kChplHead +
           n * (12 + 9 + name + 2 + kEncdSize + name);
}

bool WriteMendedMp4(const Mp4Layout* layout, const unsigned char* mended, const Mp4Mended* sizes,
                    Mp4Reader read, void* readContext, Mp4Writer write, void* writeContext,
                    unsigned char* buffer, size_t cap)
{
    // The mdat's size grows by the samples (one of 0 reaches the file's end).
    unsigned char head[16];
    const size_t headSize = static_cast<size_t>(layout->MdatStart - layout->MdatAt);
    const size_t samples = sizes->SamplesSize;
    if ((headSize != 8 && headSize != 16) ||
        !ReadMp4Bytes(read, readContext, layout->MdatAt, head, headSize))
        return false;
    if (headSize == 16) {
        Put64(head + 8, Get64(head + 8) + samples);
    } else if (Get32(head) != 0) {
        if (Get32(head) + static_cast<Mp4Offset>(samples) > kMax32)
            return false;
        Put32(head, Get32(head) + static_cast<unsigned long>(samples));
    }
    // The moov in its place, the mdat's header, the samples after its
    // payload.
    Copy c = {read, readContext, write, writeContext, buffer, cap, 0};
    bool moovFirst = layout->MoovAt < layout->MdatAt;
    return (!moovFirst || CopyThenPut(c, layout->MoovAt, mended, sizes->MoovSize, layout->MoovSize)) &&
           CopyThenPut(c, layout->MdatAt, head, headSize, headSize) &&
           CopyThenPut(c, layout->MdatEnd, mended + sizes->MoovSize, samples, 0) &&
           (moovFirst || CopyThenPut(c, layout->MoovAt, mended, sizes->MoovSize, layout->MoovSize)) &&
           CopyThenPut(c, layout->FileSize, NULL, 0, 0);
}
