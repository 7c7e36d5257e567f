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
    kLanguageCap = 3,  // two letters and the NUL
    kMaxTitleCells = 255,  // a program chain's most
    kMaxPlayAllParts = kMaxDiscTitles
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

// A title set's video standard and display aspect, from its video
// attributes; the values the format reserves are not known.
enum { kStandardUnknown = 0, kStandardNtsc = 1, kStandardPal = 2 };
enum { kAspectUnknown = 0, kAspect4x3 = 1, kAspect16x9 = 2 };

struct DiscAudio {
    // The two letters as stored (case kept); empty when the stream declares
    // no language or its code is not two ASCII letters.
    char Language[kLanguageCap];
    int Coding;    // 0 to 7, as stored (1 and 5 are reserved)
    int Channels;  // 1 to 8
};

struct DiscSubpicture {
    char Language[kLanguageCap];  // as for audio
};

struct DiscTitleSet {
    // Its table was valid, in the .IFO or in the .BUP; the rest holds only
    // then (all zero otherwise).
    bool Read;
    int Standard;  // kStandard...
    int Aspect;    // kAspect...
    int AudioCount;  // 0 to kMaxAudioStreams, in the table's order (VLC counts them otherwise)
    DiscAudio Audio[kMaxAudioStreams];
    int SubpictureCount;  // 0 to kMaxSubpictureStreams
    DiscSubpicture Subpictures[kMaxSubpictureStreams];
};

// A cell of a title set's video objects: the sectors it plays, in the set's
// own count.
struct DiscCell {
    unsigned First;
    unsigned Last;
};

struct DiscTitle {
    // 1 to kMaxTitleSets; 0 when the main table names a set the disc lacks
    // (none, or one above the disc's count of title sets).
    int TitleSet;
    // The rest holds (all 0 otherwise): its own data was intact, so its
    // title set's entry was read too.
    bool Known;
    int Chapters;  // 1 to 999: the chapters (parts of title) the main table gives it
    int Seconds;   // the playback time of its first chapter's program chain, fractions cut
    int Milliseconds;  // the same time to the frame
    // What it plays: its chain's cells from its first chapter's on, of an
    // angle block the first angle alone; none when the cell table is damaged.
    int CellCount;
    DiscCell Cells[kMaxTitleCells];
    unsigned LastVobu;  // where the last cell's last VOBU starts; 0 without cells
    // Told from the cells and lengths of all titles: the lower-numbered title
    // whose cells it plays exactly (0 for none), or the titles it plays one
    // after another, a "play all" (PartCount 0 for none).
    int DuplicateOf;
    int PartCount;
    unsigned char Parts[kMaxPlayAllParts];
};

struct DiscInfo {
    bool Read;       // the main table was valid; the rest holds only then (all zero otherwise)
    int TitleCount;  // 1 to kMaxDiscTitles
    DiscTitle Titles[kMaxDiscTitles];           // [n - 1]: title n
    DiscTitleSet TitleSets[kMaxTitleSets];      // [s - 1]: title set s
    // The series' episodes, in title order (dvdinfo/TitleKinds.h): 0, or 2
    // and more.
    int EpisodeCount;
    unsigned char Episodes[kMaxDiscTitles];
};

// Reads at most cap bytes of the disc's file name (such as "VIDEO_TS.IFO")
// from offset into out; returns how many it read, 0 when it cannot. The
// reader asks for whole sectors only: cap 2048 at an offset that is a
// multiple of 2048 and below 1 GiB, each sector of a file about once; names
// are the upper-case 8.3 names of the VIDEO_TS folder.
typedef size_t (*DiscFileReader)(void* context, const char* name, unsigned long offset,
                                 unsigned char* out, size_t cap);

// Fills info from the disc's tables, each from its .BUP copy when the .IFO
// cannot be read or holds no valid table; a title set's copy is also used
// when it holds more of its titles intact that can be known (those of 1 to
// 999 chapters). False (info->Read false) when
// the main table is unreadable: no disc. Then tells duplicates, "play all"
// titles and episodes (dvdinfo/TitleKinds.h). Needs about 11 KB of stack.
// It keeps no state of its own: any thread may call it, several at once.
bool ReadDiscInfo(DiscFileReader read, void* context, DiscInfo* info);

// The number of the longest known title (usually the film), the lowest
// among equals; 0 when the disc was not read or no title is known.
int LongestDiscTitle(const DiscInfo* info);
