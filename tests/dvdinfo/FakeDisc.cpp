/*
 * Gives the DVD reader's tests a disc made of bytes in memory and checks what the reader makes of
 * it. The builders turn short descriptions into IFO and VOB contents, which are held by name in a
 * FakeDisc's maps. ServeFakeDisc and SizeFakeDisc answer the reader from those maps and count its
 * requests, the repeated ones and the malformed ones. ReadChecked joins the two sides: it runs the
 * reader on such a disc, then tests the request counts and passes the result to Violation.
 * LoadDiscFolder fills the same maps from a real folder, and must have the IFO files in place
 * before it can tell which VOB ranges to load.
 */
#include "FakeDisc.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "dvdinfo/TitleKinds.h"

namespace {

const size_t kSector = 2048;

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Accepts "" or exactly two letters. The tests run left to right, so a one-letter string stops at
// its terminator and nothing beyond it is read.
bool ValidLanguage(const char* language)
{
    return language[0] == '\0' ||
           (IsLetter(language[0]) && IsLetter(language[1]) && language[2] == '\0');
}

bool InRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// Compares raw bytes, padding included, so a value passes only if its whole storage is zero.
template <typename T> bool IsZero(const T& value)
{
    static const T zero = {};
    return memcmp(&zero, &value, sizeof value) == 0;
}

std::string CellViolation(const DiscTitle& title)
{
    if (!InRange(title.CellCount, 0, kMaxTitleCells))
        return "cell count " + std::to_string(title.CellCount);
    for (int c = 0; c < kMaxTitleCells; ++c) {
        const DiscCell& cell = title.Cells[c];
        // One test for both halves of the array: entries past the count must be all zero, entries
        // in use must not end before they start.
        if (c >= title.CellCount ? !IsZero(cell) : cell.First > cell.Last)
            return "cell " + std::to_string(c + 1);
    }
    const DiscCell* last = title.CellCount > 0 ? &title.Cells[title.CellCount - 1] : nullptr;
    // The last VOBU must start inside the last cell: with a last cell of sectors 100 to 250, 100
    // and 250 pass and 251 fails. A title without cells must have 0 here.
    if (last ? title.LastVobu < last->First || title.LastVobu > last->Last : title.LastVobu != 0)
        return "last VOBU " + std::to_string(title.LastVobu);
    // The first cell decides for the whole title: either every cell has both a VOB id and a cell
    // id, or none has either. A mixture is a violation.
    bool placed = title.CellCount > 0 && title.Cells[0].VobId != 0;
    for (int c = 0; c < title.CellCount; ++c) {
        const DiscCell& cell = title.Cells[c];
        // The limit is 99:59:59.999 in milliseconds: 359999 seconds times 1000, plus 999.
        if (cell.Unused != 0 || cell.Milliseconds > 359999999u ||
            (placed ? cell.VobId == 0 || cell.CellId == 0 : cell.VobId != 0 || cell.CellId != 0))
            return "cell " + std::to_string(c + 1) + "'s time or place";
    }
    // The chapters enter the cells, the first at the first, rising.
    if (!InRange(title.ChainChapters, 0, std::min(title.CellCount, title.Chapters)))
        return "chain chapters " + std::to_string(title.ChainChapters);
    for (int c = 0; c < kMaxChainChapters; ++c) {
        const int cell = title.ChapterCells[c];
        // Cell indexes must rise strictly from 0: {0, 2, 5} passes, while {0, 2, 2} fails at
        // chapter 3 and a list starting with 1 fails at chapter 1. Slots past the count must hold
        // 0.
        if (c >= title.ChainChapters ? cell != 0
                                     : cell >= title.CellCount || (c == 0 ? cell != 0 : cell <= title.ChapterCells[c - 1]))
            return "chapter " + std::to_string(c + 1) + " at cell " + std::to_string(cell);
    }
    return "";
}

// A picture is told only where its flags were read, from some pictures.
std::string PictureViolation(const DiscTitle& title, bool sized)
{
    const DiscPicture& p = title.Picture;
    if (title.CellCount == 0)
        return IsZero(p) ? "" : "a picture without cells";
    // The last test ties the state to the way of reading: with a sizer the VOB must not be left as
    // not read, and without one it must be.
    if (!InRange(p.Kind, kPictureUnknown, kPictureHardPulldown) || !InRange(p.Read, kVobNotRead, kVobUnreadable) ||
        p.FrameRate > 15 || (p.Read == kVobNotRead) == sized)
        return "picture " + std::to_string(p.Kind) + " read " + std::to_string(p.Read);
    // Unless the VOB was read, kind, frame rate and picture count must all be blank. If it was
    // read, a known kind and a picture count above 0 must come together; the frame rate may be set
    // without them.
    if (p.Read != kVobRead ? p.Kind != kPictureUnknown || p.FrameRate != 0 || p.Pictures != 0
                           : (p.Kind != kPictureUnknown) != (p.Pictures > 0))
        return "picture told without its flags";
    return "";
}

// A duplicate repeats a lower-numbered title of its set, a "play all" two or
// more other known titles; never both.
std::string KindViolation(const DiscInfo& info, int t)
{
    const DiscTitle& title = info.Titles[t];
    if (title.DuplicateOf != 0) {
        // Since t counts from 0, the range 1 to t holds just the lower-numbered titles: the third
        // title, t = 2, may repeat 1 or 2 but not itself. The range test comes first because the
        // later ones use the number as an index.
        if (!InRange(title.DuplicateOf, 1, t) || !info.Titles[title.DuplicateOf - 1].Known ||
            info.Titles[title.DuplicateOf - 1].TitleSet != title.TitleSet ||
            title.PartCount != 0)
            return "duplicate of " + std::to_string(title.DuplicateOf);
    }
    if (title.PartCount != 0 && !InRange(title.PartCount, 2, kMaxPlayAllParts))
        return "parts " + std::to_string(title.PartCount);
    for (int p = 0; p < kMaxPlayAllParts; ++p) {
        const int part = title.Parts[p];
        // The range test again guards the lookup in Titles. A part may not be the title itself,
        // whose number is t + 1.
        if (p >= title.PartCount ? part != 0
                                 : !InRange(part, 1, info.TitleCount) || part == t + 1 ||
                                       !info.Titles[part - 1].Known)
            return "part " + std::to_string(p + 1) + " is " + std::to_string(part);
    }
    return "";
}

// A title's episodes are two or more runs of its chapters, rising, where the
// disc has no episode titles.
std::string ChapterEpisodesViolation(const DiscInfo& info)
{
    const int number = info.ChapterEpisodeTitle;
    const int count = info.ChapterEpisodeCount;
    // Title number and run count are zero together. A single run is refused, since it would not
    // divide the title, and so are chapter episodes beside episode titles.
    if (!InRange(number, 0, info.TitleCount) || (number == 0) != (count == 0) || count == 1 ||
        (number != 0 && info.EpisodeCount != 0))
        return "chapter episodes of title " + std::to_string(number);
    // Null when there is no such title. The count is then 0 by the test above, so the loop below
    // takes the branch that never follows this pointer.
    const DiscTitle* title = number > 0 ? &info.Titles[number - 1] : nullptr;
    if (title && (!title->Known || title->DuplicateOf != 0 || title->PartCount != 0 ||
                  count > title->ChainChapters))
        return "chapter episodes of no title of its own";
    // The lowest chapter at which the next run may start. After a run of 4 chapters from chapter 1
    // it is 5, so a run from 6 passes, leaving a gap, and a run from 4 fails as an overlap.
    int next = 1;
    for (int e = 0; e < kMaxChainChapters; ++e) {
        const DiscChapterRun& run = info.ChapterEpisodes[e];
        if (e >= count ? run.FirstChapter != 0 || run.Chapters != 0
                       : run.FirstChapter < next || run.Chapters < 1 ||
                             run.FirstChapter + run.Chapters - 1 > title->ChainChapters)
            return "chapter episode " + std::to_string(e + 1);
        next = run.FirstChapter + run.Chapters;
    }
    return "";
}

std::string EpisodesViolation(const DiscInfo& info)
{
    // Either no episodes or at least two; a list of one is a violation.
    if (info.EpisodeCount == 1 || !InRange(info.EpisodeCount, 0, info.TitleCount))
        return "episode count " + std::to_string(info.EpisodeCount);
    for (int e = 0; e < kMaxDiscTitles; ++e) {
        const int number = info.Episodes[e];
        if (e >= info.EpisodeCount) {
            if (number != 0)
                return "episode beyond the count";
            continue;
        }
        // Strictly rising numbers also rule out the same title twice.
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
// sized: read with a sizer, so the pictures were looked for.
std::string Violation(const DiscInfo& info, bool sized)
{
    // A failed read must leave nothing behind, so the whole struct is compared with zero.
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
            DiscTitle bare = {};
            // The set number is the one field that an unknown title may keep, so it is copied into
            // a blank title before the comparison.
            bare.TitleSet = title.TitleSet;
            if (memcmp(&bare, &title, sizeof bare) != 0)
                return which() + "fields of an unknown title";
            continue;
        }
        // Zero has to be caught before the subtraction, or the index would be -1.
        if (title.TitleSet == 0 || !info.TitleSets[title.TitleSet - 1].Read)
            return which() + "known in a title set not read";
        if (!InRange(title.Chapters, 1, 999))
            return which() + "chapters " + std::to_string(title.Chapters);
        if (!InRange(title.Seconds, 0, 99 * 3600 + 59 * 60 + 59))
            return which() + "seconds " + std::to_string(title.Seconds);
        // Both fields must tell the same time, with the milliseconds cut down and not rounded: 61
        // seconds goes with 61000 to 61999.
        if (!InRange(title.Milliseconds - title.Seconds * 1000, 0, 999))
            return which() + "milliseconds " + std::to_string(title.Milliseconds);
        std::string cells = CellViolation(title);
        if (!cells.empty())
            return which() + cells;
        std::string kind = KindViolation(info, t);
        if (!kind.empty())
            return which() + kind;
        std::string picture = PictureViolation(title, sized);
        if (!picture.empty())
            return which() + picture;
    }
    std::string episodes = EpisodesViolation(info);
    if (episodes.empty())
        episodes = ChapterEpisodesViolation(info);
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
        // A source must be named for PAL and must stay unknown for every other standard.
        if (!InRange(set.Standard, kStandardUnknown, kStandardPal) ||
            !InRange(set.Aspect, kAspectUnknown, kAspect16x9) ||
            (set.Standard == kStandardPal ? set.Source == kSourceUnknown : set.Source != kSourceUnknown) ||
            !InRange(set.Source, kSourceUnknown, kSourceFilm))
            return which() + "video attributes";
        if (!InRange(set.AudioCount, 0, kMaxAudioStreams) ||
            !InRange(set.SubpictureCount, 0, kMaxSubpictureStreams))
            return which() + "stream counts";
        // Walks the whole array, not only the used part, so that leftovers past the count are
        // found too.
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

// VTS_01_k.VOB to VTS_99_k.VOB, k from 1 to 9.
bool ValidVobName(const std::string& n)
{
    // The length is tested first, and the line below evaluates nothing more unless this holds, so
    // the fixed positions exist. VTS_00 and part 0 are both refused.
    bool digits = n.size() == 12 && n[4] >= '0' && n[4] <= '9' && n[5] >= '0' && n[5] <= '9';
    return digits && n.compare(0, 4, "VTS_") == 0 && n.compare(4, 2, "00") != 0 && n[6] == '_' &&
           n[7] >= '1' && n[7] <= '9' && n.compare(8, 4, ".VOB") == 0;
}

// VIDEO_TS.IFO, VTS_01_0.IFO to VTS_99_0.IFO, or their .BUP.
bool ValidName(const char* name)
{
    std::string n = name;
    // Both accepted forms have 12 characters, with the extension at position 9. The length test
    // must come first, as the comparisons and indexes after it count on it.
    if (n.size() != 12 || (n.compare(9, 3, "IFO") != 0 && n.compare(9, 3, "BUP") != 0))
        return false;
    if (n.compare(0, 9, "VIDEO_TS.") == 0)
        return true;
    bool digits = n[4] >= '0' && n[4] <= '9' && n[5] >= '0' && n[5] <= '9';
    return n.compare(0, 4, "VTS_") == 0 && digits && n.compare(4, 2, "00") != 0 &&
           n.compare(6, 3, "_0.") == 0;
}

size_t ServeVob(FakeDisc* disc, const std::string& name, unsigned long offset, unsigned char* out,
                size_t cap)
{
    // Counted before the request is judged, and by the room asked for rather than the bytes given.
    // The bound in ReadChecked is therefore on what the reader asks for.
    ++disc->VobReads;
    disc->VobBytes += cap;
    auto found = disc->Vobs.find(name);
    // The request must lie wholly inside the part's stated size, even where no bytes are held for
    // it. The wider type keeps the sum from wrapping where unsigned long has 32 bits.
    bool placed = found != disc->Vobs.end() && offset + static_cast<unsigned long long>(cap) <= found->second.Size;
    if (!ValidVobName(name) || cap == 0 || cap % kSector != 0 || cap > kVobPieceBytes ||
        offset % kSector != 0 || !placed) {
        ++disc->BadRequests;
        ADD_FAILURE() << "request for " << cap << " bytes of " << name << " at " << offset;
        return 0;
    }
    memset(out, 0xA5, cap);
    const auto& held = found->second.Held;
    // Finds the last window that starts at or before the offset. With windows at 0 and 8192,
    // offset 4096 gives the one at 8192, and the step back below gives the one at 0. If there is
    // no earlier window, nothing is held for the offset.
    auto window = held.upper_bound(offset);
    if (window == held.begin())
        return 0;
    --window;
    const Bytes& bytes = *window->second;
    const unsigned long at = offset - window->first;
    if (at >= bytes.size())
        return 0;
    // The answer stops at the end of this window and does not go on into the next. LoadVobStarts
    // joins touching ranges for that reason, as otherwise a read across the seam would come back
    // short.
    const size_t count = std::min<size_t>(cap, bytes.size() - at);
    memcpy(out, bytes.data() + at, count);
    return count;
}

// Only ever enlarges, and the added bytes are zero. The builders rely on this and leave out the
// fields that are zero.
void Grow(Bytes& file, size_t size)
{
    if (file.size() < size)
        file.resize(size);
}

}  // namespace

// High byte first, as DVD files store numbers: 0x0123 becomes 01 23. The file grows when the field
// lies past its end, so fields can be written in any order.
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

// The counterpart of Put32. It reads through at(), so a field past the end throws instead of
// reading stray memory.
unsigned long Get32At(const Bytes& file, size_t at)
{
    return (static_cast<unsigned long>(file.at(at)) << 24) |
           (static_cast<unsigned long>(file.at(at + 1)) << 16) |
           (static_cast<unsigned long>(file.at(at + 2)) << 8) | file.at(at + 3);
}

// The header stores where a table begins as a sector number; this turns it into a byte position,
// such as 3 into 6144.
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
    // The table's length field holds the offset of its last byte, not its size: two titles take 8
    // + 24 = 32 bytes, so it says 31.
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
    // Rounds up to whole sectors: 2080 bytes become 4096. A length that is already a multiple
    // stays as it is.
    Grow(file, (file.size() + kSector - 1) / kSector * kSector);
    return file;
}

// Packs each value as two decimal digits, with the rate in the top two bits of the last byte:
// 1:23:45 and 12 frames at rate 3 gives 01 23 45 D2. The rate takes the place of the frames' upper
// bits, so the frames must stay below 40.
Time Bcd(int hours, int minutes, int seconds, int frames, int rate)
{
    auto bcd = [](int v) { return static_cast<unsigned char>((v / 10) << 4 | (v % 10)); };
    return {bcd(hours), bcd(minutes), bcd(seconds),
            static_cast<unsigned char>(rate << 6 | bcd(frames))};
}

// The coding takes the top three bits, and bit 2 tells that a language follows: coding 6 with "en"
// starts with 0xC4. Channels are stored less one, so 6 is written as 5. A null language leaves
// both its bytes and that bit zero.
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

// Without a language the whole entry stays zero. With one, the string must have at least two
// characters.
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

// Gives each title a chain of its own, with one program per chapter. Two lengths and 3 chapters
// make the first title {1,1}, {1,2}, {1,3} and the second {2,1}, {2,2}, {2,3}. The chains get no
// cells here, which picks the shorter layout in BuildVts.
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

Bytes BuildVts(const BuiltSet& set)
{
    Bytes file(kSector);
    memcpy(file.data(), "DVDVIDEO-VTS", 12);
    file[kVideoField] = set.Video;
    Put16(file, kAudioCountField, static_cast<unsigned>(set.Audio.size()));
    // Writes into the header sector that already exists. Nothing grows the file here, so the
    // streams given must fit into that sector.
    for (size_t i = 0; i < set.Audio.size(); ++i)
        memcpy(&file[kAudioField + 8 * i], set.Audio[i].data(), 8);
    Put16(file, kSubpictureCountField, static_cast<unsigned>(set.Subpictures.size()));
    for (size_t i = 0; i < set.Subpictures.size(); ++i)
        memcpy(&file[kSubpictureField + 6 * i], set.Subpictures[i].data(), 6);

    // The chapter table: its head, one offset per title, the chapters.
    size_t chapters = kSector;
    Put32(file, kChapterTableField, 1);
    Put16(file, chapters, static_cast<unsigned>(set.Titles.size()));
    // Counts from the start of the table, not of the file. With two titles the chapters begin at 8
    // + 8 = 16, and if the first title has three of them, the second title's offset is 16 + 12 =
    // 28.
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
    // The field holds a sector number, which is why the table had to begin on a sector boundary.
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
        // Reserves the chain's 236-byte head and 24 zero bytes for each program. A chain without
        // cells keeps this as its whole extent.
        Grow(file, start + 236 + 24 * chain.Programs);
        file[start + 2] = static_cast<unsigned char>(chain.Programs);
        // Without described cells, the chain claims one cell per program but its table offsets
        // stay zero, so a reader finds a cell count with no cell table.
        file[start + 3] = static_cast<unsigned char>(chain.Programs);
        memcpy(&file[start + 4], chain.Playback.data(), 4);
        size_t end = start + 236 + 24 * chain.Programs;
        if (!chain.Cells.empty()) {
            file[start + 3] = static_cast<unsigned char>(chain.Cells.size());
            // The program map follows the head with one byte per program, and the cell table
            // begins at the next even offset: 5 programs end at 241, so the table is at 242.
            const size_t map = 236, table = map + (chain.Programs + 1) / 2 * 2;
            Put16(file, start + kChainProgramMapField, static_cast<unsigned>(map));
            Put16(file, start + kChainCellTableField, static_cast<unsigned>(table));
            for (int p = 0; p < chain.Programs; ++p) {
                // Entry cells count from 1. A program with none given enters at the cell of its
                // own number.
                int entry = p < static_cast<int>(chain.EntryCells.size()) ? chain.EntryCells[p] : p + 1;
                Grow(file, start + map + p + 1);
                file[start + map + p] = static_cast<unsigned char>(entry);
            }
            const size_t positions = table + kCellEntryBytes * chain.Cells.size();
            Put16(file, start + kChainCellPositionsField, static_cast<unsigned>(positions));
            for (size_t k = 0; k < chain.Cells.size(); ++k) {
                const BuiltCell& cell = chain.Cells[k];
                const size_t e = start + table + kCellEntryBytes * k;
                Grow(file, e + kCellEntryBytes);
                file[e] = cell.Category;
                memcpy(&file[e + 4], cell.Playback.data(), 4);
                Put32(file, e + 8, cell.First);
                // Both fields get the same sector, so a built cell's last VOBU always starts in
                // the cell's last sector.
                Put32(file, e + 16, cell.Last);  // the last VOBU's start
                Put32(file, e + 20, cell.Last);
                Grow(file, start + positions + 4 * k + 4);
                // A position entry has 4 bytes: the VOB id in two, one left zero, and the cell id
                // in the last.
                Put16(file, start + positions + 4 * k, cell.VobId);
                file[start + positions + 4 * k + 3] = static_cast<unsigned char>(cell.CellId);
            }
            // Replaces the reserved extent with the real one, so the next chain begins right after
            // the cell positions.
            end = start + positions + 4 * chain.Cells.size();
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
    // The key joins name and offset, so reading another sector of the same file is not a repeat.
    // SizeFakeDisc ends its keys with "?" to keep the two kinds of request apart.
    if (++disc->Asked[std::string(name) + "@" + std::to_string(offset)] > 1)
        ++disc->AskedAgain;
    const std::string n = name;
    // VOB requests must branch off here, before the rules for IFO files: they may span several
    // sectors, while an IFO request must be exactly one.
    if (n.size() == 12 && n.compare(8, 4, ".VOB") == 0)
        return ServeVob(disc, name, offset, out, cap);
    if (cap != kSector || offset % kSector != 0 || offset >= (1ul << 30) || !ValidName(name)) {
        ++disc->BadRequests;
        ADD_FAILURE() << "request for " << cap << " bytes of " << name << " at " << offset;
    }
    // The whole room the reader claims to have, so that the sanitizers see a
    // cap larger than its buffer.
    memset(out, 0xA5, cap);
    // A missing file and an offset past the end look the same to the reader: 0 bytes. A bad
    // request has been reported by now but is still answered, unlike in ServeVob.
    auto found = disc->Files.find(name);
    if (found == disc->Files.end() || offset >= found->second.size())
        return 0;
    size_t count = found->second.size() - offset;
    if (count > cap)
        count = cap;
    memcpy(out, found->second.data() + offset, count);
    return count;
}

bool SizeFakeDisc(void* context, const char* name, unsigned long long* bytes)
{
    FakeDisc* disc = static_cast<FakeDisc*>(context);
    ++disc->SizeAsks;
    if (++disc->Asked[std::string(name) + "?"] > 1)
        ++disc->AskedAgain;
    // Only a malformed name is an error. Asking for a well-formed part that the disc lacks is
    // allowed and returns false, leaving *bytes alone.
    if (!ValidVobName(name)) {
        ++disc->BadRequests;
        ADD_FAILURE() << "size of " << name;
    }
    auto found = disc->Vobs.find(name);
    if (found == disc->Vobs.end())
        return false;
    *bytes = found->second.Size;
    return true;
}

std::string VobName(int titleSet, int part)
{
    char name[16];
    snprintf(name, sizeof name, "VTS_%02d_%d.VOB", titleSet, part);
    return name;
}

// Holds the part as a single window from 0 and replaces whatever was there under that name.
void PutVob(FakeDisc* disc, int titleSet, int part, const Bytes& bytes)
{
    FakeVob& vob = disc->Vobs[VobName(titleSet, part)];
    vob.Size = bytes.size();
    vob.Held = {{0, std::make_shared<const Bytes>(bytes)}};
}

namespace {

void Append(Bytes& to, std::initializer_list<unsigned> bytes)
{
    for (unsigned b : bytes)
        to.push_back(static_cast<unsigned char>(b));
}

// The video elementary stream: a sequence header and extension and a GOP
// header before each GOP, each picture's header, coding extension and data.
Bytes VideoStream(const BuiltVideo& video)
{
    Bytes es;
    for (size_t i = 0; i < video.Pictures.size(); ++i) {
        const BuiltPicture& p = video.Pictures[i];
        // A new GOP starts at every GopSize-th picture, counting the list as given. GopSize must
        // not be 0, and the pictures must already be in coded order.
        if (i % static_cast<size_t>(video.GopSize) == 0) {
            Append(es, {0, 0, 1, 0xB3, 0x2D, 0x02, 0x40, 0x20u | static_cast<unsigned>(video.FrameRate),
                        0xFF, 0xFF, 0xE0, 0x18});
            Append(es, {0, 0, 1, 0xB5, 0x14, 0x82u | static_cast<unsigned>(video.ProgressiveSequence) << 3,
                        0x20, 0x20, 0x20, 0x20});
            Append(es, {0, 0, 1, 0xB8, 0x08, 0x20, 0x40, 0x20});
        }
        const unsigned type = i % static_cast<size_t>(video.GopSize) == 0 ? 1 : 2;
        const unsigned t = static_cast<unsigned>(p.Temporal);
        // The 10-bit temporal reference spans two bytes: 5 gives 0x01 for its upper eight bits,
        // and its low two bits open the next byte, 0x57 for a P picture.
        Append(es, {0, 0, 1, 0x00, t >> 2, (t & 3) << 6 | type << 3 | 7, 0xFF, 0xF8});
        Append(es, {0, 0, 1, 0xB5, 0x8F, 0xFF, 0xF0u | static_cast<unsigned>(p.Structure),
                    (p.TopFirst ? 0x80u : 0) | (p.Repeat ? 0x02u : 0) | 0x01,
                    p.Progressive ? 0x80u : 0x00u});
        Append(es, {0, 0, 1, 0x01});
        // The filler has no zero bytes, so no start code can appear inside the picture data.
        es.insert(es.end(), static_cast<size_t>(video.SliceBytes), 0x55);
    }
    return es;
}

void PackHeader(Bytes& pack)
{
    Append(pack, {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8});
}

// Writes only the 6-byte head; the caller must append the payload. The length counts what follows
// the length field, not the head itself.
void Packet(Bytes& pack, unsigned id, size_t length)
{
    Append(pack, {0, 0, 1, id, static_cast<unsigned>(length >> 8), static_cast<unsigned>(length & 0xFF)});
}

}  // namespace

Bytes BuildVob(const BuiltVideo& video)
{
    const Bytes es = VideoStream(video);
    Bytes vob;
    // The navigation pack: a system header and the two halves of private stream 2.
    PackHeader(vob);
    Packet(vob, 0xBB, 18);
    vob.insert(vob.end(), 18, 0x80);
    Packet(vob, 0xBF, 980);
    vob.insert(vob.end(), 980, 0);
    // Fills the sector: 14 + 24 + 986 = 1024 bytes are used so far, and 6 go to this packet's own
    // head, which leaves a length of 1018.
    Packet(vob, 0xBF, 2048 - vob.size() - 6);
    vob.resize(kSector, 0);
    size_t at = 0;
    for (int pack = 1; at < es.size(); ++pack) {
        Bytes p;
        PackHeader(p);
        // Every second pack after the navigation pack opens with a packet of another stream, 109
        // bytes in all, so the video does not always begin at the same place in its sector.
        if (pack % 2 == 0) {
            Packet(p, 0xBD, 3 + 100);
            Append(p, {0x81, 0x80, 0});
            p.insert(p.end(), 100, 0x80);
        }
        // The 9 bytes are the packet's 6-byte head and 3 header bytes. That leaves 2025 bytes for
        // video, or 1916 behind the other stream's packet.
        size_t room = kSector - p.size() - 9;
        size_t take = std::min(room, es.size() - at);
        // What the video leaves: stuffing in its header, or padding after it.
        size_t stuffing = room - take < 6 ? room - take : 0;
        Packet(p, 0xE0, 3 + stuffing + take);
        // Sets only the mark for scrambling; the video bytes themselves are the same either way.
        Append(p, {video.Scrambled ? 0x91u : 0x81u, 0x80, static_cast<unsigned>(stuffing)});
        p.insert(p.end(), stuffing, 0xFF);
        p.insert(p.end(), es.begin() + static_cast<long>(at), es.begin() + static_cast<long>(at + take));
        at += take;
        // Reached only in the last pack, with a gap of 6 bytes or more, since a padding packet
        // needs 6 for its head. A gap of 500 gets a length of 494; a gap of 3 has already gone
        // into the header as stuffing.
        if (p.size() < kSector) {
            Packet(p, 0xBE, kSector - p.size() - 6);
            p.resize(kSector, 0xFF);
        }
        vob.insert(vob.end(), p.begin(), p.end());
    }
    return vob;
}

// Lists the pictures in coded order, where each anchor precedes the two pictures shown before it.
// A GOP of 12 comes out as 0 3 1 2 6 4 5 9 7 8 10 11, and the last GOP may be shorter. gop must be
// above 0, and should equal the video's GopSize so that the numbering restarts at the GOP headers.
std::vector<BuiltPicture> CodedPictures(int count, int gop, bool (*progressive)(int),
                                        bool (*repeat)(int))
{
    std::vector<BuiltPicture> coded;
    for (int base = 0; base < count; base += gop) {
        const int size = std::min(gop, count - base);
        std::vector<int> order = {0};
        int anchor = 3;
        for (; anchor < size; anchor += 3)
            order.insert(order.end(), {anchor, anchor - 2, anchor - 1});
        // The loop left the anchor at or past the end, so the pictures after the last real anchor
        // are still missing. In a GOP of 12 the anchor is now 12, and 10 and 11 are added.
        for (int d = anchor - 2; d < size; ++d)
            order.push_back(d);
        for (int d : order) {
            // The number stored is the place within the GOP, while both callbacks get the place in
            // the whole video, base + d.
            BuiltPicture p = {d, progressive(base + d)};
            p.Repeat = repeat(base + d);
            coded.push_back(p);
        }
    }
    return coded;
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
    const DiscSource source = {ServeFakeDisc, SizeFakeDisc, disc};
    // The totals are noted before the read, as the same disc may be read more than once and the
    // limits below apply to this read alone.
    const unsigned long long vobBytes = disc->VobBytes;
    const int sizeAsks = disc->SizeAsks;
    bool read = ReadDiscSource(&source, &info);
    EXPECT_EQ(read, info.Read);
    EXPECT_EQ(0, disc->BadRequests);
    EXPECT_EQ("", Violation(info, true));
    // A bounded read at each title's start, each part's size asked once.
    EXPECT_LE(disc->VobBytes - vobBytes, static_cast<unsigned long long>(kPictureScanBytes) *
                                             static_cast<unsigned>(info.TitleCount));
    EXPECT_LE(disc->SizeAsks - sizeAsks, 9 * kMaxTitleSets);
    // Zero is accepted as no title; otherwise the result counts from 1 and must name a known
    // title.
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

namespace {

// Bytes [from, to) of the file, or fewer where it ends.
bool LoadPart(const std::string& path, unsigned long long from, unsigned long long to, Bytes* bytes)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bytes->clear();
    unsigned char chunk[4096];
    size_t got;
    bool placed = fseek(f, static_cast<long>(from), SEEK_SET) == 0;
    // Reads whole chunks and keeps only what the range still needs: for 5000 bytes it takes 4096
    // and then 904. The size test comes before the read and ends the loop once the range is full.
    while (placed && bytes->size() < to - from && (got = fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + std::min<unsigned long long>(got, to - from - bytes->size()));
    fclose(f);
    // Reaching the end of the file early still counts as success; false means that the file did
    // not open or the seek failed.
    return placed;
}

// What the reader may read of each title set's VOBs: kPictureScanBytes from
// each title's first sector, through as many parts as that takes.
void LoadVobStarts(const std::string& dir, FakeDisc* disc)
{
    static DiscInfo info;
    // A first pass through the reader, without a sizer, finds where each title starts. It works
    // from the IFO files already in the FakeDisc.
    ReadDiscInfo(ServeFakeDisc, disc, &info);
    std::map<std::string, std::vector<std::pair<unsigned long long, unsigned long long>>> wanted;
    for (int t = 0; t < info.TitleCount; ++t) {
        const DiscTitle& title = info.Titles[t];
        if (!title.Known || title.CellCount == 0)
            continue;
        // Cell sectors count through all the parts of a set as if they were one file. So at is a
        // position in that joined file, and start is where the current part begins in it.
        unsigned long long at = title.Cells[0].First * 2048ull, left = kPictureScanBytes, start = 0;
        for (int part = 1; part <= 9 && left > 0; ++part) {
            const std::string name = VobName(title.TitleSet, part);
            FILE* f = fopen((dir + "/" + name).c_str(), "rb");
            if (!f)
                break;
            fseek(f, 0, SEEK_END);
            const unsigned long long size = static_cast<unsigned long long>(ftell(f));
            fclose(f);
            // Recorded even when no bytes of this part are wanted, since the reader needs the
            // sizes of earlier parts to find its place in later ones.
            disc->Vobs[name].Size = size;
            if (at < start + size) {
                const unsigned long long take = std::min(left, start + size - at);
                // Ranges are kept relative to their part. If part 1 has 1000 sectors and a title
                // starts at 1200, its range begins 200 sectors into part 2. A title that runs past
                // the end of a part goes on at 0 in the next.
                wanted[name].push_back({at - start, at - start + take});
                at += take;
                left -= take;
            }
            start += size;
        }
    }
    for (auto& part : wanted) {
        std::sort(part.second.begin(), part.second.end());
        std::vector<std::pair<unsigned long long, unsigned long long>> merged;
        for (const auto& range : part.second) {
            // Sorted ranges that overlap or touch are joined: 0 to 100, 100 to 180 and 300 to 400
            // become 0 to 180 and 300 to 400.
            if (!merged.empty() && range.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, range.second);
            else
                merged.push_back(range);
        }
        for (const auto& range : merged) {
            auto bytes = std::make_shared<Bytes>();
            LoadPart(dir + "/" + part.first, range.first, range.second, bytes.get());
            disc->Vobs[part.first].Held[static_cast<unsigned long>(range.first)] = bytes;
        }
    }
    // The first pass above went through the same counters. Without this reset, the test's own read
    // would find its IFO requests already marked as asked.
    disc->Reads = disc->AskedAgain = disc->BadRequests = disc->VobReads = disc->SizeAsks = 0;
    disc->VobBytes = 0;
    disc->Asked.clear();
}

}  // namespace

bool LoadDiscFolder(const std::string& folder, FakeDisc* disc, bool vobs)
{
    // Puts a file on the disc only if it could be read, so a missing one stays missing for the
    // reader too.
    auto load = [disc](const std::string& dir, const std::string& name) {
        Bytes bytes;
        if (!LoadPart(dir + "/" + name, 0, ~0ull, &bytes))
            return false;
        disc->Files[name] = bytes;
        return true;
    };
    std::string dir = folder + "/VIDEO_TS";
    // Whichever place holds VIDEO_TS.IFO becomes the folder for everything after it. This is the
    // one file that must exist; the results of the later loads are ignored.
    if (!load(dir, "VIDEO_TS.IFO")) {
        dir = folder;
        if (!load(dir, "VIDEO_TS.IFO"))
            return false;
    }
    load(dir, "VIDEO_TS.BUP");
    for (int s = 1; s <= kMaxTitleSets; ++s) {
        load(dir, SetFileName(s, "IFO"));
        load(dir, SetFileName(s, "BUP"));
    }
    // Has to come last, as it reads the title sets that were just loaded.
    if (vobs)
        LoadVobStarts(dir, disc);
    return true;
}
