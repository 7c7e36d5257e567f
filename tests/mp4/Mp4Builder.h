// Small MP4s of the shape VLC writes, built by code: ftyp, moov{mvhd,
// trak video{tkhd, edts, mdia{mdhd, hdlr, minf{vmhd, dinf, stbl{stsd
// avc1/avcC, stts, stss, ctts, stsc, stsz, stco}}}}, trak audio{...}, udta},
// wide, mdat; the chunks of the two tracks interleaved. Every offset and
// size is computed from the layout, so a file built with frame 1 listed is
// the expectation for the mend of the same file built without it, and one
// built with chapters that for a mend with them: the video's trak gets a
// tref{chap} ahead of its mdia, a chapter track follows the last trak
// (written after ffmpeg's: a disabled text track, one sample a chapter in
// one chunk at the end of the mdat), and the udta a Nero list (chpl).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "mp4/Mp4Mend.h"

typedef std::vector<unsigned char> Bytes;
// A chapter as the file holds it: its start in ms and its name (UTF-8).
typedef std::pair<unsigned long, std::string> Chapter;

struct Mp4Spec {
    int Frames = 12;
    int FramesPerChunk = 3;
    int AudioFrames = 20;
    int AudioPerChunk = 5;
    bool HasStss = true;
    std::vector<unsigned long> Sync = {7};  // the video's stss, from 1
    std::vector<int> Idr = {0};             // frames (from 0) whose slice is IDR
    bool SeiFirst = true;                   // x264's SEI ahead of frame 1's slice
    unsigned NalLength = 4;                 // avcC's length size, 1 to 4
    bool MoovLast = false;                  // moov after mdat
    bool Co64 = false;                      // 64-bit chunk offsets in both tracks
    bool LargeBoxes = false;                // 64-bit sizes on the video's moov, trak ... stbl
    bool LargeStss = false;                 // and on its stss
    bool FixedAudioSize = false;            // one size for every audio sample
    bool VideoTrack = true;
    int VideoTracks = 1;
    Mp4Offset MdatGap = 0;                  // zeros ahead of the samples, not held in Bytes
    unsigned long MovieTimeScale = 90000;   // VLC's
    unsigned long long MovieDuration = 0;   // 0: the longest track's
    bool Udta = true;                       // the moov's user data, as VLC writes it
    std::vector<Chapter> Chapters;          // none: no chapters
    // Boxes added as they are: at the top after the moov, in moov, in the
    // video's stbl, in moov's udta.
    Bytes ExtraTop, ExtraMoov, ExtraStbl, ExtraUdta;
};

struct BuiltMp4 {
    Bytes Data;           // the file without its gap
    Mp4Offset GapAt = 0;  // where the gap of zeros stands in the file
    Mp4Offset GapSize = 0;
    Mp4Offset Size() const { return Data.size() + GapSize; }
};

BuiltMp4 BuildMp4(const Mp4Spec& spec);

// A box of type around body; large gives it a 64-bit size.
Bytes BoxOf(const char* type, const Bytes& body, bool large = false);
// A full box's version and flags (zero) ahead of body.
Bytes FullBody(const Bytes& body);
Bytes Cat(std::initializer_list<Bytes> parts);

// The first box of type in the file (the video's, where both tracks have one);
// a test failure and 0 where there is none.
size_t FindBox(const Bytes& file, const char* type);
// The big-endian 32-bit field at at.
void Set32(Bytes& b, size_t at, unsigned long long v);
unsigned long long Get32(const Bytes& b, size_t at);

// Reads a BuiltMp4 (context) through the mender's reader type.
size_t ReadBuilt(void* context, Mp4Offset offset, unsigned char* out, size_t cap);

// The whole mend in memory: FindMp4Moov, MendMp4Moov, WriteMendedMp4; the
// outcome, and in *out (unless NULL) the mended file, the original when not
// mended. -1 when the mender broke a promise: an unmended moov changed, or
// the mended file could not be written.
int MendInMemory(const BuiltMp4& file, Bytes* out, const Mp4Chapters* chapters = NULL);
