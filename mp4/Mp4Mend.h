// Lists the first frame as a sync sample in an MP4 as VLC 3 writes it.
// x264 puts its information SEI ahead of the first frame's IDR slice, and
// VLC's MP4 writer marks a frame as a sync sample only when the IDR slice
// comes first, so the video track's sync-sample table (stss) never lists
// frame 1, or is missing when the file is shorter than one keyframe
// interval. A browser then seeks to wrong pictures, or cannot seek at all.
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
    kMp4MaxGrowth = 20,  // a sync-sample table made anew
    kMp4MaxTracks = 16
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
    Mp4Offset MdatStart;  // the mdat's payload, its header left out
    Mp4Offset MdatEnd;
};

// Reads exactly size bytes from offset, asking read as often as it needs.
bool ReadMp4Bytes(Mp4Reader read, void* context, Mp4Offset offset, unsigned char* out,
                  size_t size);

// Walks the top-level boxes of a file of fileSize bytes. True when they fill
// it exactly and are ftyp first, then one moov and one mdat in either order
// and any free, skip or wide boxes, and nothing else.
bool FindMp4Moov(Mp4Reader read, void* context, Mp4Offset fileSize, Mp4Layout* layout);

// moov holds the layout's MoovSize bytes of the moov box, in a buffer of cap
// bytes (at least MoovSize + kMp4MaxGrowth). Reads the first frame (and,
// where the track has no sync-sample table, every frame's first slice)
// through read. kMp4Mended: the buffer now holds the mended moov of
// *mendedSize bytes; otherwise it is as it was and *mendedSize is 0.
// Keeps no state: any thread may call it, several at once.
int MendMp4Moov(const Mp4Layout* layout, unsigned char* moov, size_t cap, Mp4Reader read,
                void* context, size_t* mendedSize);

// Writes the mended file: the bytes before the moov, the mended moov, the
// bytes after it, copied through buffer (cap bytes; larger copies faster).
bool WriteMendedMp4(const Mp4Layout* layout, const unsigned char* moov, size_t moovSize,
                    Mp4Reader read, void* readContext, Mp4Writer write, void* writeContext,
                    unsigned char* buffer, size_t cap);
