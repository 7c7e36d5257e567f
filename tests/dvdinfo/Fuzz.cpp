/*
 * Runs the reader over damaged copies of seed discs and counts what comes back. A round copies a
 * seed, has the Mutator damage it one or more times, reads the copy through ReadChecked and judges
 * the DiscInfo. Fields lists the values worth overwriting by following the offsets the file holds
 * at that moment, so it is called anew for each overwrite. One generator drives the choices, so
 * adding or moving a draw changes what follows it. FuzzReader damages tables and VOBs alike, while
 * FuzzDamagedIfo keeps to the title sets' .IFO files and compares each result with the intact
 * reading.
 */
#include "Fuzz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <string>

namespace {

struct Field {
    size_t At;
    int Size;  // 1, 2 or 4 bytes
};

// Subtracts rather than adds because at may come from a damaged 32-bit offset, and at + size could
// wrap. In a file of 100 bytes, 4 bytes at 98 fail since only 2 remain.
bool Has(const Bytes& file, size_t at, size_t size)
{
    return at <= file.size() && size <= file.size() - at;
}

// Takes the high byte first, so bytes 01 02 give 0x0102. It checks no bounds: f must come from
// Fields, with the file unchanged since.
unsigned long Value(const Bytes& file, const Field& f)
{
    unsigned long v = 0;
    for (int i = 0; i < f.Size; ++i)
        v = v << 8 | file[f.At + i];
    return v;
}

// The table whose sector stands at field, if the file holds its head.
bool Table(const Bytes& file, size_t field, size_t* at)
{
    if (!Has(file, field, 4))
        return false;
    unsigned long sector = Get32At(file, field);
    // Bounding the sector first keeps the product within the file's size. In a file of 4096 bytes
    // sector 2 still passes here, but its offset 4096 then fails the test for eight bytes.
    if (sector > file.size() / 2048)
        return false;
    *at = static_cast<size_t>(sector) * 2048;
    return Has(file, *at, 8);
}

// The counts, offsets and times a reader must not trust, where the file
// has them now.
std::vector<Field> Fields(const std::string& name, const Bytes& file)
{
    std::vector<Field> fields;
    fields.reserve(400);
    // Offsets read from a damaged table can point anywhere, so a field not wholly inside the file
    // is dropped here and the code below need not test before adding.
    auto add = [&](size_t at, int size) {
        if (Has(file, at, size))
            fields.push_back({at, size});
    };
    size_t table;
    if (name.compare(0, 8, "VIDEO_TS") == 0) {
        add(0x3E, 2);
        add(0xC4, 4);
        if (Table(file, 0xC4, &table)) {
            add(table, 2);
            add(table + 4, 4);
            // Goes by what the file holds and not by the table's count, so entries beyond the
            // count can be overwritten too.
            for (size_t t = 0; t < 99; ++t) {
                add(table + 8 + 12 * t + 2, 2);
                add(table + 8 + 12 * t + 6, 1);
                add(table + 8 + 12 * t + 7, 1);
            }
        }
        return fields;
    }
    add(0x200, 1);
    add(0x201, 1);
    add(0x202, 2);
    add(0x254, 2);
    add(0xC8, 4);
    add(0xCC, 4);
    for (size_t i = 0; i < 8; ++i)
        add(0x204 + 8 * i, 1);
    if (Table(file, 0xC8, &table)) {
        add(table, 2);
        add(table + 4, 4);
        unsigned count = Has(file, table, 2) ? (file[table] << 8 | file[table + 1]) : 0;
        // A damaged count can reach 65535; the cap keeps the list short.
        for (size_t t = 0; t < count && t < 99; ++t) {
            add(table + 8 + 4 * t, 4);
            if (Has(file, table + 8 + 4 * t, 4)) {
                // The title's first chapters: chain and program.
                size_t chapters = table + Get32At(file, table + 8 + 4 * t);
                for (size_t c = 0; c < 4; ++c) {
                    add(chapters + 4 * c, 2);
                    add(chapters + 4 * c + 2, 2);
                }
            }
        }
    }
    if (Table(file, 0xCC, &table)) {
        add(table, 2);
        add(table + 4, 4);
        unsigned count = file[table] << 8 | file[table + 1];
        for (size_t c = 0; c < count && c < 99; ++c) {
            add(table + 8 + 8 * c + 4, 4);
            if (Has(file, table + 8 + 8 * c + 4, 4)) {
                // The chain's offset counts from the table's start, whereas the three offsets
                // inside the chain count from the chain's own start.
                size_t chain = table + Get32At(file, table + 8 + 8 * c + 4);
                add(chain + 2, 1);
                add(chain + 3, 1);
                for (size_t b = 4; b < 8; ++b)
                    add(chain + b, 1);
                // What the title plays: the program map, the cell table and
                // a few of its cells' categories and sectors.
                add(chain + 0xE6, 2);
                add(chain + 0xE8, 2);
                add(chain + 0xEA, 2);
                // Six bytes cover the three 16-bit offsets read below, at 0xE6, 0xE8 and 0xEA.
                if (Has(file, chain + 0xE6, 6)) {
                    size_t map = chain + (file[chain + 0xE6] << 8 | file[chain + 0xE7]);
                    for (size_t p = 0; p < 4; ++p)
                        add(map + p, 1);
                    size_t cells = chain + (file[chain + 0xE8] << 8 | file[chain + 0xE9]);
                    size_t positions = chain + (file[chain + 0xEA] << 8 | file[chain + 0xEB]);
                    // A cell takes 24 bytes in one table and 4 in the other: for k = 2 its
                    // category is at cells + 48 and its VOB ID at positions + 8.
                    for (size_t k = 0; k < 4; ++k) {
                        add(cells + 24 * k, 1);
                        add(cells + 24 * k + 4, 4);  // its time
                        add(cells + 24 * k + 8, 4);
                        add(cells + 24 * k + 20, 4);
                        add(positions + 4 * k, 2);  // its VOB ID
                        add(positions + 4 * k + 3, 1);  // its cell ID
                    }
                }
            }
        }
    }
    return fields;
}

// True for VTS_01_0.IFO, false for VTS_01_0.BUP and VIDEO_TS.IFO, which is what keeps the backups
// and the main table out of reach of Mutate with setIfoOnly.
bool IsSetIfo(const std::string& name)
{
    return name.compare(0, 4, "VTS_") == 0 && name.size() > 4 &&
           name.compare(name.size() - 4, 4, ".IFO") == 0;
}

class Mutator {
public:
    explicit Mutator(unsigned seed)
        : Random(seed)
    {
    }

    // Gives 0 to n - 1, and 0 for n = 0 without drawing. That 0 is no valid index into an empty
    // container, so callers that index must rule out emptiness first.
    size_t Below(size_t n)
    {
        return n == 0 ? 0 : static_cast<size_t>(Random() % n);
    }

    // A title VOB: its size, its presence, or its bytes where a program
    // stream keeps what the reader reads (pack and packet headers, start
    // codes and the flags after them).
    void MutateVob(FakeDisc& disc)
    {
        // The disc must have a VOB: with none, this iterator would be the map's end and could not
        // be dereferenced.
        auto it = disc.Vobs.begin();
        std::advance(it, static_cast<long>(Below(disc.Vobs.size())));
        FakeVob& vob = it->second;
        switch (Below(6)) {
        case 0: {
            // The sizes lie around the reader's limits: empty, not a whole number of sectors,
            // exactly 1 GiB and one sector more. Taking 2048 from a smaller size wraps to a huge
            // one. The bytes held stay as they are, so size and content can disagree.
            const unsigned long long sizes[] = {0, vob.Size + 1, vob.Size + 2048, vob.Size - 2048,
                                                1ull << 30, (1ull << 30) + 2048, Below(1u << 20)};
            vob.Size = sizes[Below(7)];
            return;
        }
        case 1:
            disc.Vobs.erase(it);
            return;
        default:
            break;
        }
        if (vob.Held.empty())
            return;
        auto window = vob.Held.begin();
        std::advance(window, static_cast<long>(Below(vob.Held.size())));
        // Copies of a disc share these bytes, so the change goes into a fresh copy. Written in
        // place, it would damage the seed and with it the later rounds.
        auto bytes = std::make_shared<Bytes>(*window->second);
        window->second = bytes;
        Bytes& b = *bytes;
        if (b.empty())
            return;
        // Picks among the first eight sectors, a partial last one included. For a length of whole
        // sectors the pick can be the very end: 4096 bytes allow 0, 2048 and 4096, so writes must
        // check the size.
        const size_t sector = Below(std::min<size_t>(b.size() / 2048 + 1, 8)) * 2048;
        static const size_t kHeads[] = {3, 4, 13, 17, 18, 19, 20, 22, 14 + 109 + 3, 14 + 109 + 4, 14 + 109 + 6,
                                        14 + 109 + 8};
        static const unsigned char kCodes[] = {0xB3, 0xB5, 0xB8, 0x00, 0xE0, 0xBA, 0xB9, 0xBD, 0xBE};
        switch (Below(4)) {
        case 0:  // a header's byte
            for (int i = 1 + static_cast<int>(Below(3)); i > 0; --i) {
                size_t at = sector + kHeads[Below(sizeof kHeads / sizeof kHeads[0])];
                if (at < b.size())
                    b[at] = Byte();
            }
            break;
        case 1: {  // a start code put in, and what follows it
            size_t at = Below(std::min<size_t>(b.size(), 16 * 2048));
            const unsigned char code[] = {0, 0, 1, kCodes[Below(sizeof kCodes)], Byte(), Byte(), Byte(),
                                          Byte(), Byte()};
            // Nine bytes go in: the prefix 0, 0, 1, a code and five bytes after it. Near the end
            // of the data the rest is dropped.
            for (size_t i = 0; i < sizeof code && at + i < b.size(); ++i)
                b[at + i] = code[i];
            break;
        }
        case 2:  // a byte among the first pictures
            b[Below(std::min<size_t>(b.size(), 8 * 2048))] ^= static_cast<unsigned char>(1u << Below(8));
            break;
        default:  // the bytes held cut
            // Leaves anything from nothing to the full length. Size is not lowered, so the part
            // then claims more than it holds.
            b.resize(Below(b.size() + 1));
            break;
        }
    }

    // Mutates any file, or with setIfoOnly a title set's .IFO alone.
    void Mutate(FakeDisc& disc, bool setIfoOnly = false)
    {
        // An earlier mutation of the same round may have removed the last file.
        if (disc.Files.empty())
            return;
        auto it = disc.Files.begin();
        if (setIfoOnly) {
            std::vector<std::map<std::string, Bytes>::iterator> sets;
            for (auto f = disc.Files.begin(); f != disc.Files.end(); ++f) {
                if (IsSetIfo(f->first))
                    sets.push_back(f);
            }
            if (sets.empty())
                return;
            it = sets[Below(sets.size())];
        } else {
            std::advance(it, static_cast<long>(Below(disc.Files.size())));
        }
        const std::string name = it->first;
        Bytes& file = it->second;
        // Seven of the fourteen draws reach the default case, so half of the mutations aim at a
        // known count, offset or time.
        switch (Below(14)) {
        case 0:  // a bit flipped
            if (!file.empty())
                file[Below(file.size())] ^= static_cast<unsigned char>(1u << Below(8));
            break;
        case 1:  // a byte set
            if (!file.empty())
                file[Below(file.size())] = Byte();
            break;
        case 2:  // the file cut
            // Half the time cuts somewhere within the file; otherwise sets a length near the start
            // of sector 0 or 1, from 0 to 5047 bytes. A shorter file grows with zeros instead.
            file.resize(Below(2) ? Below(file.size() + 1) : Below(2) * 2048 + Below(3000));
            break;
        case 3: {  // the file extended, by one value with a few others in it
            size_t at = file.size();
            // Adds at least one byte, so the range Below gets in the loop is never 0 and the
            // writes stay in the new part.
            file.resize(at + 1 + Below(3 * 2048), Byte());
            for (int i = 0; i < 16; ++i)
                file[at + Below(file.size() - at)] = Byte();
            break;
        }
        case 4:  // the file gone
            // Erasing ends the life of the bytes file refers to, so nothing may use it after this.
            disc.Files.erase(it);
            break;
        case 5: {  // another file's bytes in its place
            auto other = disc.Files.begin();
            std::advance(other, static_cast<long>(Below(disc.Files.size())));
            // The source can be any file, itself included, even with setIfoOnly; only the target
            // is restricted.
            file = other->second;
            break;
        }
        case 6: {  // a stretch copied elsewhere in the file
            if (file.size() < 2)
                break;
            size_t from = Below(file.size()), to = Below(file.size());
            size_t n = 1 + Below(64);
            // Copies upwards one byte at a time, so overlapping stretches repeat: from 10 to 12,
            // bytes 10 and 11 recur as a pattern.
            for (size_t i = 0; i < n && from + i < file.size() && to + i < file.size(); ++i)
                file[to + i] = file[from + i];
            break;
        }
        default: {  // a count, offset or time overwritten
            std::vector<Field> fields = Fields(name, file);
            if (fields.empty())
                break;
            const Field& f = fields[Below(fields.size())];
            unsigned long old = Value(file, f);
            // One byte gives 0xFF, two give 0xFFFF. Four are handled apart because shifting a
            // 32-bit unsigned long by 32 is undefined.
            unsigned long top = f.Size == 4 ? 0xFFFFFFFFul : (1ul << (8 * f.Size)) - 1;
            unsigned long v;
            switch (Below(8)) {
            case 0:
                v = 0;
                break;
            case 1:
                v = 1;
                break;
            case 2:
                v = top;
                break;
            case 3:
                v = old + 1;
                break;
            case 4:
                v = old - 1;
                break;
            case 5:
                v = Below(200);
                break;  // around the maxima: 8, 32, 99, 999
            case 6:
                // Moves an offset by one to four sectors or by 4 to 16 bytes. In a one-byte field
                // the sector step vanishes under the mask, leaving the old value.
                v = old + (Below(2) ? 2048 : 4) * (1 + Below(4));
                break;
            default:
                v = static_cast<unsigned long>(Random());
                break;
            }
            // Brings wrapped values back into the field's width: 0 - 1 becomes the field's
            // maximum, and the maximum + 1 becomes 0.
            v &= top;
            for (int i = f.Size - 1; i >= 0; --i, v >>= 8)
                file[f.At + i] = static_cast<unsigned char>(v);
        }
        }
    }

private:
    unsigned char Byte()
    {
        static const unsigned char kTelling[] = {0x00, 0x01, 0x09, 0x0A, 0x20, 0x21, 0x63,
                                                 0x64, 0x7F, 0x80, 0x99, 0x9A, 0xFF};
        return Below(2) ? kTelling[Below(sizeof kTelling)] : static_cast<unsigned char>(Random());
    }

    std::mt19937 Random;
};

}  // namespace

FuzzOutcome FuzzReader(const std::vector<FakeDisc>& seeds, unsigned seed, int rounds)
{
    FuzzOutcome outcome;
    Mutator mutator(seed);
    for (int round = 0; round < rounds; ++round) {
        // Works on a copy, so damage does not pile up from round to round. seeds must not be
        // empty.
        FakeDisc disc = seeds[mutator.Below(seeds.size())];
        int mutations = 1 + static_cast<int>(mutator.Below(6));
        for (int m = 0; m < mutations; ++m)
            mutator.Mutate(disc);
        // Zero to two VOB mutations, stopping early once the last VOB has been erased, as
        // MutateVob needs one.
        for (int m = static_cast<int>(mutator.Below(3)); m > 0 && !disc.Vobs.empty(); --m)
            mutator.MutateVob(disc);
        DiscInfo info = ReadChecked(&disc);
        ++outcome.Rounds;
        // HasFailure looks at the whole running test, so a failure from before this call also ends
        // the run after its first round.
        if (testing::Test::HasFailure()) {
            ADD_FAILURE() << "round " << round << " of seed " << seed;
            return outcome;
        }
        if (info.Read)
            ++outcome.Read;
        for (int t = 0; t < info.TitleCount; ++t) {
            const DiscTitle& title = info.Titles[t];
            ++(title.Known ? outcome.Known : outcome.Unknown);
            // A picture left unknown for another reason, such as a stream that was read but told
            // nothing, is counted in neither total.
            if (title.Picture.Kind != kPictureUnknown)
                ++outcome.PicturesTold;
            else if (title.Picture.Read == kVobScrambled || title.Picture.Read == kVobUnreadable)
                ++outcome.VobsGivenUp;
            if (title.ChainChapters > 0)
                ++outcome.ChapterMaps;
        }
        // Keys have the form NAME@offset, so this finds requests for backups. The break counts a
        // round once however many it made.
        for (const auto& asked : disc.Asked) {
            if (asked.first.find(".BUP@") != std::string::npos) {
                ++outcome.FromBackup;
                break;
            }
        }
        if (disc.Reads > outcome.MostReads)
            outcome.MostReads = disc.Reads;
    }
    return outcome;
}

int FuzzDamagedIfo(const std::vector<FakeDisc>& seeds, unsigned seed, int rounds)
{
    std::vector<DiscInfo> intact;
    // Copies each disc because reading changes its request counters, and the rounds must start
    // from fresh ones.
    for (FakeDisc disc : seeds)
        intact.push_back(ReadChecked(&disc));
    Mutator mutator(seed);
    int lost = 0;
    for (int round = 0; round < rounds; ++round) {
        size_t which = mutator.Below(seeds.size());
        FakeDisc disc = seeds[which];
        int mutations = 1 + static_cast<int>(mutator.Below(6));
        for (int m = 0; m < mutations; ++m)
            mutator.Mutate(disc, true);
        DiscInfo info = ReadChecked(&disc);
        const DiscInfo& expected = intact[which];
        for (int t = 0; t < expected.TitleCount; ++t) {
            if (expected.Titles[t].Known && !info.Titles[t].Known) {
                // Each losing round is counted once, because of the break below, but only the
                // first three are reported.
                if (++lost <= 3)
                    ADD_FAILURE() << "round " << round << " of seed " << seed << ", seed disc "
                                  << which << ": title " << t + 1 << " lost";
                break;
            }
        }
    }
    return lost;
}
