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
    kMaxChainChapters = 255,  // a chain's programs, which its chapters enter at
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
// The video attributes' film bit, which the format gives 625-line (PAL)
// video alone: shot on film, or with a camera (video).
enum { kSourceUnknown = 0, kSourceCamera = 1, kSourceFilm = 2 };

// What a title's picture is, told from the MPEG-2 flags of its first
// pictures (dvdinfo/Pictures.h).
enum {
    kPictureUnknown = 0,
    kPictureProgressive = 1,
    kPictureInterlaced = 2,
    kPictureSoftPulldown = 3,  // film: progressive frames, repeat_first_field on every other one
    kPictureHardPulldown = 4   // film telecined into the frames: 3 progressive of 5, in cadence
};
// What the read of those pictures met.
enum {
    kVobNotRead = 0,     // no sizes to place it (a reader without them), or no cells
    kVobRead = 1,        // its flags were read (the picture may still be unknown: too few)
    kVobScrambled = 2,   // the video is scrambled (CSS): its flags are not to be had
    kVobUnreadable = 3   // missing, failing at its first read, or no pack at the title's start
};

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
    int Source;    // kSource...: the film bit of a PAL set; unknown for NTSC
    int AudioCount;  // 0 to kMaxAudioStreams, in the table's order (VLC counts them otherwise)
    DiscAudio Audio[kMaxAudioStreams];
    int SubpictureCount;  // 0 to kMaxSubpictureStreams
    DiscSubpicture Subpictures[kMaxSubpictureStreams];
};

// A cell of a title set's video objects: the sectors it plays, in the set's
// own count (from the start of VTS_nn_1.VOB), its playback time and where
// the chain's cell position table places it. 16 bytes.
struct DiscCell {
    unsigned First;
    unsigned Last;
    unsigned Milliseconds;  // to the frame, as a chain's time is
    unsigned short VobId;   // 1 to 65535; 0 when the position table is damaged
    unsigned char CellId;   // within its VOB, 1 to 255; 0 likewise
    unsigned char Unused;   // always 0
};

// The first pictures of a title.
struct DiscPicture {
    unsigned char Kind;       // kPicture...
    unsigned char Read;       // kVob...
    unsigned char FrameRate;  // the sequence header's frame_rate_code (3: 25, 4: 29.97); 0: none
    unsigned char Pictures;   // how many pictures the kind was told from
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
    // Its chapters from chapter 1 on up to the first that lies in another
    // program chain (those VLC plays): each one's entry cell, an index into
    // Cells (an entry cell of a later angle counts as its block's first
    // angle), rising. 0 without cells, or when their programs do not enter
    // the cells one after another.
    int ChainChapters;
    unsigned char ChapterCells[kMaxChainChapters];
    // Its chapters lie in more than one program chain. VLC converts the
    // first chain alone, and Seconds is that chain's time.
    bool Partial;
    DiscPicture Picture;  // from its first cell's first sector on; kPictureUnknown without cells
    // Told from the cells and lengths of all titles: the lower-numbered title
    // whose cells it plays exactly (0 for none), or the titles it plays one
    // after another, a "play all" (PartCount 0 for none).
    int DuplicateOf;
    int PartCount;
    unsigned char Parts[kMaxPlayAllParts];
};

// Chapters of one title: FirstChapter (from 1) and the Chapters after it.
struct DiscChapterRun {
    unsigned char FirstChapter;
    unsigned char Chapters;
};

// 465,536 bytes (236,524 before the chapters, cells' times and places and
// pictures), nearly all of it the titles' cells: 99 titles of 4,480 bytes,
// 4,080 of them for 255 cells of 15 bytes and 1 of padding, the most a
// program chain holds. Whoever keeps one keeps it in static storage or
// on the heap, and copies it once per read.
struct DiscInfo {
    bool Read;       // the main table was valid; the rest holds only then (all zero otherwise)
    int TitleCount;  // 1 to kMaxDiscTitles
    DiscTitle Titles[kMaxDiscTitles];           // [n - 1]: title n
    DiscTitleSet TitleSets[kMaxTitleSets];      // [s - 1]: title set s
    // The series' episodes, in title order (dvdinfo/TitleKinds.h): 0, or 2
    // and more.
    int EpisodeCount;
    unsigned char Episodes[kMaxDiscTitles];
    // Where it has none: a series in one title, whose chapters of a VOB each
    // make an episode (dvdinfo/TitleKinds.h). ChapterEpisodeTitle 0 for none.
    int ChapterEpisodeTitle;
    int ChapterEpisodeCount;  // 0, or 2 and more
    DiscChapterRun ChapterEpisodes[kMaxChainChapters];
};

enum {
    // The most of a title VOB asked for at once (each piece may open the
    // file anew), and at a title's start in all: its first pictures, a GOP
    // at a DVD's 8 Mbit/s, more at lower rates (dvdinfo/Pictures.h).
    kVobPieceBytes = 16 * 2048,
    kPictureScanBytes = 256 * 2048
};

// Reads at most cap bytes of the disc's file name (such as "VIDEO_TS.IFO")
// from offset into out; returns how many it read, 0 when it cannot. Names
// are the upper-case 8.3 names of the VIDEO_TS folder. Of the tables
// (VIDEO_TS.IFO, VTS_nn_0.IFO and their .BUP) the reader asks for whole
// sectors only: cap 2048 at an offset that is a multiple of 2048 and below
// 1 GiB, each sector of a file about once. Of a title set's title VOBs
// (VTS_nn_1.VOB to VTS_nn_9.VOB) it asks, with a DiscFileSizer, at most
// kPictureScanBytes at each title's start, in pieces: cap a multiple of
// 2048 up to kVobPieceBytes at an offset that is a multiple of 2048, the
// piece inside the size the sizer gave (so below 1 GiB).
typedef size_t (*DiscFileReader)(void* context, const char* name, unsigned long offset,
                                 unsigned char* out, size_t cap);

// The size in bytes of the disc's file name (a VTS_nn_k.VOB); false when it
// has none. Asked once for each part a read needs, in order.
typedef bool (*DiscFileSizer)(void* context, const char* name, unsigned long long* bytes);

struct DiscSource {
    DiscFileReader Read;
    // NULL: no VOB is read, and every title's picture stays unknown (kVobNotRead).
    DiscFileSizer Size;
    void* Context;
};

// Fills info from the disc's tables, each from its .BUP copy when the .IFO
// cannot be read or holds no valid table; a title set's copy is also used
// when it holds more of its titles intact that can be known (those of 1 to
// 999 chapters). False (info->Read false) when the main table is
// unreadable: no disc. With a sizer, the pictures at each distinct first
// sector of a title set's titles, one attempt each; after a read there that
// fails, none of the set's others. Then tells duplicates, "play all" titles
// and episodes (dvdinfo/TitleKinds.h). Needs about 52 KB of stack. It keeps
// no state of its own: any thread may call it, several at once.
bool ReadDiscSource(const DiscSource* source, DiscInfo* info);
// The same without a sizer: the tables alone.
bool ReadDiscInfo(DiscFileReader read, void* context, DiscInfo* info);

// The number of the longest known title (usually the film), the lowest
// among equals; 0 when the disc was not read or no title is known.
int LongestDiscTitle(const DiscInfo* info);
