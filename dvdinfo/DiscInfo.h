// What a DVD-Video disc's tables (VIDEO_TS.IFO and the VTS_nn_0.IFO of each
// title set) say about its titles and streams. Portable: the files are read
// through a function the caller gives, and every count and offset is checked
// against the bytes that function actually delivered.
#pragma once
#include <stddef.h>

enum {
    kMaxDiscTitles = 99,
    kMaxTitleSets = 99,
    kMaxAudioStreams = 8,
    kMaxSubpictureStreams = 32,
    kLanguageCap = 3  // two letters and the NUL
};

// An audio stream's coding, the three bits the disc stores.
enum {
    kCodingAc3 = 0,
    kCodingMpeg1 = 2,
    kCodingMpeg2 = 3,
    kCodingLpcm = 4,
    kCodingDts = 6,
    kCodingSdds = 7
};

struct DiscAudio {
    char Language[kLanguageCap];  // the two letters as stored; empty when it has none
    int Coding;                   // 0 to 7, as stored
    int Channels;                 // 1 to 8
};

struct DiscSubpicture {
    char Language[kLanguageCap];  // as for audio
};

struct DiscTitleSet {
    bool Read;  // its table was valid, in the .IFO or in the .BUP
    int AudioCount;
    DiscAudio Audio[kMaxAudioStreams];
    int SubpictureCount;
    DiscSubpicture Subpictures[kMaxSubpictureStreams];
};

struct DiscTitle {
    // 1 to kMaxTitleSets; 0 when the main table names a set the disc lacks.
    int TitleSet;
    // Chapters and Seconds hold: its own data was intact.
    bool Known;
    int Chapters;
    int Seconds;  // the playback time of its first chapter's program chain, fractions cut
};

struct DiscInfo {
    bool Read;       // the main table was valid; the rest holds only then
    int TitleCount;  // 1 to kMaxDiscTitles
    DiscTitle Titles[kMaxDiscTitles];           // [n - 1]: title n
    DiscTitleSet TitleSets[kMaxTitleSets];      // [s - 1]: title set s
};

// Reads at most cap bytes of the disc's file name (such as "VIDEO_TS.IFO")
// from offset into out; returns how many it read, 0 when it cannot.
typedef size_t (*DiscFileReader)(void* context, const char* name, unsigned long offset,
                                 unsigned char* out, size_t cap);

// Fills info from the disc's tables, each from its .BUP copy when the .IFO
// cannot be read or holds no valid table. False (info->Read false) when the
// main table is unreadable: no disc.
bool ReadDiscInfo(DiscFileReader read, void* context, DiscInfo* info);
