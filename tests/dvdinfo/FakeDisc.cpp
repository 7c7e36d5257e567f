/*
 * Builds DVD information files byte by byte in memory, serves them to the reader and checks what
 * the reader makes of them. The builders write big-endian values through Put16 and Put32, which
 * grow the file as needed, and pad each file to whole 2048-byte sectors. ServeFakeDisc hands out
 * the files of a FakeDisc and keeps its counts of requests; ReadChecked runs the reader over it
 * and passes the result to Violation, which returns the first broken rule as text. LoadDiscFolder
 * fills the same FakeDisc from files on disk instead of built ones.
 */
#include "FakeDisc.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include "dvdinfo/TitleKinds.h"

namespace {

const size_t kSector = 2048;

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Either empty or exactly two letters and the terminator. The tests run left to right and stop at
// the first failure, so "e" is refused at its terminator and nothing behind it is read.
bool ValidLanguage(const char* language)
{
    return language[0] == '\0' ||
           (IsLetter(language[0]) && IsLetter(language[1]) && language[2] == '\0');
}

bool InRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// Compares raw bytes, padding included, so a struct passes only if it was cleared as a whole;
// setting its fields to zero one by one over old bytes may not be enough.
template <typename T> bool IsZero(const T& value)
{
    static const T zero = {};
    return memcmp(&zero, &value, sizeof value) == 0;
}

// Cells in use need First <= Last, the rest must be all zero. LastVobu has to lie in the last
// cell: with one cell of sectors 100 to 199, 150 and 199 pass and 200 fails; with no cells it must
// be 0.
std::string CellViolation(const DiscTitle& title)
{
    if (!InRange(title.CellCount, 0, kMaxTitleCells))
        return "cell count " + std::to_string(title.CellCount);
    for (int c = 0; c < kMaxTitleCells; ++c) {
        const DiscCell& cell = title.Cells[c];
        if (c >= title.CellCount ? !IsZero(cell) : cell.First > cell.Last)
            return "cell " + std::to_string(c + 1);
    }
    const DiscCell* last = title.CellCount > 0 ? &title.Cells[title.CellCount - 1] : nullptr;
    if (last ? title.LastVobu < last->First || title.LastVobu > last->Last : title.LastVobu != 0)
        return "last VOBU " + std::to_string(title.LastVobu);
    return "";
}

// A duplicate repeats a lower-numbered title of its set, a "play all" two or
// more other known titles; never both.
std::string KindViolation(const DiscInfo& info, int t)
{
    const DiscTitle& title = info.Titles[t];
    if (title.DuplicateOf != 0) {
        // t counts from 0 while title numbers count from 1, so the range 1 to t means strictly
        // lower: title 3 (t = 2) may repeat 1 or 2, and title 1 nothing. The range test must come
        // first, as it guards the index into Titles.
        if (!InRange(title.DuplicateOf, 1, t) || !info.Titles[title.DuplicateOf - 1].Known ||
            info.Titles[title.DuplicateOf - 1].TitleSet != title.TitleSet ||
            title.PartCount != 0)
            return "duplicate of " + std::to_string(title.DuplicateOf);
    }
    if (title.PartCount != 0 && !InRange(title.PartCount, 2, kMaxPlayAllParts))
        return "parts " + std::to_string(title.PartCount);
    for (int p = 0; p < kMaxPlayAllParts; ++p) {
        const int part = title.Parts[p];
        // Slots past PartCount must be 0. Within it, a part is a title number on the disc, not
        // this title's own (t + 1), and known; the range test again comes before the index.
        if (p >= title.PartCount ? part != 0
                                 : !InRange(part, 1, info.TitleCount) || part == t + 1 ||
                                       !info.Titles[part - 1].Known)
            return "part " + std::to_string(p + 1) + " is " + std::to_string(part);
    }
    return "";
}

std::string EpisodesViolation(const DiscInfo& info)
{
    // A lone episode is not allowed: the list is empty or has at least two entries.
    if (info.EpisodeCount == 1 || !InRange(info.EpisodeCount, 0, info.TitleCount))
        return "episode count " + std::to_string(info.EpisodeCount);
    for (int e = 0; e < kMaxDiscTitles; ++e) {
        const int number = info.Episodes[e];
        if (e >= info.EpisodeCount) {
            if (number != 0)
                return "episode beyond the count";
            continue;
        }
        // Strictly rising numbers also rule out a title listed twice.
        if (!InRange(number, 1, info.TitleCount) || (e > 0 && number <= info.Episodes[e - 1]))
            return "episode " + std::to_string(number);
        const DiscTitle& title = info.Titles[number - 1];
        if (!title.Known || title.DuplicateOf != 0 || title.PartCount != 0 ||
            title.Seconds < kEpisodeMinSeconds)
            return "episode " + std::to_string(number) + " is no title of its own";
    }
    return "";
}

// What breaks the rules of a result, or "" when nothing does. Plain checks
// rather than one assertion each, as the fuzz run makes thousands of them.
std::string Violation(const DiscInfo& info)
{
    // ReadChecked fills the struct with 0x5A beforehand, so a reader that gives up without
    // clearing it fails here.
    if (!info.Read)
        return IsZero(info) ? "" : "fields set for no disc";
    if (!InRange(info.TitleCount, 1, kMaxDiscTitles))
        return "title count " + std::to_string(info.TitleCount);
    for (int t = 0; t < kMaxDiscTitles; ++t) {
        const DiscTitle& title = info.Titles[t];
        auto which = [t] { return "title " + std::to_string(t + 1) + ": "; };
        if (t >= info.TitleCount) {
            if (!IsZero(title))
                return which() + "set beyond the count";
            continue;
        }
        if (!InRange(title.TitleSet, 0, kMaxTitleSets))
            return which() + "title set " + std::to_string(title.TitleSet);
        if (!title.Known) {
            // An unknown title may carry its set number and nothing else.
            DiscTitle bare = {};
            bare.TitleSet = title.TitleSet;
            if (memcmp(&bare, &title, sizeof bare) != 0)
                return which() + "fields of an unknown title";
            continue;
        }
        // Set 0 is accepted above for unknown titles only; testing it first keeps the index from
        // becoming -1.
        if (title.TitleSet == 0 || !info.TitleSets[title.TitleSet - 1].Read)
            return which() + "known in a title set not read";
        if (!InRange(title.Chapters, 1, 999))
            return which() + "chapters " + std::to_string(title.Chapters);
        // The upper limit is 99:59:59, or 359999 seconds.
        if (!InRange(title.Seconds, 0, 99 * 3600 + 59 * 60 + 59))
            return which() + "seconds " + std::to_string(title.Seconds);
        // Seconds must be Milliseconds cut down, not rounded: 61 seconds go with 61000 to 61999
        // ms.
        if (!InRange(title.Milliseconds - title.Seconds * 1000, 0, 999))
            return which() + "milliseconds " + std::to_string(title.Milliseconds);
        std::string cells = CellViolation(title);
        if (!cells.empty())
            return which() + cells;
        std::string kind = KindViolation(info, t);
        if (!kind.empty())
            return which() + kind;
    }
    std::string episodes = EpisodesViolation(info);
    if (!episodes.empty())
        return episodes;
    for (int s = 0; s < kMaxTitleSets; ++s) {
        const DiscTitleSet& set = info.TitleSets[s];
        auto which = [s] { return "title set " + std::to_string(s + 1) + ": "; };
        if (!set.Read) {
            if (!IsZero(set))
                return which() + "fields set though not read";
            continue;
        }
        if (!InRange(set.Standard, kStandardUnknown, kStandardPal) ||
            !InRange(set.Aspect, kAspectUnknown, kAspect16x9))
            return which() + "video attributes";
        if (!InRange(set.AudioCount, 0, kMaxAudioStreams) ||
            !InRange(set.SubpictureCount, 0, kMaxSubpictureStreams))
            return which() + "stream counts";
        for (int i = 0; i < kMaxAudioStreams; ++i) {
            const DiscAudio& audio = set.Audio[i];
            if (i >= set.AudioCount
                    ? !IsZero(audio)
                    : !ValidLanguage(audio.Language) || !InRange(audio.Coding, 0, 7) ||
                          !InRange(audio.Channels, 1, 8))
                return which() + "audio stream " + std::to_string(i);
        }
        for (int i = 0; i < kMaxSubpictureStreams; ++i) {
            const DiscSubpicture& subpicture = set.Subpictures[i];
            if (i >= set.SubpictureCount ? !IsZero(subpicture)
                                         : !ValidLanguage(subpicture.Language))
                return which() + "subpicture stream " + std::to_string(i);
        }
    }
    return "";
}

// VIDEO_TS.IFO, VTS_01_0.IFO to VTS_99_0.IFO, or their .BUP.
bool ValidName(const char* name)
{
    std::string n = name;
    // The length is settled first, so the fixed positions below exist: in VTS_01_0.IFO the number
    // stands at 4 and 5, "_0." at 6 to 8 and the extension at 9.
    if (n.size() != 12 || (n.compare(9, 3, "IFO") != 0 && n.compare(9, 3, "BUP") != 0))
        return false;
    if (n.compare(0, 9, "VIDEO_TS.") == 0)
        return true;
    bool digits = n[4] >= '0' && n[4] <= '9' && n[5] >= '0' && n[5] <= '9';
    return n.compare(0, 4, "VTS_") == 0 && digits && n.compare(4, 2, "00") != 0 &&
           n.compare(6, 3, "_0.") == 0;
}

// Only ever lengthens, with zero bytes. Growing may move the buffer, so callers index the vector
// anew and keep no pointer into it across a call.
void Grow(Bytes& file, size_t size)
{
    if (file.size() < size)
        file.resize(size);
}

}  // namespace

// Big-endian: 0x1234 is stored as 0x12, 0x34, and bits above the low 16 are dropped.
void Put16(Bytes& file, size_t at, unsigned value)
{
    Grow(file, at + 2);
    file[at] = static_cast<unsigned char>(value >> 8);
    file[at + 1] = static_cast<unsigned char>(value);
}

void Put32(Bytes& file, size_t at, unsigned long value)
{
    Put16(file, at, static_cast<unsigned>(value >> 16) & 0xFFFF);
    Put16(file, at + 2, static_cast<unsigned>(value) & 0xFFFF);
}

// Unlike the Put functions this does not grow the file; at() throws std::out_of_range when one of
// the four bytes is missing.
unsigned long Get32At(const Bytes& file, size_t at)
{
    return (static_cast<unsigned long>(file.at(at)) << 24) |
           (static_cast<unsigned long>(file.at(at + 1)) << 16) |
           (static_cast<unsigned long>(file.at(at + 2)) << 8) | file.at(at + 3);
}

size_t TableAt(const Bytes& file, size_t field)
{
    return static_cast<size_t>(Get32At(file, field)) * kSector;
}

Bytes BuildVmg(int titleSets, const std::vector<BuiltTitle>& titles)
{
    Bytes file(kSector);
    memcpy(file.data(), "DVDVIDEO-VMG", 12);
    Put16(file, kTitleSetCountField, static_cast<unsigned>(titleSets));
    Put32(file, kTitleTableField, 1);
    size_t table = kSector;
    Put16(file, table, static_cast<unsigned>(titles.size()));
    // The offset of the table's last byte, counted from the table's start: two titles take 8 + 24
    // bytes, so 31.
    Put32(file, table + 4, static_cast<unsigned long>(8 + 12 * titles.size() - 1));
    for (size_t t = 0; t < titles.size(); ++t) {
        size_t e = table + 8 + 12 * t;
        Grow(file, e + 12);
        file[e] = 0x3C;
        file[e + 1] = 1;  // angles
        Put16(file, e + 2, static_cast<unsigned>(titles[t].Chapters));
        file[e + 6] = static_cast<unsigned char>(titles[t].TitleSet);
        file[e + 7] = static_cast<unsigned char>(titles[t].SetTitle);
    }
    Grow(file, (file.size() + kSector - 1) / kSector * kSector);
    return file;
}

// Each number becomes two decimal digits in one byte, 59 being 0x59. The frame byte gives its top
// two bits to the rate, so frames must stay below 40: 24 frames at kNtsc give 0x24 | 0xC0 = 0xE4.
Time Bcd(int hours, int minutes, int seconds, int frames, int rate)
{
    auto bcd = [](int v) { return static_cast<unsigned char>((v / 10) << 4 | (v % 10)); };
    return {bcd(hours), bcd(minutes), bcd(seconds),
            static_cast<unsigned char>(rate << 6 | bcd(frames))};
}

// Channels are stored less one, six as 5. A null language leaves the flag in bit 2 and both
// letters zero; otherwise it must have at least two characters. Coding 6 with a language gives
// 0xC4 as the first byte.
std::array<unsigned char, 8> AudioEntry(int coding, int channels, const char* language)
{
    std::array<unsigned char, 8> e = {};
    e[0] = static_cast<unsigned char>(coding << 5 | (language ? 1 << 2 : 0));
    e[1] = static_cast<unsigned char>(channels - 1);
    if (language) {
        e[2] = static_cast<unsigned char>(language[0]);
        e[3] = static_cast<unsigned char>(language[1]);
    }
    return e;
}

std::array<unsigned char, 6> SubpictureEntry(const char* language)
{
    std::array<unsigned char, 6> e = {};
    if (language) {
        e[0] = 1;
        e[2] = static_cast<unsigned char>(language[0]);
        e[3] = static_cast<unsigned char>(language[1]);
    }
    return e;
}

// Every title gets a chain of its own with one program per chapter: with three chapters, title 2
// becomes (2, 1), (2, 2), (2, 3). The set always has one audio and one subpicture stream.
BuiltSet SetOfTitles(const std::vector<Time>& lengths, int chapters)
{
    BuiltSet set;
    set.Audio.push_back(AudioEntry(0, 6, "en"));
    set.Subpictures.push_back(SubpictureEntry("de"));
    for (size_t t = 0; t < lengths.size(); ++t) {
        set.Chains.push_back({lengths[t], chapters});
        std::vector<std::pair<int, int>> parts;
        for (int c = 1; c <= chapters; ++c)
            parts.push_back({static_cast<int>(t + 1), c});
        set.Titles.push_back(parts);
    }
    return set;
}

// Written front to back, since the place of the chain table follows from the end of the chapter
// table. Both tables hold offsets from their own start, not from the file's, and the running
// offset is kept in the same terms.
Bytes BuildVts(const BuiltSet& set)
{
    Bytes file(kSector);
    memcpy(file.data(), "DVDVIDEO-VTS", 12);
    file[kVideoField] = set.Video;
    Put16(file, kAudioCountField, static_cast<unsigned>(set.Audio.size()));
    for (size_t i = 0; i < set.Audio.size(); ++i)
        memcpy(&file[kAudioField + 8 * i], set.Audio[i].data(), 8);
    Put16(file, kSubpictureCountField, static_cast<unsigned>(set.Subpictures.size()));
    for (size_t i = 0; i < set.Subpictures.size(); ++i)
        memcpy(&file[kSubpictureField + 6 * i], set.Subpictures[i].data(), 6);

    // The chapter table: its head, one offset per title, the chapters.
    size_t chapters = kSector;
    Put32(file, kChapterTableField, 1);
    Put16(file, chapters, static_cast<unsigned>(set.Titles.size()));
    // With two titles of three chapters, the titles' chapters start at 16 and 28 and the table
    // ends at 40, so 39 is stored as its last byte.
    size_t at = 8 + 4 * set.Titles.size();
    for (size_t t = 0; t < set.Titles.size(); ++t) {
        Put32(file, chapters + 8 + 4 * t, static_cast<unsigned long>(at));
        for (const auto& part : set.Titles[t]) {
            Put16(file, chapters + at, static_cast<unsigned>(part.first));
            Put16(file, chapters + at + 2, static_cast<unsigned>(part.second));
            at += 4;
        }
    }
    Put32(file, chapters + 4, static_cast<unsigned long>(at - 1));
    Grow(file, chapters + at);

    // The program chain table: its head, one entry per chain, the chains.
    size_t chains = (file.size() + kSector - 1) / kSector * kSector;
    // The field holds a sector number, so the table has to start on a sector boundary; a chapter
    // table ending at 2088 puts it at 4096, sector 2.
    Put32(file, kChainTableField, static_cast<unsigned long>(chains / kSector));
    Put16(file, chains, static_cast<unsigned>(set.Chains.size()));
    at = 8 + 8 * set.Chains.size();
    for (size_t c = 0; c < set.Chains.size(); ++c) {
        size_t entry = chains + 8 + 8 * c;
        Grow(file, entry + 8);
        file[entry] = 0x81;
        Put32(file, entry + 4, static_cast<unsigned long>(at));
        const BuiltChain& chain = set.Chains[c];
        const size_t start = chains + at;
        // The fixed part of a chain takes 236 bytes. Growing the file here, before the direct
        // writes below, leaves both table offsets at zero for a chain without cells.
        Grow(file, start + 236 + 24 * chain.Programs);
        file[start + 2] = static_cast<unsigned char>(chain.Programs);
        file[start + 3] = static_cast<unsigned char>(chain.Programs);
        memcpy(&file[start + 4], chain.Playback.data(), 4);
        size_t end = start + 236 + 24 * chain.Programs;
        if (!chain.Cells.empty()) {
            file[start + 3] = static_cast<unsigned char>(chain.Cells.size());
            // The map has one byte per program and is padded to an even length, so three programs
            // put the cell table at 240.
            const size_t map = 236, table = map + (chain.Programs + 1) / 2 * 2;
            Put16(file, start + kChainProgramMapField, static_cast<unsigned>(map));
            Put16(file, start + kChainCellTableField, static_cast<unsigned>(table));
            for (int p = 0; p < chain.Programs; ++p) {
                // EntryCells may be shorter than the program count; programs past its end enter at
                // the cell of their own number.
                int entry = p < static_cast<int>(chain.EntryCells.size()) ? chain.EntryCells[p] : p + 1;
                Grow(file, start + map + p + 1);
                file[start + map + p] = static_cast<unsigned char>(entry);
            }
            for (size_t k = 0; k < chain.Cells.size(); ++k) {
                const size_t e = start + table + kCellEntryBytes * k;
                Grow(file, e + kCellEntryBytes);
                file[e] = chain.Cells[k].Category;
                Put32(file, e + 8, chain.Cells[k].First);
                Put32(file, e + 16, chain.Cells[k].Last);  // the last VOBU's start
                Put32(file, e + 20, chain.Cells[k].Last);
            }
            end = start + table + kCellEntryBytes * chain.Cells.size();
        }
        at = end - chains;
    }
    Put32(file, chains + 4, static_cast<unsigned long>(at - 1));
    Grow(file, (file.size() + kSector - 1) / kSector * kSector);
    return file;
}

size_t ServeFakeDisc(void* context, const char* name, unsigned long offset, unsigned char* out,
                     size_t cap)
{
    FakeDisc* disc = static_cast<FakeDisc*>(context);
    ++disc->Reads;
    if (++disc->Asked[std::string(name) + "@" + std::to_string(offset)] > 1)
        ++disc->AskedAgain;
    // A bad request fails the test but is still answered, so the reader runs on.
    if (cap != kSector || offset % kSector != 0 || offset >= (1ul << 30) || !ValidName(name)) {
        ++disc->BadRequests;
        ADD_FAILURE() << "request for " << cap << " bytes of " << name << " at " << offset;
    }
    // The whole room the reader claims to have, so that the sanitizers see a
    // cap larger than its buffer.
    memset(out, 0xA5, cap);
    auto found = disc->Files.find(name);
    // This also keeps the subtraction below from wrapping. A file of 2100 bytes gives 52 at offset
    // 2048, with the rest of the room left at 0xA5.
    if (found == disc->Files.end() || offset >= found->second.size())
        return 0;
    size_t count = found->second.size() - offset;
    if (count > cap)
        count = cap;
    memcpy(out, found->second.data() + offset, count);
    return count;
}

void AddWithBackup(FakeDisc* disc, const std::string& stem, const Bytes& file)
{
    disc->Files[stem + ".IFO"] = file;
    disc->Files[stem + ".BUP"] = file;
}

DiscInfo ReadChecked(FakeDisc* disc)
{
    DiscInfo info;
    memset(&info, 0x5A, sizeof info);  // the reader clears what it does not fill
    bool read = ReadDiscInfo(ServeFakeDisc, disc, &info);
    // The checks here are non-fatal: the caller gets the result even after a failure and has to
    // ask for it, as FuzzReader does.
    EXPECT_EQ(read, info.Read);
    EXPECT_EQ(0, disc->BadRequests);
    EXPECT_EQ("", Violation(info));
    int longest = LongestDiscTitle(&info);
    EXPECT_TRUE(longest == 0 || (longest <= info.TitleCount && info.Titles[longest - 1].Known))
        << "longest title " << longest;
    return info;
}

std::string SetFileName(int titleSet, const char* extension)
{
    char name[16];
    snprintf(name, sizeof name, "VTS_%02d_0.%s", titleSet, extension);
    return name;
}

bool LoadDiscFolder(const std::string& folder, FakeDisc* disc)
{
    auto load = [disc](const std::string& dir, const std::string& name) {
        FILE* f = fopen((dir + "/" + name).c_str(), "rb");
        if (!f)
            return false;
        Bytes bytes;
        unsigned char chunk[4096];
        size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, f)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + got);
        fclose(f);
        disc->Files[name] = bytes;
        return true;
    };
    // VIDEO_TS.IFO alone decides the directory, and the other files are then taken from there.
    std::string dir = folder + "/VIDEO_TS";
    if (!load(dir, "VIDEO_TS.IFO")) {
        dir = folder;
        if (!load(dir, "VIDEO_TS.IFO"))
            return false;
    }
    load(dir, "VIDEO_TS.BUP");
    // Missing files are passed over, so a gap in the numbering does not end the search.
    for (int s = 1; s <= kMaxTitleSets; ++s) {
        load(dir, SetFileName(s, "IFO"));
        load(dir, SetFileName(s, "BUP"));
    }
    return true;
}
