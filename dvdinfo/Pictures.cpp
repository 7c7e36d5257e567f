#include "dvdinfo/Pictures.h"

#include <string.h>

namespace {

enum {
    kSectorBytes = 2048,
    kPackStart = 0xBA,
    kProgramEnd = 0xB9,
    kVideoStream = 0xE0,
    // Start codes of the video stream
    kPictureCode = 0x00,
    kSequenceCode = 0xB3,
    kExtensionCode = 0xB5,
    kGopCode = 0xB8,
    kSequenceExtension = 1,
    kPictureExtension = 8
};

bool IsStartCode(const unsigned char* p)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 1;
}

void RecordPicture(PictureScan* scan, const unsigned char* extension)
{
    const int structure = extension[2] & 0x03;
    unsigned char flags = 0;
    if (extension[4] & 0x80)
        flags |= kFlagProgressiveFrame;
    if (extension[3] & 0x02)
        flags |= kFlagRepeatFirstField;
    if (extension[3] & 0x80)
        flags |= kFlagTopFieldFirst;
    const int order = (scan->Gop & 0x3F) << 10 | scan->Temporal;
    scan->Temporal = -1;
    // The second field of a pair is the same frame.
    if (structure != 3 && scan->Count > 0 && scan->Pictures[scan->Count - 1].Order == order)
        return;
    if (structure == 3 || structure == 1 || structure == 2) {
        scan->Pictures[scan->Count].Order = static_cast<unsigned short>(order);
        scan->Pictures[scan->Count].Flags = flags;
        ++scan->Count;
    }
}

void TakeHeader(PictureScan* scan)
{
    const unsigned char* b = scan->Bytes;
    switch (scan->Code) {
    case kSequenceCode:
        scan->FrameRate = b[3] & 0x0F;
        break;
    case kGopCode:
        ++scan->Gop;
        break;
    case kPictureCode:
        scan->Temporal = (b[0] << 2) | (b[1] >> 6);
        break;
    case kExtensionCode:
        if ((b[0] >> 4) == kSequenceExtension)
            scan->ProgressiveSequence = (b[1] >> 3) & 1;
        else if ((b[0] >> 4) == kPictureExtension && scan->Temporal >= 0)
            RecordPicture(scan, b);
        break;
    }
}

int HeaderBytes(unsigned char code)
{
    switch (code) {
    case kSequenceCode:
        return 4;
    case kGopCode:
        return 0;
    case kPictureCode:
        return 2;
    case kExtensionCode:
        return 5;
    default:
        return -1;
    }
}

// A video packet's payload, a piece of the elementary stream: start codes
// and the header bytes after them may straddle packets.
void ScanVideo(PictureScan* scan, const unsigned char* data, size_t size)
{
    for (size_t i = 0; i < size && scan->Count < kMaxScannedPictures; ++i) {
        const unsigned char byte = data[i];
        if (scan->Wanted > 0) {
            scan->Bytes[scan->Held++] = byte;
            if (scan->Held == scan->Wanted) {
                scan->Wanted = 0;
                TakeHeader(scan);
            }
        }
        const bool code = (scan->Window & 0xFFFFFF) == 0x000001;
        scan->Window = (scan->Window << 8) | byte;
        if (!code)
            continue;
        // A start code ends any header it interrupts.
        scan->Wanted = 0;
        const int wanted = HeaderBytes(byte);
        if (wanted < 0)
            continue;
        scan->Code = byte;
        scan->Held = 0;
        scan->Wanted = wanted;
        if (wanted == 0)
            TakeHeader(scan);
    }
}

// The packets of one pack, each checked against the sector.
void ScanPackets(PictureScan* scan, const unsigned char* sector, size_t size, size_t at)
{
    while (at + 6 <= size && scan->Count < kMaxScannedPictures && !scan->Scrambled) {
        const unsigned char* p = sector + at;
        if (!IsStartCode(p) || p[3] < kProgramEnd) {
            scan->Broken = true;
            return;
        }
        if (p[3] == kProgramEnd || p[3] == kPackStart)
            return;
        const size_t length = static_cast<size_t>(p[4] << 8 | p[5]);
        if (at + 6 + length > size) {
            scan->Broken = size == kSectorBytes;  // a sector cut by the read is no damage
            return;
        }
        if (p[3] == kVideoStream) {
            // An MPEG-2 PES header: '10', the scrambling control, flags, its length.
            if (length < 3 || (p[6] & 0xC0) != 0x80 || 3u + p[8] > length) {
                scan->Broken = true;
                return;
            }
            if (p[6] & 0x30) {
                scan->Scrambled = true;
                return;
            }
            ScanVideo(scan, p + 9 + p[8], length - 3 - p[8]);
        }
        at += 6 + length;
    }
}

// The pictures in display order: by GOP and temporal reference.
void SortPictures(const PictureScan* scan, ScannedPicture* sorted)
{
    for (int i = 0; i < scan->Count; ++i) {
        int at = i;
        while (at > 0 && sorted[at - 1].Order > scan->Pictures[i].Order) {
            sorted[at] = sorted[at - 1];
            --at;
        }
        sorted[at] = scan->Pictures[i];
    }
}

// Whether next is the picture shown right after prev: the next temporal
// reference in its GOP, or the first of the next GOP.
bool ShownNext(unsigned short prev, unsigned short next)
{
    const unsigned gop = prev >> 10;
    return next == prev + 1 || next == (((gop + 1) & 0x3F) << 10);
}

// A scan ends in coded order, where its last anchor picture may be shown
// after B pictures it has not read: the pictures up to the first one
// missing in display order.
int ShownInOrder(const ScannedPicture* sorted, int count)
{
    int run = count > 0 ? 1 : 0;
    while (run < count && ShownNext(sorted[run - 1].Order, sorted[run].Order))
        ++run;
    return run;
}

// 2:3 pulldown by flags: every other frame repeats a field, so half of them
// do, never two in a row; an edit may break the rhythm once in a while.
bool RepeatsInPulldown(const ScannedPicture* pictures, int count)
{
    if (count < kPulldownPictures)
        return false;
    int repeats = 0;
    for (int i = 0; i < count; ++i) {
        if ((pictures[i].Flags & kFlagRepeatFirstField) == 0)
            continue;
        if (i > 0 && (pictures[i - 1].Flags & kFlagRepeatFirstField) != 0)
            return false;
        ++repeats;
    }
    return 5 * repeats >= 2 * count && 5 * repeats <= 3 * count;
}

// 2:3 pulldown made into the frames: of every five, three whole (progressive)
// and two of mixed fields, next to each other.
bool FollowsCadence(const ScannedPicture* pictures, int count)
{
    for (int phase = 0; phase < 5; ++phase) {
        bool all = true;
        for (int i = 0; i < count && all; ++i) {
            const int step = (i + phase) % 5;
            const bool whole = step != 3 && step != 4;
            all = whole == ((pictures[i].Flags & kFlagProgressiveFrame) != 0);
        }
        if (all)
            return true;
    }
    return false;
}

int KindOf(const PictureScan* scan, const ScannedPicture* sorted, int count)
{
    if (scan->ProgressiveSequence == 1)
        return kPictureProgressive;
    int progressive = 0;
    for (int i = 0; i < count; ++i) {
        if (sorted[i].Flags & kFlagProgressiveFrame)
            ++progressive;
    }
    if (progressive == count)
        return RepeatsInPulldown(sorted, count) ? kPictureSoftPulldown : kPictureProgressive;
    // Interlaced frames among whole ones are interlaced video unless enough
    // of them show film's cadence: too few to tell are deinterlaced too,
    // as a hard telecine that cannot be told is.
    if (progressive == 0 || count < kCadencePictures)
        return kPictureInterlaced;
    return FollowsCadence(sorted, count) ? kPictureHardPulldown : kPictureInterlaced;
}

}  // namespace

void StartPictureScan(PictureScan* scan)
{
    memset(scan, 0, sizeof *scan);
    scan->Window = 0xFFFFFFFF;
    scan->ProgressiveSequence = -1;
    scan->Temporal = -1;
}

bool ScanPictureSector(PictureScan* scan, const unsigned char* sector, size_t size)
{
    if (size > kSectorBytes)
        size = kSectorBytes;
    // An MPEG-2 pack header: 14 bytes and its stuffing.
    if (size < 14 || !IsStartCode(sector) || sector[3] != kPackStart ||
        (sector[4] & 0xC0) != 0x40) {
        scan->Broken = true;
        return false;
    }
    scan->Sectors = true;
    ScanPackets(scan, sector, size, 14u + (sector[13] & 0x07));
    return scan->Count < kMaxScannedPictures && !scan->Scrambled && !scan->Broken;
}

DiscPicture FinishPictureScan(const PictureScan* scan)
{
    DiscPicture picture = {kPictureUnknown, kVobRead, 0, 0};
    if (scan->Scrambled) {
        picture.Read = kVobScrambled;
        return picture;
    }
    if (!scan->Sectors) {
        picture.Read = kVobUnreadable;
        return picture;
    }
    picture.FrameRate = static_cast<unsigned char>(scan->FrameRate);
    if (scan->Count == 0)
        return picture;
    ScannedPicture sorted[kMaxScannedPictures];
    SortPictures(scan, sorted);
    const int count = ShownInOrder(sorted, scan->Count);
    picture.Kind = static_cast<unsigned char>(KindOf(scan, sorted, count));
    if (picture.Kind != kPictureUnknown)
        picture.Pictures = static_cast<unsigned char>(count);
    return picture;
}
