// A seeded fuzz driver for the reader: discs mutated at random (bit flips,
// bytes set, files cut, extended, removed or swapped, and above all the
// counts and offsets of the tables overwritten with telling values; of the
// title VOBs their sizes, their presence, their headers and start codes),
// each read through ReadChecked, which checks every request and every result.
#pragma once
#include <vector>

#include "FakeDisc.h"

struct FuzzOutcome {
    int Rounds = 0;
    int Read = 0;          // rounds whose main table was valid
    int Known = 0;         // titles known, over all rounds
    int Unknown = 0;       // titles of a valid main table left unknown
    int FromBackup = 0;    // rounds that asked for a .BUP
    int MostReads = 0;     // the most requests of one round
    int PicturesTold = 0;  // titles whose picture was told, over all rounds
    int VobsGivenUp = 0;   // titles whose VOB was scrambled or unreadable
    int ChapterMaps = 0;   // titles whose chapters were placed in their cells
};

// Stops at the first round that breaks a check (the failure names it).
FuzzOutcome FuzzReader(const std::vector<FakeDisc>& seeds, unsigned seed, int rounds);

// Rounds of seed discs whose title sets' .IFO files alone are mutated, the
// .BUP copies left intact: every title known on the intact disc must stay
// known. How many rounds lost one (the first few are named as failures).
int FuzzDamagedIfo(const std::vector<FakeDisc>& seeds, unsigned seed, int rounds);
