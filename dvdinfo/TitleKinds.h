// What the titles of a disc are to each other: duplicates, "play all"
// titles and a series' episodes, told from what each plays and how long it
// lasts, so that a series converts without its repeats.
#pragma once

#include "dvdinfo/DiscInfo.h"

enum {
    // An episode is at least this long; menus, trailers and short extras are not.
    kEpisodeMinSeconds = 180,
    // A "play all" that holds its own copy of the titles lasts their sum, less
    // than this more or less.
    kPlayAllToleranceMs = 1000
};

// Sets each known title's DuplicateOf and Parts from the cells and lengths:
// a title that plays exactly the cells of a lower-numbered title of its set
// is a duplicate of it; one that plays the cells of two or more other titles
// one after another, or lasts within kPlayAllToleranceMs as long as two or
// more titles of consecutive numbers together (each at least
// kEpisodeMinSeconds long), is a "play all" of them.
void ClassifyTitles(DiscInfo* info);

// The episodes into episodes (kMaxDiscTitles entries), in title order; how
// many. The largest group of two or more known titles, none a duplicate or
// "play all", each at least minSeconds long, whose lengths all lie within
// 25 % of the group's median and which together hold at least 40 % of the
// playing time of all titles that are neither; of groups of the same size
// the one that plays longer. 0 when there is none.
int FindEpisodes(const DiscInfo* info, int minSeconds, unsigned char* episodes);

// The length an episode of the group is said to have: its median, in ms.
int EpisodeMilliseconds(const DiscInfo* info);
