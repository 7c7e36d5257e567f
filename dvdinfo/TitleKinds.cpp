#include "dvdinfo/TitleKinds.h"

#include <string.h>

namespace {

int TitlesOf(const DiscInfo* info)
{
    if (!info->Read || info->TitleCount < 1)
        return 0;
    return info->TitleCount < kMaxDiscTitles ? info->TitleCount : kMaxDiscTitles;
}

bool IsPlayAll(const DiscTitle& title)
{
    return title.PartCount > 0;
}

// Neither a duplicate nor a "play all": a title of its own.
bool Stands(const DiscTitle& title)
{
    return title.Known && title.DuplicateOf == 0 && !IsPlayAll(title);
}

bool HasCells(const DiscTitle& title)
{
    return title.Known && title.CellCount > 0 && title.CellCount <= kMaxTitleCells;
}

bool SameCells(const DiscCell* a, const DiscCell* b, int count)
{
    for (int i = 0; i < count; ++i) {
        if (a[i].First != b[i].First || a[i].Last != b[i].Last)
            return false;
    }
    return true;
}

// Puts value, and its tag where there are tags, among the first count of
// values, which rise: after those equal to it.
void InsertRising(int* values, int* tags, int count, int value, int tag)
{
    int at = count;
    for (; at > 0 && values[at - 1] > value; --at) {
        values[at] = values[at - 1];
        if (tags != NULL)
            tags[at] = tags[at - 1];
    }
    values[at] = value;
    if (tags != NULL)
        tags[at] = tag;
}

// Title numbers - 1 in the order of key, each a count or a length; equal
// keys keep the titles' order.
int SortedBy(const DiscInfo* info, bool byCells, int* order)
{
    const int count = TitlesOf(info);
    int keys[kMaxDiscTitles];
    for (int t = 0; t < count; ++t) {
        const DiscTitle& title = info->Titles[t];
        InsertRising(keys, order, t, byCells ? title.CellCount : title.Milliseconds, t);
    }
    return count;
}

void MarkDuplicates(DiscInfo* info)
{
    const int count = TitlesOf(info);
    for (int t = 0; t < count; ++t) {
        DiscTitle& title = info->Titles[t];
        if (!HasCells(title))
            continue;
        for (int u = 0; u < t; ++u) {
            const DiscTitle& earlier = info->Titles[u];
            if (HasCells(earlier) && earlier.TitleSet == title.TitleSet &&
                earlier.CellCount == title.CellCount &&
                SameCells(earlier.Cells, title.Cells, title.CellCount)) {
                title.DuplicateOf = u + 1;
                break;
            }
        }
    }
}

bool SetParts(DiscTitle* title, const int* parts, int count)
{
    if (count < 2 || count > kMaxPlayAllParts)
        return false;
    for (int i = 0; i < count; ++i)
        title->Parts[i] = static_cast<unsigned char>(parts[i] + 1);
    title->PartCount = count;
    return true;
}

// Whether the title's cells are other titles' cells one after another: the
// split into the most of them, from the titles that stand on their own. The
// titles with fewer cells are told first, so a part is never itself a
// "play all".
void MarkPlayAllByCells(DiscInfo* info, int t)
{
    DiscTitle& title = info->Titles[t];
    if (!HasCells(title) || title.DuplicateOf != 0 || title.CellCount < 2)
        return;
    const int count = TitlesOf(info);
    const int cells = title.CellCount;
    int most[kMaxTitleCells + 1];  // parts up to each cell; -1: no split reaches it
    int from[kMaxTitleCells + 1];
    int part[kMaxTitleCells + 1];
    for (int i = 0; i <= cells; ++i)
        most[i] = -1;
    most[0] = 0;
    for (int i = 0; i < cells; ++i) {
        if (most[i] < 0)
            continue;
        for (int u = 0; u < count; ++u) {
            const DiscTitle& other = info->Titles[u];
            if (u == t || !HasCells(other) || !Stands(other) || other.TitleSet != title.TitleSet ||
                other.CellCount > cells - i || most[i] + 1 <= most[i + other.CellCount] ||
                !SameCells(other.Cells, title.Cells + i, other.CellCount))
                continue;
            most[i + other.CellCount] = most[i] + 1;
            from[i + other.CellCount] = i;
            part[i + other.CellCount] = u;
        }
    }
    if (most[cells] < 2 || most[cells] > kMaxPlayAllParts)
        return;
    int parts[kMaxPlayAllParts];
    for (int at = cells, n = most[cells]; at > 0; at = from[at])
        parts[--n] = part[at];
    SetParts(&title, parts, most[cells]);
}

// A part of a "play all" by lengths is as long as an episode at least: a
// menu, an opening or a trailer beside an episode would otherwise make a
// slightly longer episode the sum of "two".
bool CountsAsPart(const DiscTitle& title)
{
    return Stands(title) && title.Seconds >= kEpisodeMinSeconds;
}

// Whether the title lasts as long as two or more titles of consecutive
// numbers together: the run of the most of them.
void MarkPlayAllByLength(DiscInfo* info, int t)
{
    DiscTitle& title = info->Titles[t];
    if (!Stands(title))
        return;
    const int count = TitlesOf(info);
    const long long length = title.Milliseconds;
    int bestFirst = -1, bestCount = 0;
    for (int first = 0; first < count; ++first) {
        long long sum = 0;
        for (int last = first; last < count; ++last) {
            const DiscTitle& part = info->Titles[last];
            if (last == t || !CountsAsPart(part))
                break;
            sum += part.Milliseconds;
            if (sum >= length + kPlayAllToleranceMs)
                break;
            const int runCount = last - first + 1;
            if (runCount >= 2 && sum > length - kPlayAllToleranceMs && runCount > bestCount) {
                bestFirst = first;
                bestCount = runCount;
            }
        }
    }
    if (bestCount < 2)
        return;
    int parts[kMaxPlayAllParts];
    for (int i = 0; i < bestCount; ++i)
        parts[i] = bestFirst + i;
    SetParts(&title, parts, bestCount);
}

// Of lengths, rising, the run of the most (two or more), each within 25 %
// of the run's median, that holds at least sharePercent of total; of runs
// of the same size the one that plays longer. How many, from *first.
int NearestRun(const int* lengths, int count, long long total, int sharePercent, int* first)
{
    // The lengths are sorted, so a group of the nearest lengths is a run of
    // them; the median's bounds need only be checked at the run's ends.
    int bestCount = 0;
    long long bestSum = 0;
    for (int from = 0; from < count; ++from) {
        long long sum = lengths[from];
        for (int last = from + 1; last < count; ++last) {
            sum += lengths[last];
            const int size = last - from + 1;
            const int middle = from + size / 2;
            // Twice the median, so that an even count's stays whole.
            const long long median2 = size % 2 == 1
                                          ? 2ll * lengths[middle]
                                          : static_cast<long long>(lengths[middle - 1]) + lengths[middle];
            const bool near = 8ll * lengths[from] >= 3 * median2 && 8ll * lengths[last] <= 5 * median2;
            const bool enough = 100 * sum >= sharePercent * total;
            if (near && enough && (size > bestCount || (size == bestCount && sum > bestSum))) {
                *first = from;
                bestCount = size;
                bestSum = sum;
            }
        }
    }
    return bestCount;
}

// A title's chapters in groups by the VOB of their cells: a run of
// chapters whose first cells lie in one VOB is a group (a chapter goes by
// its first cell). Each group's first chapter (from 0), chapter count and
// length; how many groups, 0 where a cell has no VOB ID.
int ChapterGroups(const DiscTitle& title, int* firsts, int* counts, int* lengths)
{
    const int chapters = title.ChainChapters;
    if (chapters < 1 || chapters > kMaxChainChapters || title.CellCount > kMaxTitleCells)
        return 0;
    int groups = 0;
    unsigned previous = 0;
    for (int c = 0; c < chapters; ++c) {
        const int from = title.ChapterCells[c];
        const int to = c + 1 < chapters ? title.ChapterCells[c + 1] : title.CellCount;
        if (from >= to || to > title.CellCount)
            return 0;
        const unsigned vob = title.Cells[from].VobId;
        if (vob == 0)
            return 0;
        if (groups == 0 || vob != previous) {
            firsts[groups] = c;
            counts[groups] = 0;
            lengths[groups] = 0;
            ++groups;
        }
        previous = vob;
        ++counts[groups - 1];
        for (int k = from; k < to; ++k)
            lengths[groups - 1] += static_cast<int>(title.Cells[k].Milliseconds);
    }
    return groups;
}

// The title's episodes: of its chapter groups at least minSeconds long,
// those NearestRun picks by 80 % of the title's length, in their order.
int EpisodesOfTitle(const DiscTitle& title, int minSeconds, DiscChapterRun* runs)
{
    int firsts[kMaxChainChapters], counts[kMaxChainChapters], lengths[kMaxChainChapters];
    const int groups = ChapterGroups(title, firsts, counts, lengths);
    int sorted[kMaxChainChapters], group[kMaxChainChapters];
    int candidates = 0;
    for (int g = 0; g < groups; ++g) {
        if (lengths[g] / 1000 >= minSeconds)
            InsertRising(sorted, group, candidates++, lengths[g], g);
    }
    int first = 0;
    const int chosen =
        NearestRun(sorted, candidates, title.Milliseconds, kEpisodeChaptersShare, &first);
    int found = 0;
    for (int g = 0; g < groups && chosen > 0; ++g) {
        for (int i = first; i < first + chosen; ++i) {
            if (group[i] == g) {
                runs[found].FirstChapter = static_cast<unsigned char>(firsts[g] + 1);
                runs[found].Chapters = static_cast<unsigned char>(counts[g]);
                ++found;
            }
        }
    }
    return found;
}

}  // namespace

void ClassifyTitles(DiscInfo* info)
{
    const int count = TitlesOf(info);
    for (int t = 0; t < count; ++t) {
        DiscTitle& title = info->Titles[t];
        title.DuplicateOf = 0;
        title.PartCount = 0;
        memset(title.Parts, 0, sizeof title.Parts);
    }
    MarkDuplicates(info);
    int order[kMaxDiscTitles];
    SortedBy(info, true, order);
    for (int i = 0; i < count; ++i)
        MarkPlayAllByCells(info, order[i]);
    SortedBy(info, false, order);
    for (int i = 0; i < count; ++i)
        MarkPlayAllByLength(info, order[i]);
}

int FindEpisodes(const DiscInfo* info, int minSeconds, unsigned char* episodes)
{
    int order[kMaxDiscTitles];
    const int count = SortedBy(info, false, order);
    long long total = 0;  // what all titles of their own play
    int lengths[kMaxDiscTitles];
    int titles[kMaxDiscTitles];
    int candidates = 0;
    for (int i = 0; i < count; ++i) {
        const DiscTitle& title = info->Titles[order[i]];
        if (!Stands(title))
            continue;
        total += title.Milliseconds;
        if (title.Seconds >= minSeconds) {
            lengths[candidates] = title.Milliseconds;
            titles[candidates] = order[i];
            ++candidates;
        }
    }
    int bestFirst = 0;
    const int bestCount = NearestRun(lengths, candidates, total, kEpisodeTitlesShare, &bestFirst);
    // In title order.
    int found = 0;
    for (int t = 0; t < count && bestCount > 0; ++t) {
        for (int i = bestFirst; i < bestFirst + bestCount; ++i) {
            if (titles[i] == t)
                episodes[found++] = static_cast<unsigned char>(t + 1);
        }
    }
    for (int i = found; i < kMaxDiscTitles; ++i)
        episodes[i] = 0;
    return found;
}

int FindChapterEpisodes(const DiscInfo* info, int minSeconds, int* count, DiscChapterRun* runs)
{
    int best = 0;
    *count = 0;
    memset(runs, 0, sizeof(DiscChapterRun) * kMaxChainChapters);
    for (int t = 0; t < TitlesOf(info); ++t) {
        const DiscTitle& title = info->Titles[t];
        const bool shorter = best > 0 && title.Milliseconds <= info->Titles[best - 1].Milliseconds;
        if (!Stands(title) || shorter)
            continue;
        DiscChapterRun found[kMaxChainChapters];
        const int episodes = EpisodesOfTitle(title, minSeconds, found);
        if (episodes > 0) {
            best = t + 1;
            *count = episodes;
            memcpy(runs, found, sizeof(DiscChapterRun) * static_cast<unsigned>(episodes));
        }
    }
    return best;
}

void SetEpisodes(DiscInfo* info, int minSeconds)
{
    info->EpisodeCount = FindEpisodes(info, minSeconds, info->Episodes);
    int* count = &info->ChapterEpisodeCount;
    *count = 0;
    if (info->EpisodeCount == 0) {
        info->ChapterEpisodeTitle = FindChapterEpisodes(info, minSeconds, count, info->ChapterEpisodes);
    } else {
        info->ChapterEpisodeTitle = 0;
        memset(info->ChapterEpisodes, 0, sizeof info->ChapterEpisodes);
    }
}

bool ChapterEpisodeCells(const DiscInfo* info, int index, int* first, int* end)
{
    const int number = info->ChapterEpisodeTitle;
    if (number < 1 || number > TitlesOf(info) || index < 0 || index >= info->ChapterEpisodeCount ||
        index >= kMaxChainChapters)
        return false;
    const DiscTitle& title = info->Titles[number - 1];
    const DiscChapterRun& run = info->ChapterEpisodes[index];
    const int from = run.FirstChapter - 1, to = from + run.Chapters;
    if (from < 0 || run.Chapters < 1 || to > title.ChainChapters || title.ChainChapters > kMaxChainChapters)
        return false;
    *first = title.ChapterCells[from];
    *end = to < title.ChainChapters ? title.ChapterCells[to] : title.CellCount;
    return *first < *end && *end <= title.CellCount && title.CellCount <= kMaxTitleCells;
}

int CellsMilliseconds(const DiscTitle& title, int first, int end)
{
    long long sum = 0;
    for (int k = first; k < end && k < title.CellCount; ++k)
        sum += title.Cells[k].Milliseconds;
    return sum > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(sum);
}

namespace {

// Episode index's length of either kind; -1 where it has none.
int EpisodeLength(const DiscInfo* info, int index)
{
    if (info->ChapterEpisodeCount > 0) {
        int first = 0, end = 0;
        if (!ChapterEpisodeCells(info, index, &first, &end))
            return -1;
        return CellsMilliseconds(info->Titles[info->ChapterEpisodeTitle - 1], first, end);
    }
    const int number = info->Episodes[index];
    return number < 1 || number > TitlesOf(info) ? -1 : info->Titles[number - 1].Milliseconds;
}

}  // namespace

int EpisodeMilliseconds(const DiscInfo* info)
{
    int lengths[kMaxChainChapters];
    int count = 0;
    const bool inTitle = info->ChapterEpisodeCount > 0;
    const int episodes = inTitle ? info->ChapterEpisodeCount : info->EpisodeCount;
    for (int i = 0; i < episodes && i < (inTitle ? kMaxChainChapters : kMaxDiscTitles); ++i) {
        const int length = EpisodeLength(info, i);
        if (length >= 0)
            InsertRising(lengths, NULL, count++, length, 0);
    }
    if (count == 0)
        return 0;
    // The two middle ones' mean, rounded down; the upper is the larger.
    const int lower = lengths[(count - 1) / 2], upper = lengths[count / 2];
    return lower + (upper - lower) / 2;
}
