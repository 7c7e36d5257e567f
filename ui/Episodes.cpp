/*
 * Turns the episodes of the disc in the source drive into a Parameters text, and into the run that
 * converts them. EpisodesDisc decides whether there are episodes at all, and the functions for the
 * offer, the text and the run start from it. EpisodeItems gives the text and the run the same
 * items in the same order, so the run can take as many from the front as the text was found to
 * hold. PlanEpisodeRun must fill AppState.Run before RunOutputPath is asked for a path.
 */
#include "ui/Episodes.h"

#include "dvdinfo/DiscLabels.h"
#include "dvdinfo/TitleKinds.h"
#include "state/AppState.h"
#include "text/TextOps.h"
#include "ui/DiscLists.h"
#include "ui/Params.h"
#include "winsvc/Shell.h"

int TitleStopMilliseconds(const DiscInfo* disc, int number)
{
    const DiscTitle* title = KnownTitle(disc, number);
    if (title == NULL)
        return 0;
    // Cells is indexed by CellCount - 1 below, so a count outside 1 to kMaxTitleCells must not get
    // that far; the length alone then sets the stop.
    if (title->CellCount < 1 || title->CellCount > kMaxTitleCells)
        return Mp4StopMilliseconds(title->Milliseconds, 0, 0, 0);
    return Mp4StopMilliseconds(title->Milliseconds, title->Cells[0].First, title->LastVobu,
                               title->Cells[title->CellCount - 1].Last);
}

namespace {

// The episodes' items, each ending before its title's end in the MP4 methods.
int EpisodeItems(const DiscInfo* disc, EpisodeItem* items)
{
    int count = 0;
    for (int i = 0; i < disc->EpisodeCount && i < kMaxDiscTitles; ++i) {
        const int title = disc->Episodes[i];
        // Skipped titles leave no gap, so count may be less than EpisodeCount.
        if (KnownTitle(disc, title) == NULL)
            continue;
        items[count].Title = title;
        items[count].StopMilliseconds = TitleStopMilliseconds(disc, title);
        ++count;
    }
    return count;
}

}  // namespace

const DiscInfo* EpisodesDisc(HWND window, char* driveText)
{
    const DiscInfo* disc = SourceDisc(window, driveText);
    return disc != NULL && disc->EpisodeCount >= 2 ? disc : NULL;
}

bool EpisodesChosen(HWND window)
{
    char drive[kDriveTextCap];
    // TitleInt is restored at start-up before a disc is read, so it may stand at the Episodes item
    // while there is none.
    return AppState.TitleInt == kEpisodesIndex && EpisodesDisc(window, drive) != NULL;
}

int FollowedTitle(HWND window)
{
    char drive[kDriveTextCap];
    const DiscInfo* disc = EpisodesDisc(window, drive);
    if (AppState.TitleInt == kEpisodesIndex)
        return disc != NULL ? disc->Episodes[0] : 0;
    // Item i shows number i - 1, so index 3 is title 2.
    return AppState.TitleInt - 1;
}

int ComposeEpisodesParams(HWND window, const MethodInputs& in, char* text, size_t cap)
{
    text[0] = '\0';
    char drive[kDriveTextCap];
    const DiscInfo* disc = EpisodesDisc(window, drive);
    if (disc == NULL)
        return 0;
    EpisodeItem items[kMaxDiscTitles];
    const int count = EpisodeItems(disc, items);
    char folder[kPathTextCap];
    FolderOfPath(in.OutputFile, folder, sizeof folder);
    return ComposeEpisodesText(AppState.LastMethod, in, folder, AppState.DiscLabel, items, count,
                               text, cap);
}

int OfferedEpisodes(HWND window)
{
    char drive[kDriveTextCap];
    const DiscInfo* disc = EpisodesDisc(window, drive);
    if (disc == NULL)
        return 0;
    // Before a method is chosen there is no text to fit.
    if (AppState.LastMethod < 0 || AppState.LastMethod >= kMethodCount)
        return disc->EpisodeCount;
    // Only the count is used. The buffer is shared by all calls, so two threads must not be in
    // here at once.
    static char scratch[kParamsTextCap];
    MethodInputs in;
    ReadMethodInputs(window, drive, &in);
    return ComposeEpisodesParams(window, in, scratch, sizeof scratch);
}

void PlanEpisodeRun(HWND window)
{
    EpisodeRun& run = AppState.Run;
    // Stays 0 on the early return, and RunOutputPath then gives an empty path.
    run.Count = 0;
    if (!EpisodesChosen(window))
        return;
    char drive[kDriveTextCap];
    const DiscInfo* disc = EpisodesDisc(window, drive);
    EpisodeItem items[kMaxDiscTitles];
    const int count = EpisodeItems(disc, items);
    const int offered = OfferedEpisodes(window);
    run.Method = AppState.LastMethod;
    FolderOfPath(AppState.OutputFile, run.Folder, sizeof run.Folder);
    CopyText(run.Label, sizeof run.Label, AppState.DiscLabel);
    // Both bounds are needed: with no method chosen, offered is the disc's whole EpisodeCount,
    // skipped titles included.
    for (int i = 0; i < count && i < offered; ++i) {
        run.Titles[i] = items[i].Title;
        // Title numbers start at 1: title 3 is Titles[2]. This is the full length, not the earlier
        // MP4 stop.
        run.Milliseconds[i] = disc->Titles[items[i].Title - 1].Milliseconds;
        run.Count = i + 1;
    }
}

void RunOutputPath(int index, char* out, size_t cap)
{
    const EpisodeRun& run = AppState.Run;
    CopyText(out, cap, "");
    if (index >= 0 && index < run.Count)
        EpisodeOutputPath(run.Method, run.Folder, run.Label, run.Titles[index], out, cap);
}
