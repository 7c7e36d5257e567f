// Discs in memory for the reader's tests: IFO files built field by field
// (or loaded from an authored folder), served through the reader's callback,
// which checks every request against the reader's promise.
#pragma once
#include <stddef.h>

#include <array>
#include <map>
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

// A cell of a chain: its sectors and its category byte (block mode and type).
struct BuiltCell {
    unsigned First;
    unsigned Last;
    unsigned char Category = 0;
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
enum { kChainProgramMapField = 0xE6, kChainCellTableField = 0xE8, kCellEntryBytes = 24 };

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

struct FakeDisc {
    std::map<std::string, Bytes> Files;
    int Reads = 0;
    int BadRequests = 0;  // any request the reader promised not to make
    int AskedAgain = 0;   // requests for a sector already asked for
    std::map<std::string, int> Asked;  // "NAME@offset": how often
};

// The DiscFileReader over a FakeDisc.
size_t ServeFakeDisc(void* context, const char* name, unsigned long offset, unsigned char* out,
                     size_t cap);

// Both copies of each table, as dvdauthor writes them.
void AddWithBackup(FakeDisc* disc, const std::string& stem, const Bytes& file);

// Reads the disc and checks what holds for any result: counts within their
// maxima, fields zero where they do not hold, languages of two letters.
DiscInfo ReadChecked(FakeDisc* disc);

std::string SetFileName(int titleSet, const char* extension);

// VIDEO_TS.IFO, VTS_nn_0.IFO and their .BUP copies of the folder (the one
// holding VIDEO_TS, or VIDEO_TS itself); false when it has no VIDEO_TS.IFO.
bool LoadDiscFolder(const std::string& folder, FakeDisc* disc);
