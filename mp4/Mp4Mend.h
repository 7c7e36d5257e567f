// Lists the first frame as a sync sample in an MP4 as VLC 3 writes it, and
// gives it chapters. x264 puts its information SEI ahead of the first
// frame's IDR slice, and VLC's MP4 writer marks a frame as a sync sample
// only when the IDR slice comes first, so the video track's sync-sample
// table (stss) never lists frame 1, or is missing when the file is shorter
// than one keyframe interval. A browser then seeks to wrong pictures, or
// cannot seek at all. Nor does VLC write chapters: the mend adds them in
// both forms players read, the Nero list (moov/udta/chpl) and a QuickTime
// chapter track (a disabled text track that the video track's tref/chap
// names, its samples at the end of the mdat).
//
// Portable: the file is read and written through functions the caller
// gives, and the index (moov) is mended in a buffer the caller gives. Only a
// file of the shape VLC writes is touched: every box, count and offset is
// checked against the bytes read, and anything unexpected leaves it alone.
#pragma once
#include <stddef.h>

typedef unsigned long long Mp4Offset;

// At most cap bytes of the file from offset into out; how many were read
// (fewer only at the file's end or on failure).
typedef size_t (*Mp4Reader)(void* context, Mp4Offset offset, unsigned char* out, size_t cap);
// Appends size bytes to the mended file; false when not all were written.
typedef bool (*Mp4Writer)(void* context, const unsigned char* data, size_t size);

enum {
    kMp4MaxTracks = 16,
    // Chapters written at most, in both forms: the Nero list counts them in
    // one byte. A DVD title may have up to 999; the rest are left out.
    kMp4MaxChapters = 255,
    // The chapter word's UTF-8 bytes at most; a longer word is cut.
    kMp4ChapterWordBytes = 32
};

// A file's chapters: Count starts in ms from the file's start, the first 0,
// each after the one before it. Named "Word 1", "Word 2", ... in the order
// written, Word in the code page that runs (text/TextOps.h: UTF-8, or
// Windows-1252), the names in the file in UTF-8. Those that start at or
// after the video's end (or not after the chapter before them) are left
// out; with fewer than two left, or a first start that is not 0, the file
// gets no chapters.
struct Mp4Chapters {
    int Count;
    const unsigned long* StartsMs;
    const char* Word;
};

enum {
    kMp4NotNeeded = 0,  // frame 1 is listed already
    kMp4Mended = 1,
    kMp4LeftAlone = 2   // not of VLC's shape, damaged, or not mendable safely
};

// Where the file's top-level boxes put the index and the media data.
struct Mp4Layout {
    Mp4Offset FileSize;
    Mp4Offset MoovAt;    // the moov box, header included
    Mp4Offset MoovSize;
    Mp4Offset MdatAt;     // the mdat box, header included
    Mp4Offset MdatStart;  // its payload
    Mp4Offset MdatEnd;
};

// Reads exactly size bytes from offset, asking read as often as it needs.
bool ReadMp4Bytes(Mp4Reader read, void* context, Mp4Offset offset, unsigned char* out,
                  size_t size);

// Walks the top-level boxes of a file of fileSize bytes. True when they fill
// it exactly and are ftyp first, then one moov and one mdat in either order
// and any free, skip or wide boxes, and nothing else.
bool FindMp4Moov(Mp4Reader read, void* context, Mp4Offset fileSize, Mp4Layout* layout);

// How many bytes a mend with chapters chapters (as many as given, 0 for
// none) may add: the buffer of MendMp4Moov holds the moov and these.
size_t Mp4MaxGrowth(int chapters);

// What a mend made in its buffer: the mended moov, then the chapter track's
// samples (none without chapters), which go at the end of the mdat.
struct Mp4Mended {
    size_t MoovSize;
    size_t SamplesSize;
};

// moov holds the layout's MoovSize bytes of the moov box, in a buffer of cap
// bytes (at least MoovSize + Mp4MaxGrowth(chapters->Count)). chapters may be
// NULL: none. Reads the first frame (and, where the track has no
// sync-sample table, every frame's first slice) through read. kMp4Mended
// when frame 1 was added, chapters were written, or both: the buffer then
// holds what *mended says; otherwise it is as it was and *mended is zero.
// kMp4NotNeeded when frame 1 is listed and no chapters are to be written.
// Keeps no state: any thread may call it, several at once.
int MendMp4Moov(const Mp4Layout* layout, unsigned char* moov, size_t cap,
                const Mp4Chapters* chapters, Mp4Reader read, void* context, Mp4Mended* mended);

// Writes the mended file: the bytes of the file, but for the mended moov in
// the old one's place, the chapter samples after the mdat's payload and its
// size grown by them; copied through buffer (cap bytes; larger copies
// faster). mended is MendMp4Moov's buffer.
bool WriteMendedMp4(const Mp4Layout* layout, const unsigned char* mended, const Mp4Mended* sizes,
                    Mp4Reader read, void* readContext, Mp4Writer write, void* writeContext,
                    unsigned char* buffer, size_t cap);
