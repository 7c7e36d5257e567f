/*
 * Copies one of the given MP4s, damages it one to three times, and mends it in memory twice,
 * without and with chapters. Fields walks the boxes as they now stand and lists spots worth
 * overwriting; Mutator picks among those and blunter kinds of damage. FuzzMender checks each mend
 * against its input, with ChangedOnlyWhereMended rebuilding the expected file when chapters were
 * offered. All random choices come from the one generator in Mutator, so adding or reordering a
 * draw changes what a seed replays.
 */
#include "Fuzz.h"

#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <string>

namespace {

struct Field {
    size_t At;
    int Size;  // 1, 4 or 8 bytes
};

unsigned long long Value(const Bytes& f, const Field& field)
{
    unsigned long long v = 0;
    for (int i = 0; i < field.Size; ++i)
        v = v << 8 | f[field.At + i];
    return v;
}

void SetValue(Bytes& f, const Field& field, unsigned long long v)
{
    for (int i = field.Size - 1; i >= 0; --i, v >>= 8)
        f[field.At + i] = static_cast<unsigned char>(v);
}

bool Has(const Bytes& f, size_t at, size_t n)
{
    // Comparing n with what is left after at, rather than at + n with the size, keeps a huge
    // offset from wrapping to a small sum.
    return at <= f.size() && n <= f.size() - at;
}

// Gives 0 for a number that runs past the file's end. As a box size that is below any header's
// length, so the walk in Fields stops.
unsigned long long Get(const Bytes& f, size_t at, int n)
{
    return Has(f, at, n) ? Value(f, {at, n}) : 0;
}

// The list is four-letter types run together, so its length must be a multiple of four. The caller
// must have checked that eight bytes exist from at on.
bool IsType(const Bytes& f, size_t at, const char* list)
{
    for (; *list != '\0'; list += 4) {
        if (memcmp(&f[at + 4], list, 4) == 0)
            return true;
    }
    return false;
}

// The sizes, counts, entries and offsets a mender must not trust, where the
// file has them now: found by a walk that stops wherever the file stops
// making sense.
void Fields(const Bytes& f, size_t at, size_t end, int depth, std::vector<Field>* out)
{
    // The depth limit bounds the recursion. Having at below end keeps end - at from wrapping, also
    // when a caller passes a start past its stop.
    while (depth < 8 && Has(f, at, 8) && at < end) {
        unsigned long long size = Get(f, at, 4);
        size_t head = 8;
        out->push_back({at, 4});
        if (size == 1) {
            out->push_back({at + 8, 8});
            size = Get(f, at + 8, 8);
            head = 16;
        }
        // A size that passes is at least the header's 8 or 16 bytes, so each turn moves at forward
        // and the loop ends. A size of 0 stops the walk; the fields listed so far stay.
        if (size < head || size > end - at)
            return;
        size_t body = at + head, stop = at + static_cast<size_t>(size);
        if (IsType(f, at, "moovtrakmdiaminfstbludtadinfedts")) {
            Fields(f, body, stop, depth + 1, out);
        } else if (IsType(f, at, "meta")) {
            Fields(f, body + 4, stop, depth + 1, out);
        } else if (IsType(f, at, "stssstcoco64stszstscsttscttsstsdelst")) {
            bool sizes = IsType(f, at, "stsz");
            // The count follows version and flags, but in stsz the common sample size stands
            // between them.
            size_t count = body + (sizes ? 8 : 4);
            // Without room for the count, the subtraction for entries below would wrap.
            if (stop < count + 4) {
                at = stop;
                continue;
            }
            if (sizes)
                out->push_back({body + 4, 4});
            out->push_back({count, 4});
            int width = IsType(f, at, "co64") ? 8 : 4;
            // The number comes from the box's size, not from its stored count, which may be
            // damaged. Entries are plain words, not records: an stts of 24 bytes has 24 - 12 - 4 =
            // 8 left, so two words for its one run.
            size_t entries = (stop - count - 4) / width;
            for (size_t e = 0; e < entries && e < 24; ++e)
                out->push_back({count + 4 + width * e, width});
            // A long table gives its first 24 words and its last, so that it does not crowd other
            // fields out of the even draw in Mutate.
            if (entries > 24)
                out->push_back({count + 4 + width * (entries - 1), width});
            if (IsType(f, at, "stsd") && stop - body > 16)
                Fields(f, body + 8, stop, depth + 1, out);
            if (IsType(f, at, "stco") && entries > 0) {
                // Frame 1's first NAL unit's length, where the chunk points.
                size_t frame = static_cast<size_t>(Get(f, count + 4, 4));
                if (Has(f, frame, 4))
                    out->push_back({frame, 4});
            }
        } else if (IsType(f, at, "avc1")) {
            Fields(f, body + 78, stop, depth + 1, out);
        } else if (IsType(f, at, "avcC") && stop - body > 4) {
            // The version, and at body + 4 the byte whose low two bits hold the NAL length field's
            // size less one.
            out->push_back({body, 1});
            out->push_back({body + 4, 1});
        }
        at = stop;
    }
}

class Mutator {
public:
    explicit Mutator(unsigned seed)
        : Random(seed)
    {
    }

    size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Random() % n); }
    unsigned char Byte() { return static_cast<unsigned char>(Random()); }

    // Does one piece of damage. Of twelve equal draws, 0 to 5 each pick a blunt kind and the other
    // six overwrite a field. Some draws leave the file as it was.
    void Mutate(Bytes& f, const Mp4Layout& layout)
    {
        // Most damage goes where the mender reads: the moov.
        size_t moovAt = static_cast<size_t>(layout.MoovAt), moovSize = static_cast<size_t>(layout.MoovSize);
        // Three draws in four stay within the moov. A layout of zeros, passed when no moov was
        // found, makes the whole file the target.
        bool inMoov = moovSize > 0 && Has(f, moovAt, moovSize) && Below(4) != 0;
        size_t from = inMoov ? moovAt : 0, span = inMoov ? moovSize : f.size();
        switch (Below(12)) {
        case 0:
            if (span > 0)
                f[from + Below(span)] ^= static_cast<unsigned char>(1u << Below(8));
            break;
        case 1:
            if (span > 0)
                f[from + Below(span)] = Byte();
            break;
        case 2:
            f.resize(Below(f.size() + 1));
            break;
        case 3: {
            size_t n = 1 + Below(64);
            for (size_t i = 0; i < n; ++i)
                f.push_back(Byte());
            break;
        }
        case 4: {
            if (span < 2)
                break;
            size_t a = from + Below(span), b = from + Below(span), n = 1 + Below(32);
            // Going byte by byte allows overlap: with b two bytes after a, the first two bytes
            // repeat. The bound is the file's end, so a copy can run out of the moov.
            for (size_t i = 0; i < n && a + i < f.size() && b + i < f.size(); ++i)
                f[b + i] = f[a + i];
            break;
        }
        case 5: {  // random bytes, now and then behind a plausible head
            f.resize(Below(2000));
            for (unsigned char& c : f)
                c = Byte();
            if (f.size() >= 16 && Below(2)) {
                // An empty ftyp of 8 bytes, then a moov of size 0, which in the format means up to
                // the file's end.
                static const unsigned char head[] = {0, 0, 0, 8, 'f', 't', 'y', 'p', 0, 0, 0, 0, 'm', 'o', 'o', 'v'};
                memcpy(f.data(), head, sizeof head);
            }
            break;
        }
        default: {  // a size, count, entry or offset overwritten
            std::vector<Field> fields;
            Fields(f, 0, f.size(), 0, &fields);
            if (fields.empty())
                break;
            const Field& field = fields[Below(fields.size())];
            unsigned long long old = Value(f, field);
            // The field's largest value, 255 for one byte. Eight bytes are a case apart because
            // shifting a 64-bit number by 64 is undefined.
            unsigned long long top = field.Size == 8 ? ~0ull : (1ull << (8 * field.Size)) - 1;
            unsigned long long v = 0;
            switch (Below(10)) {
            case 0: v = 0; break;
            case 1: v = 1; break;
            case 2: v = top; break;
            case 3: v = old + 1; break;
            case 4: v = old - 1; break;
            // 4 and 20 are the amounts by which FuzzMender lets a moov grow in a plain mend.
            case 5: v = old + (Below(2) ? 4 : 20); break;
            case 6: v = old - (Below(2) ? 4 : 20); break;
            case 7: v = f.size() - Below(16); break;
            case 8: v = layout.MoovAt + Below(static_cast<size_t>(layout.MoovSize) + 1); break;
            default: v = Random(); break;
            }
            SetValue(f, field, v & top);
            break;
        }
        }
    }

    // Chapters as a caller might give them: none, a few, more than the cap,
    // starts that rise, repeat, fall back or lie far past any end, words
    // long or of any bytes.
    void Chapters(std::vector<unsigned long>* starts, std::string* word)
    {
        starts->clear();
        size_t count = Below(2) ? 0 : Below(8) ? Below(6) : 250 + Below(60);
        unsigned long at = Below(8) ? 0 : static_cast<unsigned long>(Random());
        for (size_t i = 0; i < count; ++i) {
            starts->push_back(at);
            // Fifteen times in sixteen the next start is 0 to 29 or 0 to 2999 later, where 0
            // repeats it; otherwise it is any 32-bit number.
            at = Below(16) ? at + static_cast<unsigned long>(Below(Below(2) ? 30 : 3000))
                           : static_cast<unsigned long>(Random());
        }
        static const char* const kWords[] = {"Chapter", "Kapitel", "", "Cap\xEDtulo", "\x80\x80\x80"};
        *word = kWords[Below(5)];
        if (Below(8) == 0) {
            word->assign(Below(50), ' ');
            // Values run from 1 to 255, as the word is passed on as a C string and would end at a
            // 0.
            for (char& c : *word)
                c = static_cast<char>(1 + Below(255));
        }
    }

private:
    std::mt19937 Random;
};

// Whether out is in but for the moov, the mdat's size and bytes added at
// the mdat's end; their sizes.
bool ChangedOnlyWhereMended(const Bytes& in, const Bytes& out, size_t* growth, size_t* samples)
{
    // The expected file is put together from in, the moov and added bytes of out, and an mdat size
    // worked out here. Comparing it whole shows a change anywhere else; what the moov says is not
    // judged.
    BuiltMp4 a, b;
    a.Data = in;
    b.Data = out;
    Mp4Layout was, is;
    // The size tests come before the subtractions below, which would wrap if the moov had shrunk
    // or out were too short.
    if (!FindMp4Moov(ReadBuilt, &a, a.Size(), &was) || !FindMp4Moov(ReadBuilt, &b, b.Size(), &is) ||
        is.MoovSize < was.MoovSize || out.size() < in.size() + (is.MoovSize - was.MoovSize))
        return false;
    *growth = static_cast<size_t>(is.MoovSize - was.MoovSize);
    *samples = out.size() - in.size() - *growth;
    if (is.MdatEnd < *samples)
        return false;
    // in, with the moov, the mdat's size and the samples of out.
    size_t moovAt = static_cast<size_t>(was.MoovAt), moovEnd = moovAt + static_cast<size_t>(was.MoovSize);
    size_t mdatAt = static_cast<size_t>(was.MdatAt), mdatEnd = static_cast<size_t>(was.MdatEnd);
    Bytes moov(out.begin() + static_cast<size_t>(is.MoovAt),
               out.begin() + static_cast<size_t>(is.MoovAt + is.MoovSize));
    Bytes added(out.begin() + static_cast<size_t>(is.MdatEnd) - *samples,
                out.begin() + static_cast<size_t>(is.MdatEnd));
    Bytes head(in.begin() + mdatAt, in.begin() + static_cast<size_t>(was.MdatStart));
    Field size = head.size() == 16 ? Field{8, 8} : Field{0, 4};
    // A size of 0 means that the mdat runs to the file's end, so it stays 0. Otherwise 1000 with
    // 30 bytes added becomes 1030.
    if (Value(head, size) != 0)
        SetValue(head, size, Value(head, size) + *samples);
    Bytes expected;
    auto keep = [&](size_t from, size_t to) { expected.insert(expected.end(), in.begin() + from, in.begin() + to); };
    auto put = [&](const Bytes& b) { expected.insert(expected.end(), b.begin(), b.end()); };
    if (moovAt < mdatAt) {
        keep(0, moovAt), put(moov), keep(moovEnd, mdatAt), put(head);
        keep(mdatAt + head.size(), mdatEnd), put(added), keep(mdatEnd, in.size());
    } else {
        keep(0, mdatAt), put(head), keep(mdatAt + head.size(), mdatEnd), put(added);
        keep(mdatEnd, moovAt), put(moov), keep(moovEnd, in.size());
    }
    return expected == out;
}

}  // namespace

// Mended, NotNeeded and LeftAlone count the plain mend and add up to Rounds in a run without
// failure. With no seeds there are no rounds.
FuzzOutcome FuzzMender(const std::vector<BuiltMp4>& seeds, unsigned seed, int rounds)
{
    FuzzOutcome outcome;
    Mutator mutator(seed);
    for (int round = 0; round < rounds && !seeds.empty(); ++round) {
        BuiltMp4 file;
        file.Data = seeds[mutator.Below(seeds.size())].Data;
        int mutations = 1 + static_cast<int>(mutator.Below(3));
        for (int i = 0; i < mutations; ++i) {
            // Looked up before each mutation, since the one before may have moved or broken the
            // moov.
            Mp4Layout layout;
            if (!FindMp4Moov(ReadBuilt, &file, file.Size(), &layout))
                memset(&layout, 0, sizeof layout);
            mutator.Mutate(file.Data, layout);
        }
        std::string where = "round " + std::to_string(round) + " of seed " + std::to_string(seed);
        Bytes out;
        int result = MendInMemory(file, &out);
        ++outcome.Rounds;
        if (result == kMp4Mended) {
            ++outcome.Mended;
            Mp4Layout layout;
            if (!FindMp4Moov(ReadBuilt, &file, file.Size(), &layout)) {
                ADD_FAILURE() << where << ": mended a file without a moov";
                return outcome;
            }
            // If out were shorter this would wrap to a huge number, and the test for 4 or 20 fails
            // the round before a memcmp runs.
            size_t growth = out.size() - file.Data.size();
            size_t moovEnd = static_cast<size_t>(layout.MoovAt + layout.MoovSize);
            BuiltMp4 again;
            again.Data = out;
            if ((growth != 4 && growth != 20) || out.size() < file.Data.size() ||
                memcmp(out.data(), file.Data.data(), static_cast<size_t>(layout.MoovAt)) != 0 ||
                memcmp(out.data() + moovEnd + growth, file.Data.data() + moovEnd,
                       file.Data.size() - moovEnd) != 0 ||
                MendInMemory(again, NULL) != kMp4NotNeeded) {
                ADD_FAILURE() << where << ": a mend that is not only the moov grown and mended";
                return outcome;
            }
        } else if (result == kMp4NotNeeded) {
            ++outcome.NotNeeded;
        } else if (result == kMp4LeftAlone) {
            ++outcome.LeftAlone;
        } else {
            ADD_FAILURE() << where << ": the moov of a file not mended was changed";
            return outcome;
        }

        // The same file with chapters: mended only where it is without them,
        // changed only in the moov, the mdat's size and its end, and never
        // given chapters twice.
        std::vector<unsigned long> starts;
        std::string word;
        mutator.Chapters(&starts, &word);
        Mp4Chapters chapters = {static_cast<int>(starts.size()), starts.data(), word.c_str()};
        int chaptered = MendInMemory(file, &out, &chapters);
        size_t growth = 0, samples = 0;
        // Chapters must not make a file mendable that is left alone without them. Two differences
        // are allowed: a file that needs no mend may be mended with chapters, and one mended
        // without them may be left alone with them.
        if (chaptered == -1 || (result == kMp4LeftAlone && chaptered != kMp4LeftAlone) ||
            (chaptered == kMp4NotNeeded && result != kMp4NotNeeded)) {
            ADD_FAILURE() << where << ": with chapters " << chaptered << ", without " << result;
            return outcome;
        }
        if (chaptered != kMp4Mended)
            continue;
        BuiltMp4 again;
        again.Data = out;
        // ChangedOnlyWhereMended runs first because it fills growth and samples. No samples means
        // that no chapters went in, so the plain 4 or 20 must hold; otherwise offering the same
        // chapters again must leave the file alone.
        if (!ChangedOnlyWhereMended(file.Data, out, &growth, &samples) ||
            (samples == 0 && growth != 4 && growth != 20) ||
            MendInMemory(again, NULL) != kMp4NotNeeded ||
            (samples > 0 && MendInMemory(again, NULL, &chapters) != kMp4LeftAlone)) {
            ADD_FAILURE() << where << ": a mend with chapters that is not only the moov grown and "
                          << "the samples added";
            return outcome;
        }
        outcome.Chaptered += samples > 0;
    }
    return outcome;
}
