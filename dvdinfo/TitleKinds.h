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
    kPlayAllToleranceMs = 1000,
    // The share in percent of what they play that the episodes hold: of all
    // titles of their own, or of the title whose chapters they are.
    kEpisodeTitlesShare = 40,
    kEpisodeChaptersShare = 80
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

// Where a series hides in one title: its chapters grouped by the VOB of
// their cells (a run of chapters whose first cells share a VOB ID is a
// group; a chapter goes by its first cell, and a title with a cell of no
// VOB ID has no groups), the largest set of groups that FindEpisodes would
// choose of titles, each at least minSeconds long, within 25 % of their
// median, together at least 80 % of the title's length. Of the known titles
// that are neither a duplicate nor a "play all", the longest that has such
// groups (the lowest number among equals); its number, 0 for none. Into
// runs (kMaxChainChapters entries, the rest zero) each episode's chapters,
// in order; into count how many.
int FindChapterEpisodes(const DiscInfo* info, int minSeconds, int* count, DiscChapterRun* runs);

// Both kinds of episodes: info's episode titles (FindEpisodes), or where it
// has none, those of one title (FindChapterEpisodes).
void SetEpisodes(DiscInfo* info, int minSeconds);

// The cells of episode index (from 0) of the series in one title: from
// *first to before *end, indexes into the Cells of info's
// ChapterEpisodeTitle; false where there is no such episode.
bool ChapterEpisodeCells(const DiscInfo* info, int index, int* first, int* end);

// The playback time of a title's cells from first to before end, in ms.
int CellsMilliseconds(const DiscTitle& title, int first, int end);

// The length an episode of the group is said to have, of either kind: their
// median, in ms (a series in one title by its cells' playback times).
int EpisodeMilliseconds(const DiscInfo* info);
