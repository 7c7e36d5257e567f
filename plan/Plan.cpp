#include "plan/Plan.h"

#include <string.h>

#include "dvdinfo/TitleKinds.h"
#include "vlccmd/RunStatus.h"

namespace {

const char* Say(const PlanInputs& in, const char* english, const char* german)
{
    return BuiltInText(in.German ? german : english);
}

bool IsDriveText(const char* text)
{
    return text[0] >= 'A' && text[0] <= 'Z' && text[1] == ':';
}

// A drive is the source while no file is chosen.
char SourceDrive(const PlanInputs& in)
{
    const bool drive = in.VideoFile[0] == '\0' && in.DriveInt >= 1 && IsDriveText(in.DriveText);
    return drive ? in.DriveText[0] : 0;
}

// The disc read in the source drive, once read.
const DiscInfo* SourceDisc(const PlanInputs& in, const DiscInfo* disc)
{
    const char drive = SourceDrive(in);
    if (drive == 0 || disc == NULL || !disc->Read || in.DiscDrive != drive)
        return NULL;
    return disc;
}

bool HasChapterEpisodes(const DiscInfo* disc)
{
    return disc->EpisodeCount < 2 && disc->ChapterEpisodeCount >= 2 &&
           KnownTitle(disc, disc->ChapterEpisodeTitle) != NULL;
}

// The disc, where it has episodes: titles of their own, or a series in one
// title.
const DiscInfo* WithEpisodes(const DiscInfo* disc)
{
    return disc != NULL && (disc->EpisodeCount >= 2 || HasChapterEpisodes(disc)) ? disc : NULL;
}

// How many episodes of either kind the disc has; 0 without a disc.
int EpisodeTotal(const DiscInfo* disc)
{
    if (disc == NULL)
        return 0;
    return HasChapterEpisodes(disc) ? disc->ChapterEpisodeCount : disc->EpisodeCount;
}

int FollowedTitle(const PlanInputs& in, const DiscInfo* disc)
{
    if (in.TitleInt == kEpisodesIndex) {
        const DiscInfo* episodes = WithEpisodes(disc);
        if (episodes == NULL)
            return 0;
        return HasChapterEpisodes(episodes) ? episodes->ChapterEpisodeTitle : episodes->Episodes[0];
    }
    return in.TitleInt - 1;
}

// The sectors of a title's cells before cell end, as VLC counts a title's
// time: by the sectors it has read of all its cells'.
unsigned long long SectorsBefore(const DiscTitle& title, int end)
{
    unsigned long long sectors = 0;
    for (int k = 0; k < end && k < title.CellCount; ++k) {
        if (title.Cells[k].Last >= title.Cells[k].First)
            sectors += title.Cells[k].Last - title.Cells[k].First + 1ull;
    }
    return sectors;
}

// Where VLC's time of the title reaches cell end, less a hair, so that no
// frame of the cell's own is read: ms from the title's start.
int StopBeforeCell(const DiscTitle& title, int end)
{
    const unsigned long long all = SectorsBefore(title, title.CellCount);
    if (all == 0)
        return 0;
    const long long stop =
        static_cast<long long>(title.Milliseconds * static_cast<double>(SectorsBefore(title, end)) /
                               static_cast<double>(all)) - 20;
    return stop > 0 ? static_cast<int>(stop) : 0;
}

// Where cells first to end lie in the title's time as VLC counts it, in
// ten-thousandths.
void PositionsOfCells(const DiscTitle& title, int first, int end, PlanItem* item)
{
    const double all = static_cast<double>(SectorsBefore(title, title.CellCount));
    item->PositionFrom = all > 0 ? static_cast<int>(10000 * SectorsBefore(title, first) / all) : 0;
    item->PositionTo = all > 0 ? static_cast<int>(10000 * SectorsBefore(title, end) / all) : 10000;
}

// The episodes of a series in one title, each from its first chapter to
// just before the next episode's first cell; the last one, as a whole
// title, ends where the MP4 methods end its title.
int ChapterEpisodeItems(const DiscInfo* disc, EpisodeItem* items, PlanItem* planned)
{
    const DiscTitle& title = disc->Titles[disc->ChapterEpisodeTitle - 1];
    int count = 0;
    for (int e = 0; e < disc->ChapterEpisodeCount && count < kMaxDiscTitles; ++e) {
        int first = 0, end = 0;
        if (!ChapterEpisodeCells(disc, e, &first, &end))
            continue;
        EpisodeItem& item = items[count];
        item.Title = disc->ChapterEpisodeTitle;
        item.Chapter = disc->ChapterEpisodes[e].FirstChapter;
        item.Number = e + 1;
        item.EndsInside = end < title.CellCount;
        item.StopMilliseconds = item.EndsInside ? StopBeforeCell(title, end)
                                                : TitleStopMilliseconds(disc, item.Title);
        planned[count].Milliseconds = CellsMilliseconds(title, first, end);
        planned[count].FirstCell = first;
        planned[count].EndCell = end;
        PositionsOfCells(title, first, end, &planned[count]);
        ++count;
    }
    return count;
}

// The episodes' items, each ending before its title's end in the MP4
// methods; their lengths and cells into planned.
int EpisodeItems(const DiscInfo* disc, EpisodeItem* items, PlanItem* planned)
{
    if (HasChapterEpisodes(disc))
        return ChapterEpisodeItems(disc, items, planned);
    int count = 0;
    for (int i = 0; i < disc->EpisodeCount && i < kMaxDiscTitles; ++i) {
        const int title = disc->Episodes[i];
        const DiscTitle* known = KnownTitle(disc, title);
        if (known == NULL)
            continue;
        items[count] = EpisodeItem();
        items[count].Title = title;
        items[count].StopMilliseconds = TitleStopMilliseconds(disc, title);
        planned[count].Milliseconds = known->Milliseconds;
        planned[count].FirstCell = 0;
        planned[count].EndCell = known->CellCount;
        planned[count].PositionFrom = 0;
        planned[count].PositionTo = 10000;
        ++count;
    }
    return count;
}

// The method's output path; the unexpanded template where the folder and
// the name do not fit together.
void ComposeOutputFile(const PlanInputs& in, char* out, size_t cap)
{
    char name[kPathTextCap];
    ComposeOutputTemplate(in.Method, in.AudioInt, name, sizeof name);
    const char* const kDesktop = "%USERPROFILE%\\Desktop\\";
    const char* fileName = name + strlen(kDesktop);
    if (strlen(in.OutputFolder) + 1 + strlen(fileName) >= cap) {
        CopyText(out, cap, name);
        return;
    }
    CopyText(out, cap, in.OutputFolder);
    AppendText(out, cap, "\\");
    AppendText(out, cap, fileName);
}

MethodInputs CompositionInputs(const PlanInputs& in, const Plan& plan)
{
    const DiscTitleSet* set = plan.Streams;
    MethodInputs composed;
    composed.VideoFile = in.VideoFile;
    composed.DriveText = plan.Drive;
    composed.TitleInt = in.TitleInt;
    composed.AudioInt = in.AudioInt;
    composed.SubInt = in.SubInt;
    composed.PalMode = in.PalMode;
    composed.AudioCodecSpec = in.AudioCodecSpec;
    composed.OutputFile = plan.OutputFile;
    // A file's or an unknown disc's shape is not known: on a 16:9 canvas any
    // picture keeps its own.
    composed.DisplayAspect = set != NULL && set->Aspect == kAspect4x3 ? "4:3" : "16:9";
    composed.StopMilliseconds = 0;
    composed.Deinterlace = in.Deinterlace ? plan.DeinterlaceMode : NULL;
    composed.KeepFields = plan.KeepsFields && !in.Deinterlace;
    composed.NtscRate = plan.NtscRate;
    return composed;
}

// The episodes' text into text; how many of them it holds, which is how
// many the Episodes item offers. Where they are chosen, those are the
// plan's items.
int ComposeEpisodes(const MethodInputs& composed, Plan* plan, char* text, size_t cap)
{
    EpisodeItem items[kMaxDiscTitles];
    const int count = EpisodeItems(plan->Disc, items, plan->Items);
    char folder[kPathTextCap];
    FolderOfPath(plan->OutputFile, folder, sizeof folder);
    const int offered =
        ComposeEpisodesText(plan->Method, composed, folder, plan->Label, items, count, text, cap);
    for (int i = 0; plan->EpisodesChosen && i < count && i < offered; ++i) {
        PlanItem& item = plan->Items[i];
        item.Title = items[i].Title;
        item.Chapter = items[i].Chapter;
        item.Number = items[i].Number > 0 ? items[i].Number : items[i].Title;
        item.StopMilliseconds = items[i].StopMilliseconds;
        plan->ItemCount = i + 1;
    }
    return offered;
}

void ComposeText(const PlanInputs& in, Plan* plan)
{
    plan->Text[0] = '\0';
    const DiscInfo* episodes = WithEpisodes(plan->Disc);
    if (plan->Method < 0 || plan->Method >= kMethodCount) {
        // Before a method is chosen there is no text to fit.
        plan->OfferedEpisodes = EpisodeTotal(episodes);
        return;
    }
    ComposeOutputFile(in, plan->OutputFile, sizeof plan->OutputFile);
    MethodInputs composed = CompositionInputs(in, *plan);
    if (episodes != NULL) {
        static char scratch[kPlanTextCap];
        char* text = plan->EpisodesChosen ? plan->Text : scratch;
        plan->OfferedEpisodes = ComposeEpisodes(composed, plan, text, kPlanTextCap);
    }
    if (plan->EpisodesChosen)
        return;
    // A saved Episodes item that no disc offers is no title.
    if (composed.TitleInt == kEpisodesIndex)
        composed.TitleInt = 0;
    composed.StopMilliseconds = TitleStopMilliseconds(plan->Disc, in.TitleInt - 1);
    ComposeMethodText(plan->Method, composed, plan->Text, sizeof plan->Text);
}

// ", 4 episodes of 0:22 (last item under Title)", and how many of them the
// item offers where they do not all fit the Parameters box.
void AppendEpisodes(const PlanInputs& in, const DiscInfo& disc, int offered, char* out, size_t cap)
{
    const bool inTitle = HasChapterEpisodes(&disc);
    const int count = EpisodeTotal(&disc);
    AppendFormattedInt(out, cap, Say(in, ", %i episodes of ", ", %i Folgen zu "), count);
    char length[32];
    FormatMinutes(EpisodeMilliseconds(&disc) / 1000, length, sizeof length);
    AppendText(out, cap, length);
    if (inTitle)
        AppendFormattedInt(out, cap, Say(in, " in title %i", " in Titel %i"), disc.ChapterEpisodeTitle);
    // Shortened where it says more, to fit the status line.
    if (offered < count) {
        AppendFormattedInt(out, cap, Say(in, ", %i fit", ", %i passen"), offered);
        AppendText(out, cap, inTitle ? Say(in, " (last Title item)", " (unter Titel)")
                                     : Say(in, " (last item under Title)", " (letzter Titel-Eintrag)"));
        return;
    }
    AppendText(out, cap, inTitle ? Say(in, " (last item under Title)", " (letzter Titel-Eintrag)")
                                 : Say(in, " (last item under Title)", " (letzter Eintrag unter Titel)"));
}

void ComposeStatus(const PlanInputs& in, const Plan& plan, char* out, size_t cap)
{
    CopyText(out, cap, "-");
    const DiscInfo* disc = plan.Disc;
    if (disc == NULL)
        return;
    CopyText(out, cap, "DVD in ");
    AppendText(out, cap, plan.Drive);
    AppendFormattedInt(out, cap, " %i", disc->TitleCount);
    AppendText(out, cap, Say(in, disc->TitleCount == 1 ? " title" : " titles", " Titel"));
    if (WithEpisodes(disc) != NULL) {
        AppendEpisodes(in, *disc, plan.OfferedEpisodes, out, cap);
        return;
    }
    const int longest = LongestDiscTitle(disc);
    if (longest == 0)
        return;
    AppendFormattedInt(out, cap, Say(in, ", the longest is %i (", ", der l\xE4ngste ist %i ("),
                       longest);
    char length[32];
    FormatLength(disc->Titles[longest - 1].Seconds, length, sizeof length);
    AppendText(out, cap, length);
    AppendText(out, cap, ")");
}

// A title above the disc's last, as the single text composes it: VLC would
// convert the whole disc instead.
void FindOffDiscTitle(const PlanInputs& in, Plan* plan)
{
    plan->OffDiscLocation[0] = '\0';
    const DiscInfo* disc = plan->Disc;
    if (disc == NULL || plan->ItemCount > 0 || in.TitleInt <= 1 || in.TitleInt - 1 <= disc->TitleCount)
        return;
    ComposeDvdLocation(plan->Drive, in.TitleInt, true, plan->OffDiscLocation,
                       sizeof plan->OffDiscLocation);
}

// What Tesmora does to the followed title's picture, where the disc tells
// it: interlaced video is deinterlaced (yadif; VLC's default, blend, gained
// nothing measurable) for the MP4s and kept interlaced, flagged so, in the
// MPEG-2 meant for editing; film telecined into interlaced frames is put
// back to its own frames (ivtc at 24000/1001); NTSC video keeps its 29.97,
// NTSC film gets 24000/1001, every film frame once. A picture not known
// (its VOBs scrambled or unread) is left alone: deinterlacing a
// progressive film cost as much as it gains on interlaced video.
void FollowPicture(Plan* plan)
{
    const DiscTitle* title = KnownTitle(plan->Disc, plan->FollowedTitle);
    const int kind = title != NULL ? title->Picture.Kind : static_cast<int>(kPictureUnknown);
    const bool film = kind == kPictureSoftPulldown || kind == kPictureHardPulldown;
    const bool mp4 = plan->Method == 2 || plan->Method == 3;
    plan->DeinterlaceMode = kind == kPictureHardPulldown ? "ivtc" : "yadif";
    plan->DiscDeinterlace = kind == kPictureHardPulldown ? plan->Method >= 1 && plan->Method <= 3
                                                         : kind == kPictureInterlaced && mp4;
    plan->KeepsFields = kind == kPictureInterlaced && plan->Method == 1;
    plan->NtscRate = kNtscRateAsBefore;
    if (plan->Streams != NULL && plan->Streams->Standard == kStandardNtsc)
        plan->NtscRate = film ? kNtscRateFilm : kNtscRateSource;
}

int DiscPalMode(const Plan& plan)
{
    const DiscTitleSet* set = plan.Streams;
    if (set == NULL || set->Standard == kStandardUnknown)
        return -1;
    return set->Standard == kStandardPal ? 1 : 0;
}

// How much later than the cells' times a chapter after the first shows in
// VLC's MP4: it holds the first frame for two frame times, for three where
// the text asks for a frame rate.
int ChapterLag(const Plan& plan, const MethodInputs& composed)
{
    const char* rate = ChainFrameRate(plan.Method, composed);
    if (rate[0] != '\0')
        return 2 * (strcmp(rate, "fps=25,") == 0 ? 40 : 42);
    // The source's frame, a PAL one while the PAL box is checked.
    const bool ntsc = composed.PalMode != 1 && plan.Streams != NULL &&
                      plan.Streams->Standard == kStandardNtsc;
    return ntsc ? 33 : 40;
}

// The chapters of cells first to before end of the title, from the file's
// start: each chapter entering there at the playback time of the cells
// before it, lag later but the first.
int AppendChapters(Plan* plan, const DiscTitle& title, int first, int end, int lag)
{
    int added = 0;
    for (int c = 0; c < title.ChainChapters && c < kMaxChainChapters; ++c) {
        const int entry = title.ChapterCells[c];
        if (entry < first || entry >= end || plan->ChapterTimeCount == kPlanChapterTimes)
            continue;
        const int start = CellsMilliseconds(title, first, entry);
        plan->ChapterTimes[plan->ChapterTimeCount++] =
            static_cast<unsigned long>(added == 0 ? start : start + lag);
        ++added;
    }
    return added;
}

// Every MP4 of a title of a read disc gets its chapters.
void PlanChapterTimes(const PlanInputs& in, Plan* plan)
{
    plan->ChapterTimeCount = 0;
    const int lag = ChapterLag(*plan, CompositionInputs(in, *plan));
    for (int i = 0; i < plan->ItemCount; ++i) {
        PlanItem& item = plan->Items[i];
        item.FirstChapter = plan->ChapterTimeCount;
        item.ChapterCount = 0;
        const DiscTitle* title = KnownTitle(plan->Disc, item.Title);
        if (PlanWritesMp4(*plan) && title != NULL)
            item.ChapterCount = AppendChapters(plan, *title, item.FirstCell, item.EndCell, lag);
    }
    const DiscTitle* single = KnownTitle(plan->Disc, in.TitleInt - 1);
    if (plan->ItemCount == 0 && PlanWritesMp4(*plan) && single != NULL)
        AppendChapters(plan, *single, 0, single->CellCount, lag);
}

}  // namespace

DiscWords PlanWords(bool german)
{
    const DiscWords words = {BuiltInText(german ? " Kap." : " ch."),
                             BuiltInText(german ? "l\xE4ngster" : "longest"),
                             BuiltInText(german ? "Folgen" : "Episodes"),
                             BuiltInText(german ? "(Teil)" : "(part)")};
    return words;
}

int TitleStopMilliseconds(const DiscInfo* disc, int number)
{
    const DiscTitle* title = KnownTitle(disc, number);
    if (title == NULL)
        return 0;
    if (title->CellCount < 1 || title->CellCount > kMaxTitleCells)
        return Mp4StopMilliseconds(title->Milliseconds, 0, 0, 0);
    return Mp4StopMilliseconds(title->Milliseconds, title->Cells[0].First, title->LastVobu,
                               title->Cells[title->CellCount - 1].Last);
}

void MakePlan(const PlanInputs& in, const DiscInfo* disc, Plan* plan)
{
    plan->Method = in.Method;
    CutDriveText(in.DriveText, plan->Drive, sizeof plan->Drive);
    plan->SourceDrive = SourceDrive(in);
    plan->Disc = SourceDisc(in, disc);
    plan->FollowedTitle = FollowedTitle(in, plan->Disc);
    plan->Streams = StreamsOfTitle(plan->Disc, plan->FollowedTitle);
    plan->DiscPalMode = DiscPalMode(*plan);
    FollowPicture(plan);
    plan->EpisodesChosen = in.TitleInt == kEpisodesIndex && WithEpisodes(plan->Disc) != NULL;
    plan->OfferedEpisodes = 0;
    plan->ItemCount = 0;
    plan->OutputFile[0] = '\0';
    CopyText(plan->Label, sizeof plan->Label, in.Label);
    ComposeText(in, plan);
    PlanChapterTimes(in, plan);
    FormatEpisodesItem(WithEpisodes(plan->Disc), plan->OfferedEpisodes, PlanWords(in.German),
                       plan->EpisodesItem, sizeof plan->EpisodesItem);
    ComposeStatus(in, *plan, plan->Status, sizeof plan->Status);
    FindOffDiscTitle(in, plan);
    // The Episodes item plays from the first episode on, as a player does.
    if (plan->EpisodesChosen && HasChapterEpisodes(plan->Disc)) {
        ComposeChapterLocation(plan->Drive, plan->FollowedTitle,
                               plan->Disc->ChapterEpisodes[0].FirstChapter, false, plan->PlaySource,
                               sizeof plan->PlaySource);
        AppendText(plan->PlaySource, sizeof plan->PlaySource, " ");
    } else {
        const int playTitle = in.TitleInt == kEpisodesIndex ? plan->FollowedTitle + 1 : in.TitleInt;
        ComposePlaySource(in.VideoFile, plan->Drive, playTitle, plan->PlaySource,
                          sizeof plan->PlaySource);
    }
}

int PlanOutputCount(const Plan& plan)
{
    return plan.ItemCount > 0 ? plan.ItemCount : 1;
}

void PlanOutputPath(const Plan& plan, int index, char* out, size_t cap)
{
    CopyText(out, cap, "");
    if (plan.ItemCount == 0) {
        if (index == 0)
            CopyText(out, cap, plan.OutputFile);
        return;
    }
    if (index < 0 || index >= plan.ItemCount)
        return;
    char folder[kPathTextCap];
    FolderOfPath(plan.OutputFile, folder, sizeof folder);
    EpisodeOutputPath(plan.Method, folder, plan.Label, plan.Items[index].Number, out, cap);
}

int PlanItemPlayed(const Plan& plan, int vlcTitle, int position)
{
    int played = -1;
    for (int i = 0; i < plan.ItemCount && plan.ItemCount > 1; ++i) {
        const PlanItem& item = plan.Items[i];
        // The episodes of one title tell each other apart by where VLC is in it.
        if (item.Title == vlcTitle + 1 &&
            (item.Chapter == 0 || (position != kNoPercent && position >= item.PositionFrom)))
            played = i;
        if (played >= 0 && item.Chapter == 0)
            break;
    }
    return played;
}

int PlanPercent(const Plan& plan, int item, int position)
{
    if (position == kNoPercent)
        return kNoPercent;
    int itemPercent = position / 100;
    int lengths[kMaxDiscTitles];
    for (int i = 0; i < plan.ItemCount; ++i)
        lengths[i] = plan.Items[i].Milliseconds;
    // An episode inside a title runs over its stretch of VLC's position.
    if (item >= 0 && item < plan.ItemCount) {
        const PlanItem& played = plan.Items[item];
        const int span = played.PositionTo - played.PositionFrom;
        if (span > 0) {
            const int within = (position - played.PositionFrom) * 100 / span;
            itemPercent = within < 0 ? 0 : within > 100 ? 100 : within;
        }
    }
    return SetPercent(lengths, plan.ItemCount, item, itemPercent);
}

bool PlanWritesMp4(const Plan& plan)
{
    return plan.Method == 2 || plan.Method == 3;
}

int PlanChapters(const Plan& plan, int index, const unsigned long** times)
{
    *times = plan.ChapterTimes;
    if (plan.ItemCount == 0)
        return index == 0 ? plan.ChapterTimeCount : 0;
    if (index < 0 || index >= plan.ItemCount)
        return 0;
    *times = plan.ChapterTimes + plan.Items[index].FirstChapter;
    return plan.Items[index].ChapterCount;
}
