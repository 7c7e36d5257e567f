// A seeded fuzz driver for the mender: MP4s mutated at random (bits flipped,
// bytes set, files cut or extended, stretches copied, random files, and
// above all box sizes, table counts and entries and chunk offsets
// overwritten with telling values), each mended in memory. Whatever the
// mutation, the mender reads nothing outside its buffers (the sanitizers
// watch), leaves an unmended moov as it was, and a file it mends is its
// input with the moov grown by 4 or 20 bytes and mends to "not needed".
// Each round mends the file again with chapters of the fuzz's choosing:
// mended only where the file is mended without them, it is its input with
// the moov grown, the mdat's size and the samples at its end, and takes no
// chapters again.
#pragma once
#include <vector>

#include "Mp4Builder.h"

struct FuzzOutcome {
    int Rounds = 0;
    int Mended = 0;
    int NotNeeded = 0;
    int LeftAlone = 0;
    int Chaptered = 0;  // mended with chapters too
};

// Stops at the first round that breaks a promise (the failure names it).
FuzzOutcome FuzzMender(const std::vector<BuiltMp4>& seeds, unsigned seed, int rounds);
