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
    return at <= f.size() && n <= f.size() - at;
}

unsigned long long Get(const Bytes& f, size_t at, int n)
{
    return Has(f, at, n) ? Value(f, {at, n}) : 0;
}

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
    while (depth < 8 && Has(f, at, 8) && at < end) {
        unsigned long long size = Get(f, at, 4);
        size_t head = 8;
        out->push_back({at, 4});
        if (size == 1) {
            out->push_back({at + 8, 8});
            size = Get(f, at + 8, 8);
            head = 16;
        }
        if (size < head || size > end - at)
            return;
        size_t body = at + head, stop = at + static_cast<size_t>(size);
        if (IsType(f, at, "moovtrakmdiaminfstbludtadinfedts")) {
            Fields(f, body, stop, depth + 1, out);
        } else if (IsType(f, at, "meta")) {
            Fields(f, body + 4, stop, depth + 1, out);
        } else if (IsType(f, at, "stssstcoco64stszstscsttscttsstsdelst")) {
            bool sizes = IsType(f, at, "stsz");
            size_t count = body + (sizes ? 8 : 4);
            if (stop < count + 4) {
                at = stop;
                continue;
            }
            if (sizes)
                out->push_back({body + 4, 4});
            out->push_back({count, 4});
            int width = IsType(f, at, "co64") ? 8 : 4;
            size_t entries = (stop - count - 4) / width;
            for (size_t e = 0; e < entries && e < 24; ++e)
                out->push_back({count + 4 + width * e, width});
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

    void Mutate(Bytes& f, const Mp4Layout& layout)
    {
        // Most damage goes where the mender reads: the moov.
        size_t moovAt = static_cast<size_t>(layout.MoovAt), moovSize = static_cast<size_t>(layout.MoovSize);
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
            for (size_t i = 0; i < n && a + i < f.size() && b + i < f.size(); ++i)
                f[b + i] = f[a + i];
            break;
        }
        case 5: {  // random bytes, now and then behind a plausible head
            f.resize(Below(2000));
            for (unsigned char& c : f)
                c = Byte();
            if (f.size() >= 16 && Below(2)) {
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
            unsigned long long top = field.Size == 8 ? ~0ull : (1ull << (8 * field.Size)) - 1;
            unsigned long long v = 0;
            switch (Below(10)) {
            case 0: v = 0; break;
            case 1: v = 1; break;
            case 2: v = top; break;
            case 3: v = old + 1; break;
            case 4: v = old - 1; break;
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

private:
    std::mt19937 Random;
};

}  // namespace

FuzzOutcome FuzzMender(const std::vector<BuiltMp4>& seeds, unsigned seed, int rounds)
{
    FuzzOutcome outcome;
    Mutator mutator(seed);
    for (int round = 0; round < rounds && !seeds.empty(); ++round) {
        BuiltMp4 file;
        file.Data = seeds[mutator.Below(seeds.size())].Data;
        int mutations = 1 + static_cast<int>(mutator.Below(3));
        for (int i = 0; i < mutations; ++i) {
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
    }
    return outcome;
}
