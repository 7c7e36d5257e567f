// What a title's picture is (progressive, interlaced, film with soft or hard
// pulldown), told from the MPEG-2 flags of its first pictures: the program
// stream's packs fed one sector at a time, the video stream's (0xE0)
// sequence headers and extensions, GOP headers, picture headers and picture
// coding extensions taken, everything else skipped. Portable, no heap.
#pragma once
#include <stddef.h>

#include "dvdinfo/DiscInfo.h"

enum {
    // Pictures looked at: two GOPs of PAL, enough for the cadence of 2:3
    // pulldown, which needs ten.
    kMaxScannedPictures = 24,
    kCadencePictures = 10,
    kPulldownPictures = 4  // repeat_first_field on every other picture, twice
};

// A picture's flags.
enum {
    kFlagProgressiveFrame = 1,
    kFlagRepeatFirstField = 2,
    kFlagTopFieldFirst = 4
};

struct ScannedPicture {
    unsigned short Order;  // its GOP and temporal reference: display order
    unsigned char Flags;   // kFlag... of its picture coding extension
};

// Where a scan stands; all of it is the scan's own.
struct PictureScan {
    unsigned long Window;  // the last four bytes of the video stream
    unsigned char Code;    // the start code whose bytes are being taken
    int Wanted;            // how many of them; 0: none are
    int Held;
    unsigned char Bytes[5];
    bool Sectors;          // a pack was seen
    bool Scrambled;
    bool Broken;           // a sector that holds no pack, or a packet past its sector
    int ProgressiveSequence;  // -1: no sequence extension seen
    int FrameRate;
    int Gop;                  // GOP headers seen
    int Temporal;             // of the picture whose coding extension is awaited; -1: none
    int Count;
    ScannedPicture Pictures[kMaxScannedPictures];
};

void StartPictureScan(PictureScan* scan);
// Takes the next sector of the stream (size bytes of it, 2048 unless the
// read ended inside it); false when the scan wants no more: it has its
// pictures, or met scrambled video or a sector that is no pack.
bool ScanPictureSector(PictureScan* scan, const unsigned char* sector, size_t size);
// What the pictures seen say, of those shown in a row from the first (a
// scan cut in coded order may miss B pictures shown before its last
// anchor). progressive_sequence 1: progressive; every
// picture a progressive frame: progressive, or soft pulldown where
// repeat_first_field is set as 2:3 pulldown sets it, in display order on
// 40 to 60 % of them and never on two in a row (at least kPulldownPictures);
// none: interlaced; some: hard pulldown where at least
// kCadencePictures follow the 2:3 cadence (two adjacent interlaced frames in
// every five), interlaced otherwise (also where fewer are seen). Scrambled
// video, or no pack at all: unknown (kVobScrambled, kVobUnreadable); no
// picture: unknown.
DiscPicture FinishPictureScan(const PictureScan* scan);
