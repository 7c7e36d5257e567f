// Discs in memory for the reader's tests: IFO files built field by field
// (or loaded from an authored folder), served through the reader's callback,
// which checks every request against the reader's promise.
#pragma once
#include <stddef.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dvdinfo/DiscInfo.h"

using Bytes = std::vector<unsigned char>;

void Put16(Bytes& file, size_t at, unsigned value);
void Put32(Bytes& file, size_t at, unsigned long value);
unsigned long Get32At(const Bytes& file, size_t at);
// The offset of the table whose sector number stands at field.
size_t TableAt(const Bytes& file, size_t field);

enum {
    kTitleTableField = 0xC4,  // in VIDEO_TS.IFO
    kTitleSetCountField = 0x3E,
    kChapterTableField = 0xC8,  // in VTS_nn_0.IFO
    kChainTableField = 0xCC,
    kVideoField = 0x200,
    kAudioCountField = 0x202,
    kAudioField = 0x204,
    kSubpictureCountField = 0x254,
    kSubpictureField = 0x256,
    kPal = 1,  // frame-rate bits of a time
    kNtsc = 3
};

struct BuiltTitle {
    int TitleSet;
    int SetTitle;
    int Chapters;
};

// VIDEO_TS.IFO: the header in sector 0, the title table in sector 1.
Bytes BuildVmg(int titleSets, const std::vector<BuiltTitle>& titles);

using Time = std::array<unsigned char, 4>;
Time Bcd(int hours, int minutes, int seconds, int frames, int rate);

// A cell of a chain: its sectors, its category byte (block mode and type),
// its playback time and its place in the cell position table.
struct BuiltCell {
    unsigned First;
    unsigned Last;
    unsigned char Category = 0;
    Time Playback = {};
    unsigned VobId = 1;
    unsigned CellId = 1;
};

struct BuiltChain {
    Time Playback;
    int Programs;
    // With cells, the chain holds its program map (program p enters at
    // cell p, or as EntryCells says) and its cell table; without, neither.
    std::vector<BuiltCell> Cells = {};
    std::vector<int> EntryCells = {};
};

// Offsets inside a program chain.
enum {
    kChainProgramMapField = 0xE6,
    kChainCellTableField = 0xE8,
    kChainCellPositionsField = 0xEA,
    kCellEntryBytes = 24
};

struct BuiltSet {
    unsigned char Video = 0x50;  // the video attributes' first byte: MPEG-2, PAL, 4:3
    std::vector<std::array<unsigned char, 8>> Audio;
    std::vector<std::array<unsigned char, 6>> Subpictures;
    std::vector<BuiltChain> Chains;                        // [n - 1]: program chain n
    std::vector<std::vector<std::pair<int, int>>> Titles;  // each chapter's (chain, program)
};

std::array<unsigned char, 8> AudioEntry(int coding, int channels, const char* language);
std::array<unsigned char, 6> SubpictureEntry(const char* language);
// Title k of the set plays program chain k, which holds its chapters.
BuiltSet SetOfTitles(const std::vector<Time>& lengths, int chapters = 1);

// VTS_nn_0.IFO: the header in sector 0, the chapter table from sector 1,
// the program chain table in the sectors after it.
Bytes BuildVts(const BuiltSet& set);

// A title VOB: the size the sizer gives, and the bytes it holds from some
// offsets (shared between copies of a disc; elsewhere it reads nothing).
struct FakeVob {
    unsigned long long Size = 0;
    std::map<unsigned long, std::shared_ptr<const Bytes>> Held;
};

struct FakeDisc {
    std::map<std::string, Bytes> Files;
    std::map<std::string, FakeVob> Vobs;  // "VTS_nn_k.VOB"
    int VobReads = 0;
    unsigned long long VobBytes = 0;  // asked for
    int SizeAsks = 0;
    int Reads = 0;
    int BadRequests = 0;  // any request the reader promised not to make
    int AskedAgain = 0;   // requests for a sector already asked for
    std::map<std::string, int> Asked;  // "NAME@offset": how often
};

// The DiscFileReader and DiscFileSizer over a FakeDisc.
size_t ServeFakeDisc(void* context, const char* name, unsigned long offset, unsigned char* out,
                     size_t cap);
bool SizeFakeDisc(void* context, const char* name, unsigned long long* bytes);

std::string VobName(int titleSet, int part);
// A VOB part holding its bytes whole.
void PutVob(FakeDisc* disc, int titleSet, int part, const Bytes& bytes);

// The MPEG-2 program stream of a title's start, as a DVD holds it: packs of
// one sector, each a pack header, then a packet of sound (private stream
// 1) in every other pack, then video (0xE0) to the sector's end.
struct BuiltPicture {
    int Temporal;  // display order within its GOP
    bool Progressive;
    bool Repeat = false;
    bool TopFirst = true;
    int Structure = 3;  // a frame; 1 and 2 the fields
};

struct BuiltVideo {
    int ProgressiveSequence = 0;
    int FrameRate = 3;  // 25 fps
    int GopSize = 12;   // a GOP header before every so many pictures
    std::vector<BuiltPicture> Pictures;  // in coded order
    int SliceBytes = 300;  // picture data after each picture's headers
    bool Scrambled = false;  // the video packets' scrambling bits
};

Bytes BuildVob(const BuiltVideo& video);
// count pictures in GOPs of gop, coded I P B B P B B ..., whose flags in
// display order are progressive(i) and repeat(i) for the i-th picture.
std::vector<BuiltPicture> CodedPictures(int count, int gop, bool (*progressive)(int),
                                        bool (*repeat)(int));

// Both copies of each table, as dvdauthor writes them.
void AddWithBackup(FakeDisc* disc, const std::string& stem, const Bytes& file);

// Reads the disc and checks what holds for any result: counts within their
// maxima, fields zero where they do not hold, languages of two letters.
DiscInfo ReadChecked(FakeDisc* disc);

std::string SetFileName(int titleSet, const char* extension);

// VIDEO_TS.IFO, VTS_nn_0.IFO and their .BUP copies of the folder (the one
// holding VIDEO_TS, or VIDEO_TS itself); false when it has no VIDEO_TS.IFO.
// With vobs, of the title VOBs what the reader may read at each title's start.
bool LoadDiscFolder(const std::string& folder, FakeDisc* disc, bool vobs = false);
