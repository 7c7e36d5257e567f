#include "dvdinfo/DiscInfo.h"

#include <string.h>

#include "dvdinfo/Pictures.h"
#include "dvdinfo/TitleKinds.h"

namespace {

enum {
    kSector = 2048,
    // Sectors of one file kept at a time: a title's pointers, its program
    // chain's entry and the chain itself usually lie in different sectors.
    kKeptSectors = 4,
    kMaxChapters = 999,
    kPgcHeader = 236,  // the fixed part of a program chain
    kPgcProgramMap = 0xE6,  // its offsets, from its start
    kPgcCellTable = 0xE8,
    kPgcCellPositions = 0xEA,
    kCellEntry = 24,
    kPositionEntry = 4,  // VOB ID (2 bytes), reserved, cell ID

    // Video manager (VIDEO_TS.IFO)
    kVmgTitleSets = 0x3E,
    kVmgTitleTable = 0xC4,
    kVmgHead = 0xC8,
    kTitleEntry = 12,

    // Title set (VTS_nn_0.IFO)
    kVtsChapterTable = 0xC8,
    kVtsChainTable = 0xCC,
    kVtsVideo = 0x200,  // two bytes
    kVtsAudioCount = 0x202,
    kVtsAudio = 0x204,
    kVtsSubpictureCount = 0x254,
    kVtsSubpictures = 0x256,
    kVtsHead = kVtsSubpictures + kMaxSubpictureStreams * 6,
    kAudioEntry = 8,
    kSubpictureEntry = 6,

    // A title set's title VOBs: VTS_nn_1.VOB to VTS_nn_9.VOB, one sector count.
    kMaxVobParts = 9
};

// No file of a DVD-Video disc reaches 1 GiB; a table said to lie beyond is
// damage. So offsets within a file are 32-bit: each is checked against this
// before anything is added to it, and table ends are kept at most this.
const unsigned kMaxFileBytes = 1u << 30;
const unsigned kMaxFileSectors = kMaxFileBytes / kSector;

struct KeptSector {
    bool Asked;
    unsigned Used;  // when it was last used, to replace the longest unused
    unsigned long Offset;
    size_t Held;  // bytes the reader delivered
    unsigned char Bytes[kSector];
};

// One file of the disc, read a whole sector at a time (the unit a drive
// reads anyway), each sector asked for once while it is kept.
struct DiscFile {
    DiscFileReader Read;
    void* Context;
    char Name[16];
    KeptSector Kept[kKeptSectors];
    unsigned Uses;
};

void OpenDiscFile(DiscFile* file, DiscFileReader read, void* context, const char* name)
{
    file->Read = read;
    file->Context = context;
    size_t length = strlen(name);
    if (length >= sizeof file->Name)
        length = sizeof file->Name - 1;
    memcpy(file->Name, name, length);
    file->Name[length] = '\0';
    for (int i = 0; i < kKeptSectors; ++i)
        file->Kept[i].Asked = false;
    file->Uses = 0;
}

const KeptSector* SectorAt(DiscFile* file, unsigned long offset)
{
    ++file->Uses;
    KeptSector* slot = &file->Kept[0];
    for (int i = 0; i < kKeptSectors; ++i) {
        KeptSector* kept = &file->Kept[i];
        if (kept->Asked && kept->Offset == offset) {
            kept->Used = file->Uses;
            return kept;
        }
        if (!kept->Asked || (slot->Asked && kept->Used < slot->Used))
            slot = kept;
    }
    slot->Used = file->Uses;
    slot->Asked = true;
    slot->Offset = offset;
    slot->Held = file->Read(file->Context, file->Name, offset, slot->Bytes, kSector);
    if (slot->Held > kSector)  // a reader that claims more than it was given room for
        slot->Held = 0;
    return slot;
}

// Copies count bytes at offset; false when the file does not hold them all.
bool ReadBytes(DiscFile* file, unsigned offset, unsigned char* out, size_t count)
{
    while (count > 0) {
        if (offset >= kMaxFileBytes)
            return false;
        unsigned start = offset - offset % kSector;
        const KeptSector* sector = SectorAt(file, start);
        size_t at = offset - start;
        if (at >= sector->Held)
            return false;
        size_t take = sector->Held - at;
        if (take > count)
            take = count;
        memcpy(out, sector->Bytes + at, take);
        out += take;
        count -= take;
        offset += static_cast<unsigned>(take);
    }
    return true;
}

unsigned Get16(const unsigned char* p)
{
    return (static_cast<unsigned>(p[0]) << 8) | p[1];
}

unsigned long Get32(const unsigned char* p)
{
    return (static_cast<unsigned long>(p[0]) << 24) | (static_cast<unsigned long>(p[1]) << 16) |
           (static_cast<unsigned long>(p[2]) << 8) | p[3];
}

// A BCD byte as a number, or -1 when a digit is not one.
int FromBcd(unsigned char b)
{
    int high = b >> 4, low = b & 0x0F;
    return high > 9 || low > 9 ? -1 : high * 10 + low;
}

// A program chain's playback time, or false when it is no valid time. The
// frames must be digits and fewer than the frame rate (25 or 29.97) its top
// two bits give; without a rate (00, or the undefined 10) they are not
// checked further and count for nothing, as libdvdread's lsdvd ignores them
// then too.
struct ChainTime {
    int Seconds;  // fractions cut
    int Milliseconds;
};

bool ReadTime(const unsigned char* time, ChainTime* out)
{
    int hours = FromBcd(time[0]);
    int minutes = FromBcd(time[1]);
    int seconds = FromBcd(time[2]);
    int rate = time[3] >> 6;
    int frames = FromBcd(static_cast<unsigned char>(time[3] & 0x3F));
    if (hours < 0 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 || frames < 0)
        return false;
    if ((rate == 1 && frames >= 25) || (rate == 3 && frames >= 30))
        return false;
    out->Seconds = hours * 3600 + minutes * 60 + seconds;
    int fraction = 0;
    if (rate == 1)
        fraction = frames * 40;
    else if (rate == 3)
        fraction = (frames * 100000 + 1498) / 2997;  // 29.97 frames a second, rounded
    out->Milliseconds = out->Seconds * 1000 + fraction;
    return true;
}

// The video attributes. The first byte: coding mode (2 bits), standard (2:
// 0 NTSC, 1 PAL), display aspect (2: 0 4:3, 3 16:9), permitted display; the
// second's lowest bit: film (1) or camera (0), for PAL alone.
void CopyVideo(const unsigned char* attributes, DiscTitleSet* set)
{
    static const unsigned char kStandards[4] = {kStandardNtsc, kStandardPal, kStandardUnknown,
                                                kStandardUnknown};
    static const unsigned char kAspects[4] = {kAspect4x3, kAspectUnknown, kAspectUnknown,
                                              kAspect16x9};
    set->Standard = kStandards[(attributes[0] >> 4) & 0x03];
    set->Aspect = kAspects[(attributes[0] >> 2) & 0x03];
    if (set->Standard == kStandardPal)
        set->Source = (attributes[1] & 0x01) ? kSourceFilm : kSourceCamera;
}

// A stream's language: the two bytes as stored when the stream says it has
// one (its language type is 1) and both are ASCII letters, as ISO 639 codes
// are; otherwise none. (lsdvd ignores the type and prints any code but 0.)
void CopyLanguage(const unsigned char* code, bool declared, char* out)
{
    bool letters = true;
    for (int i = 0; i < 2; ++i) {
        unsigned char c = code[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            letters = false;
    }
    if (declared && letters) {
        out[0] = static_cast<char>(code[0]);
        out[1] = static_cast<char>(code[1]);
        out[2] = '\0';
    } else {
        out[0] = '\0';
    }
}

void ComposeName(int titleSet, bool backup, char* out)
{
    // "VIDEO_TS.IFO" for the video manager, "VTS_nn_0.IFO" for a title set.
    if (titleSet == 0) {
        memcpy(out, "VIDEO_TS.", 9);
    } else {
        memcpy(out, "VTS_00_0.", 9);
        out[4] = static_cast<char>('0' + titleSet / 10);
        out[5] = static_cast<char>('0' + titleSet % 10);
    }
    memcpy(out + 9, backup ? "BUP" : "IFO", 4);
}

struct TitleEntry {
    int Chapters;
    int TitleSet;
    int SetTitle;  // the title's number within its title set
};

// A title whose chapter count cannot be so is never known, whatever its
// title set holds.
bool Knowable(const TitleEntry& title)
{
    return title.Chapters >= 1 && title.Chapters <= kMaxChapters;
}

struct MainTable {
    int TitleSetCount;
    int TitleCount;
    TitleEntry Titles[kMaxDiscTitles];
};

bool ReadMainTable(DiscFile* file, MainTable* table)
{
    unsigned char head[kVmgHead];
    if (!ReadBytes(file, 0, head, sizeof head) || memcmp(head, "DVDVIDEO-VMG", 12) != 0)
        return false;
    table->TitleSetCount = static_cast<int>(Get16(head + kVmgTitleSets));
    if (table->TitleSetCount < 1 || table->TitleSetCount > kMaxTitleSets)
        return false;
    unsigned long sector = Get32(head + kVmgTitleTable);
    if (sector == 0 || sector >= kMaxFileSectors)
        return false;
    const unsigned at = static_cast<unsigned>(sector) * kSector;

    unsigned char count[8];
    if (!ReadBytes(file, at, count, sizeof count))
        return false;
    table->TitleCount = static_cast<int>(Get16(count));
    if (table->TitleCount < 1 || table->TitleCount > kMaxDiscTitles)
        return false;
    size_t size = 8 + static_cast<size_t>(table->TitleCount) * kTitleEntry;
    if (Get32(count + 4) < size - 1)
        return false;  // the table says it ends before its own entries

    unsigned char entries[kMaxDiscTitles * kTitleEntry];
    if (!ReadBytes(file, at + 8, entries, size - 8))
        return false;
    for (int t = 0; t < table->TitleCount; ++t) {
        const unsigned char* e = entries + t * kTitleEntry;
        table->Titles[t].Chapters = static_cast<int>(Get16(e + 2));
        table->Titles[t].TitleSet = e[6];
        table->Titles[t].SetTitle = e[7];
    }
    return true;
}

struct SetTables {
    unsigned Chapters;  // the chapter (PTT) search table's offset
    unsigned TitleCount;
    unsigned ChaptersEnd;  // one past its last byte, or kMaxFileBytes
    unsigned Chains;       // the program chain table's offset
    unsigned ChainCount;
    unsigned ChainsEnd;
};

// A table's offset from its sector, its count and its end from its header.
// An end past kMaxFileBytes is kept as that: what lies beyond cannot be
// read either.
bool ReadTableHead(DiscFile* file, unsigned long sector, size_t entrySize, unsigned* at,
                   unsigned* count, unsigned* end)
{
    unsigned char head[8];
    if (sector == 0 || sector >= kMaxFileSectors)
        return false;
    *at = static_cast<unsigned>(sector) * kSector;
    if (!ReadBytes(file, *at, head, sizeof head))
        return false;
    *count = Get16(head);
    const unsigned long last = Get32(head + 4);
    *end = last < kMaxFileBytes ? static_cast<unsigned>(last) + 1 : kMaxFileBytes;
    return *count >= 1 && *end >= 8 + *count * entrySize;
}

bool ReadSetTables(DiscFile* file, DiscTitleSet* set, SetTables* tables)
{
    unsigned char head[kVtsHead];
    if (!ReadBytes(file, 0, head, sizeof head) || memcmp(head, "DVDVIDEO-VTS", 12) != 0)
        return false;
    unsigned audio = Get16(head + kVtsAudioCount);
    unsigned subpictures = Get16(head + kVtsSubpictureCount);
    if (audio > kMaxAudioStreams || subpictures > kMaxSubpictureStreams)
        return false;
    if (!ReadTableHead(file, Get32(head + kVtsChapterTable), 4, &tables->Chapters,
                       &tables->TitleCount, &tables->ChaptersEnd) ||
        tables->TitleCount > kMaxDiscTitles ||
        !ReadTableHead(file, Get32(head + kVtsChainTable), 8, &tables->Chains,
                       &tables->ChainCount, &tables->ChainsEnd))
        return false;

    CopyVideo(head + kVtsVideo, set);
    set->AudioCount = static_cast<int>(audio);
    for (unsigned i = 0; i < audio; ++i) {
        const unsigned char* a = head + kVtsAudio + i * kAudioEntry;
        set->Audio[i].Coding = a[0] >> 5;
        set->Audio[i].Channels = (a[1] & 0x07) + 1;
        CopyLanguage(a + 2, ((a[0] >> 2) & 0x03) == 1, set->Audio[i].Language);
    }
    set->SubpictureCount = static_cast<int>(subpictures);
    for (unsigned i = 0; i < subpictures; ++i) {
        const unsigned char* s = head + kVtsSubpictures + i * kSubpictureEntry;
        CopyLanguage(s + 2, (s[0] & 0x03) == 1, set->Subpictures[i].Language);
    }
    set->Read = true;
    return true;
}

// Where a title starts: the program chain of its first chapter, and that
// chapter's program in it.
struct TitleStart {
    unsigned Chain;  // the chain's offset in the file
    unsigned ChainNumber;
    unsigned Program;
    unsigned Entries;  // its chapters' entries, from the chapter table's start
};

bool FindTitleStart(DiscFile* file, const SetTables* tables, int setTitle, TitleStart* start)
{
    if (setTitle < 1 || static_cast<unsigned>(setTitle) > tables->TitleCount)
        return false;
    unsigned char field[8];
    unsigned pointer = tables->Chapters + 8 + 4 * static_cast<unsigned>(setTitle - 1);
    if (!ReadBytes(file, pointer, field, 4))
        return false;
    const unsigned long first = Get32(field);  // the title's chapters, from the table's start
    if (first < 8 + 4 * tables->TitleCount || first > tables->ChaptersEnd - 4)
        return false;
    if (!ReadBytes(file, tables->Chapters + first, field, 4))
        return false;
    unsigned chain = Get16(field);
    start->ChainNumber = chain;
    start->Entries = static_cast<unsigned>(first);
    start->Program = Get16(field + 2);
    if (chain < 1 || chain > tables->ChainCount || start->Program < 1)
        return false;
    if (!ReadBytes(file, tables->Chains + 8 + 8 * (chain - 1), field, 8))
        return false;
    const unsigned long at = Get32(field + 4);
    if (at < 8 + 8 * tables->ChainCount || at >= kMaxFileBytes ||
        at + kPgcHeader > tables->ChainsEnd)
        return false;
    start->Chain = tables->Chains + static_cast<unsigned>(at);
    return true;
}

// An angle block's cells after its first are the other angles of the same
// picture.
bool IsLaterAngle(unsigned char category)
{
    const int mode = category >> 6, type = (category >> 4) & 0x03;
    return type == 1 && (mode == 2 || mode == 3);
}

void ClearCells(DiscTitle* title)
{
    memset(title->Cells, 0, sizeof(DiscCell) * static_cast<unsigned>(title->CellCount));
    memset(title->ChapterCells, 0, static_cast<unsigned>(title->ChainChapters));
    title->CellCount = 0;
    title->LastVobu = 0;
    title->ChainChapters = 0;
    title->Partial = false;
}

// The programs of the title's chapters from the first on while they lie
// in its first chapter's chain; whether any later one lies in another.
struct ChapterRun {
    int Count;
    bool Broken;  // a program that no chain has, or more than a chain holds
    bool Partial;
    unsigned char Programs[kMaxChainChapters];
};

void ReadChapterRun(DiscFile* file, const SetTables* tables, const TitleStart& start,
                    int chapters, ChapterRun* run)
{
    run->Count = 0;
    run->Broken = false;
    run->Partial = false;
    for (int c = 0; c < chapters; ++c) {
        const unsigned at = start.Entries + 4 * static_cast<unsigned>(c);
        unsigned char field[4];
        if (at + 4 > tables->ChaptersEnd || !ReadBytes(file, tables->Chapters + at, field, 4))
            return;
        if (Get16(field) != start.ChainNumber) {
            run->Partial = true;
            return;
        }
        const unsigned program = Get16(field + 2);
        if (run->Count == kMaxChainChapters || program < 1 || program > 0xFF)
            run->Broken = true;
        else
            run->Programs[run->Count++] = static_cast<unsigned char>(program);
    }
}

// Each chapter's entry cell as an index into the cells kept; kept[n]: how
// many of the chain's cells up to cell n were kept (0 before the first).
void MapChapters(const ChapterRun& run, const unsigned char* programMap, unsigned programs,
                 const int* kept, unsigned firstCell, unsigned cells, DiscTitle* title)
{
    if (run.Broken || run.Count < 1)
        return;
    int previous = -1;
    for (int c = 0; c < run.Count; ++c) {
        const unsigned program = run.Programs[c];
        const unsigned entry = program <= programs ? programMap[program - 1] : 0;
        const int index = entry >= firstCell && entry <= cells ? kept[entry] - 1 : -1;
        if (index <= previous) {
            memset(title->ChapterCells, 0, sizeof title->ChapterCells);
            return;
        }
        title->ChapterCells[c] = static_cast<unsigned char>(index);
        previous = index;
    }
    title->ChainChapters = run.Count;
}

// Where the chain's cell position table places each cell kept: all of
// them, or none (ids 0) when the table cannot be read or names an id 0,
// which neither VOBs nor cells have.
void PlaceCells(DiscFile* file, const SetTables* tables, unsigned positions,
                const unsigned char* cellOf, DiscTitle* title)
{
    for (int k = 0; k < title->CellCount; ++k) {
        unsigned char entry[kPositionEntry];
        const unsigned at = positions + kPositionEntry * (cellOf[k] - 1u);
        if (!ReadBytes(file, tables->Chains + at, entry, kPositionEntry) || Get16(entry) == 0 ||
            entry[3] == 0) {
            for (int i = 0; i < k; ++i) {
                title->Cells[i].VobId = 0;
                title->Cells[i].CellId = 0;
            }
            return;
        }
        title->Cells[k].VobId = static_cast<unsigned short>(Get16(entry));
        title->Cells[k].CellId = entry[3];
    }
}

// The cells the title plays: from its first chapter's program's entry cell
// to the chain's last, as a player plays them, with their times and ids,
// and where its chapters enter them. No cells when the tables on the way
// disagree with the chain or with each other.
void ReadCells(DiscFile* file, const SetTables* tables, const TitleStart& start,
               const unsigned char* chain, const ChapterRun& run, DiscTitle* title)
{
    ClearCells(title);
    title->Partial = run.Partial;
    const unsigned programs = chain[2], cells = chain[3];
    // Offsets from the chain table's start, where its end is counted.
    const unsigned at = start.Chain - tables->Chains;
    const unsigned map = at + Get16(chain + kPgcProgramMap);
    const unsigned table = at + Get16(chain + kPgcCellTable);
    const unsigned positions = at + Get16(chain + kPgcCellPositions);
    unsigned char programMap[kMaxChainChapters];
    if (map == at || table == at || map + programs > tables->ChainsEnd ||
        table + kCellEntry * cells > tables->ChainsEnd ||
        !ReadBytes(file, tables->Chains + map, programMap, programs))
        return;
    const unsigned first = programMap[start.Program - 1];
    if (first < 1 || first > cells)
        return;
    int kept[kMaxTitleCells + 1] = {0};
    unsigned char cellOf[kMaxTitleCells];  // the chain's number of each cell kept
    int count = 0;
    bool whole = true;
    for (unsigned cell = first; cell <= cells && whole; ++cell) {
        unsigned char bytes[kCellEntry];
        ChainTime time;
        whole = ReadBytes(file, tables->Chains + table + kCellEntry * (cell - 1), bytes,
                          kCellEntry);
        if (whole && !IsLaterAngle(bytes[0])) {
            DiscCell& cellKept = title->Cells[count];
            cellOf[count++] = static_cast<unsigned char>(cell);
            cellKept.First = static_cast<unsigned>(Get32(bytes + 8));
            cellKept.Last = static_cast<unsigned>(Get32(bytes + 20));
            title->LastVobu = static_cast<unsigned>(Get32(bytes + 16));
            whole = cellKept.First <= title->LastVobu && title->LastVobu <= cellKept.Last &&
                    ReadTime(bytes + 4, &time);
            if (whole)
                cellKept.Milliseconds = static_cast<unsigned>(time.Milliseconds);
        }
        kept[cell] = count;
    }
    title->CellCount = count;
    if (!whole || count == 0) {
        // What was taken of a table that breaks off is cleared again.
        ClearCells(title);
        title->Partial = run.Partial;
        return;
    }
    if (positions != at && positions + kPositionEntry * cells <= tables->ChainsEnd)
        PlaceCells(file, tables, positions, cellOf, title);
    MapChapters(run, programMap, programs, kept, first, cells, title);
}

// The playback time of the program chain of the title's first chapter, and
// into cells (where not NULL) what it plays; false when anything on the way
// to the time is damaged.
bool ReadTitleChain(DiscFile* file, const SetTables* tables, const TitleEntry& entry,
                    ChainTime* time, DiscTitle* cells)
{
    TitleStart start;
    unsigned char chain[kPgcHeader];
    if (!FindTitleStart(file, tables, entry.SetTitle, &start) ||
        !ReadBytes(file, start.Chain, chain, sizeof chain))
        return false;
    if (start.Program > chain[2])  // the chapter starts at a program the chain lacks
        return false;
    if (!ReadTime(chain + 4, time))
        return false;
    if (cells != NULL) {
        ChapterRun run;
        ReadChapterRun(file, tables, start, entry.Chapters, &run);
        ReadCells(file, tables, start, chain, run, cells);
    }
    return true;
}

struct SetResult {
    DiscTitleSet Set;
    // By the disc's title number - 1; Seconds -1: damaged.
    ChainTime Times[kMaxDiscTitles];
    int Intact;  // its knowable titles that were; -1: no valid tables
};

// cellsInto, where not NULL, takes the cells of the set's titles.
void ReadSetFile(DiscFileReader read, void* context, const MainTable* table, int titleSet,
                 bool backup, DiscFile* file, SetResult* result, DiscInfo* cellsInto)
{
    char name[16];
    ComposeName(titleSet, backup, name);
    OpenDiscFile(file, read, context, name);
    memset(&result->Set, 0, sizeof result->Set);
    result->Intact = -1;
    SetTables tables;
    if (!ReadSetTables(file, &result->Set, &tables))
        return;
    result->Intact = 0;
    for (int t = 0; t < table->TitleCount; ++t) {
        const TitleEntry& entry = table->Titles[t];
        if (entry.TitleSet != titleSet)
            continue;
        DiscTitle* cells = cellsInto != NULL ? &cellsInto->Titles[t] : NULL;
        if (!ReadTitleChain(file, &tables, entry, &result->Times[t], cells))
            result->Times[t].Seconds = -1;
        else if (Knowable(entry))
            ++result->Intact;
    }
}

// A title set's title VOBs as one run of sectors: the sizes of its parts,
// asked in order and once each; a part that is missing or holds no whole
// number of sectors ends the run. Counted in sectors, the run of up to
// 9 GiB fits 32 bits.
struct VobParts {
    int TitleSet;
    int Count;   // parts whose sizes place sectors
    bool Ended;  // no part after them does
    bool Failed;  // a read at a title's start failed: the set's other starts are not tried
    unsigned Sectors[kMaxVobParts];
};

void StartVobParts(VobParts* parts, int titleSet)
{
    memset(parts, 0, sizeof *parts);
    parts->TitleSet = titleSet;
}

void ComposeVobName(int titleSet, int part, char* out)
{
    ComposeName(titleSet, false, out);
    out[7] = static_cast<char>('1' + part);
    memcpy(out + 9, "VOB", 4);
}

// Which part holds sector at of the run: its index, the offset in it and the
// bytes from there to the part's end.
bool FindVobPart(const DiscSource* source, VobParts* parts, unsigned at, int* part,
                 unsigned long* offset, size_t* left)
{
    unsigned start = 0;
    for (int k = 0; k < kMaxVobParts; ++k) {
        if (k == parts->Count) {
            char name[16];
            unsigned long long size = 0;
            ComposeVobName(parts->TitleSet, k, name);
            if (parts->Ended || !source->Size(source->Context, name, &size) || size == 0 ||
                size % kSector != 0 || size > kMaxFileBytes) {
                parts->Ended = true;
                return false;
            }
            parts->Sectors[parts->Count++] = static_cast<unsigned>(size / kSector);
        }
        if (at < start + parts->Sectors[k]) {
            *part = k;
            *offset = (at - start) * kSector;
            *left = static_cast<size_t>(start + parts->Sectors[k] - at) * kSector;
            return true;
        }
        start += parts->Sectors[k];
    }
    return false;
}

// What the pictures at a title's first sector are: at most
// kPictureScanBytes of the run from there, read a piece at a time.
DiscPicture ReadPictures(const DiscSource* source, VobParts* parts, unsigned firstSector,
                         PictureScan* scan, unsigned char* piece)
{
    StartPictureScan(scan);
    unsigned at = firstSector;
    size_t total = 0;
    bool more = true;
    while (more && total < kPictureScanBytes) {
        int part;
        unsigned long offset;
        size_t left;
        if (!FindVobPart(source, parts, at, &part, &offset, &left))
            break;
        size_t want = kPictureScanBytes - total;
        if (want > kVobPieceBytes)
            want = kVobPieceBytes;
        if (want > left)
            want = left;
        char name[16];
        ComposeVobName(parts->TitleSet, part, name);
        size_t got = source->Read(source->Context, name, offset, piece, want);
        if (got > want)  // a reader that claims more than it was given room for
            got = 0;
        if (got == 0 && total == 0)
            parts->Failed = true;
        for (size_t s = 0; s < got && more; s += kSector) {
            const size_t sector = got - s < kSector ? got - s : static_cast<size_t>(kSector);
            more = ScanPictureSector(scan, piece + s, sector);
        }
        if (got < want)
            break;
        at += static_cast<unsigned>(want / kSector);  // whole sectors, as each piece is
        total += want;
    }
    return FinishPictureScan(scan);
}

// What one read works with, beside the caller's result (about 45 KB; the
// episodes in one title want some 6 KB more).
struct Work {
    MainTable Table;
    DiscFile File;
    SetResult FromIfo;
    SetResult FromBackup;
    VobParts Parts;
    PictureScan Scan;
    unsigned char Piece[kVobPieceBytes];
};

// The pictures of the set's titles that have cells, once for each first
// sector: titles that start alike share what it found.
void ReadSetPictures(const DiscSource* source, Work* work, int titleSet, DiscInfo* info)
{
    StartVobParts(&work->Parts, titleSet);
    for (int t = 0; t < info->TitleCount; ++t) {
        DiscTitle& title = info->Titles[t];
        if (title.TitleSet != titleSet || !title.Known || title.CellCount == 0)
            continue;
        const DiscTitle* same = NULL;
        for (int u = 0; u < t && same == NULL; ++u) {
            const DiscTitle& earlier = info->Titles[u];
            if (earlier.TitleSet == titleSet && earlier.Known && earlier.CellCount > 0 &&
                earlier.Cells[0].First == title.Cells[0].First)
                same = &earlier;
        }
        if (same != NULL) {
            title.Picture = same->Picture;
        } else if (work->Parts.Failed) {
            title.Picture.Read = kVobUnreadable;
        } else {
            title.Picture = ReadPictures(source, &work->Parts, title.Cells[0].First, &work->Scan,
                                         work->Piece);
        }
    }
}

void ReadTitleSet(DiscFileReader read, void* context, Work* work, int titleSet, DiscInfo* info)
{
    const MainTable& table = work->Table;
    int wanted = 0;
    for (int t = 0; t < table.TitleCount; ++t) {
        if (table.Titles[t].TitleSet == titleSet && Knowable(table.Titles[t]))
            ++wanted;
    }
    const SetResult* best = &work->FromIfo;
    ReadSetFile(read, context, &table, titleSet, false, &work->File, &work->FromIfo, info);
    if (work->FromIfo.Intact < wanted) {
        // The copy is the same table; it helps where the first one is
        // damaged. Only titles that can be known count: a damaged table that
        // reads one that cannot must not outweigh a title the copy holds.
        ReadSetFile(read, context, &table, titleSet, true, &work->File, &work->FromBackup, NULL);
        if (work->FromBackup.Intact > work->FromIfo.Intact) {
            best = &work->FromBackup;
            // Its cells, read again: there is no room for two sets of them.
            for (int t = 0; t < table.TitleCount; ++t) {
                if (table.Titles[t].TitleSet == titleSet)
                    ClearCells(&info->Titles[t]);
            }
            ReadSetFile(read, context, &table, titleSet, true, &work->File, &work->FromBackup,
                        info);
        }
    }
    for (int t = 0; t < table.TitleCount; ++t) {
        const TitleEntry& entry = table.Titles[t];
        if (entry.TitleSet != titleSet)
            continue;
        DiscTitle& title = info->Titles[t];
        if (best->Intact < 0 || best->Times[t].Seconds < 0 || !Knowable(entry)) {
            ClearCells(&title);
            continue;
        }
        title.Known = true;
        title.Chapters = entry.Chapters;
        title.Seconds = best->Times[t].Seconds;
        title.Milliseconds = best->Times[t].Milliseconds;
    }
    if (best->Intact >= 0)
        info->TitleSets[titleSet - 1] = best->Set;
}

bool ReadMainFile(DiscFileReader read, void* context, bool backup, Work* work)
{
    char name[16];
    ComposeName(0, backup, name);
    OpenDiscFile(&work->File, read, context, name);
    return ReadMainTable(&work->File, &work->Table);
}

}  // namespace

bool ReadDiscInfo(DiscFileReader read, void* context, DiscInfo* info)
{
    const DiscSource source = {read, NULL, context};
    return ReadDiscSource(&source, info);
}

bool ReadDiscSource(const DiscSource* source, DiscInfo* info)
{
    memset(info, 0, sizeof *info);
    static_assert(sizeof(Work) < 64 * 1024, "the work area fits a thread's stack");
    DiscFileReader read = source->Read;
    void* context = source->Context;
    Work work;
    if (!ReadMainFile(read, context, false, &work) && !ReadMainFile(read, context, true, &work))
        return false;

    info->Read = true;
    info->TitleCount = work.Table.TitleCount;
    for (int t = 0; t < work.Table.TitleCount; ++t) {
        int titleSet = work.Table.Titles[t].TitleSet;
        info->Titles[t].TitleSet = titleSet <= work.Table.TitleSetCount ? titleSet : 0;
    }
    for (int s = 1; s <= work.Table.TitleSetCount; ++s) {
        ReadTitleSet(read, context, &work, s, info);
        if (source->Size != NULL)
            ReadSetPictures(source, &work, s, info);
    }
    ClassifyTitles(info);
    SetEpisodes(info, kEpisodeMinSeconds);
    return true;
}

int LongestDiscTitle(const DiscInfo* info)
{
    int longest = 0;
    for (int t = 0; info->Read && t < info->TitleCount && t < kMaxDiscTitles; ++t) {
        const DiscTitle& title = info->Titles[t];
        if (title.Known && (longest == 0 || title.Seconds > info->Titles[longest - 1].Seconds))
            longest = t + 1;
    }
    return longest;
}
