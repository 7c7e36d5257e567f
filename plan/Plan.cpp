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

const DiscInfo* WithEpisodes(const DiscInfo* disc)
{
    return disc != NULL && disc->EpisodeCount >= 2 ? disc : NULL;
}

int FollowedTitle(const PlanInputs& in, const DiscInfo* disc)
{
    if (in.TitleInt == kEpisodesIndex) {
        const DiscInfo* episodes = WithEpisodes(disc);
        return episodes != NULL ? episodes->Episodes[0] : 0;
    }
    return in.TitleInt - 1;
}

// The episodes' items, each ending before its title's end in the MP4 methods.
int EpisodeItems(const DiscInfo* disc, EpisodeItem* items)
{
    int count = 0;
    for (int i = 0; i < disc->EpisodeCount && i < kMaxDiscTitles; ++i) {
        const int title = disc->Episodes[i];
        if (KnownTitle(disc, title) == NULL)
            continue;
        items[count].Title = title;
        items[count].StopMilliseconds = TitleStopMilliseconds(disc, title);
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
    return composed;
}

// The episodes' text into text; how many of them it holds, which is how
// many the Episodes item offers.
int ComposeEpisodes(const MethodInputs& composed, const Plan& plan, char* text, size_t cap)
{
    EpisodeItem items[kMaxDiscTitles];
    const int count = EpisodeItems(plan.Disc, items);
    char folder[kPathTextCap];
    FolderOfPath(plan.OutputFile, folder, sizeof folder);
    return ComposeEpisodesText(plan.Method, composed, folder, plan.Label, items, count, text, cap);
}

void ComposeText(const PlanInputs& in, Plan* plan)
{
    plan->Text[0] = '\0';
    const DiscInfo* episodes = WithEpisodes(plan->Disc);
    if (plan->Method < 0 || plan->Method >= kMethodCount) {
        // Before a method is chosen there is no text to fit.
        plan->OfferedEpisodes = episodes != NULL ? episodes->EpisodeCount : 0;
        return;
    }
    ComposeOutputFile(in, plan->OutputFile, sizeof plan->OutputFile);
    MethodInputs composed = CompositionInputs(in, *plan);
    if (episodes != NULL) {
        static char scratch[kPlanTextCap];
        char* text = plan->EpisodesChosen ? plan->Text : scratch;
        plan->OfferedEpisodes = ComposeEpisodes(composed, *plan, text, kPlanTextCap);
    }
    if (plan->EpisodesChosen)
        return;
    // A saved Episodes item that no disc offers is no title.
    if (composed.TitleInt == kEpisodesIndex)
        composed.TitleInt = 0;
    composed.StopMilliseconds = TitleStopMilliseconds(plan->Disc, in.TitleInt - 1);
    ComposeMethodText(plan->Method, composed, plan->Text, sizeof plan->Text);
}

void PlanItems(Plan* plan)
{
    plan->ItemCount = 0;
    if (!plan->EpisodesChosen || plan->Method < 0 || plan->Method >= kMethodCount)
        return;
    EpisodeItem items[kMaxDiscTitles];
    const int count = EpisodeItems(plan->Disc, items);
    for (int i = 0; i < count && i < plan->OfferedEpisodes; ++i) {
        PlanItem& item = plan->Items[i];
        item.Title = items[i].Title;
        item.StopMilliseconds = items[i].StopMilliseconds;
        item.Milliseconds = plan->Disc->Titles[item.Title - 1].Milliseconds;
        plan->ItemCount = i + 1;
    }
}

// ", 4 episodes of 0:22 (last item under Title)", and how many of them the
// item offers where they do not all fit the Parameters box.
void AppendEpisodes(const PlanInputs& in, const DiscInfo& disc, int offered, char* out, size_t cap)
{
    AppendFormattedInt(out, cap, Say(in, ", %i episodes of ", ", %i Folgen zu "), disc.EpisodeCount);
    char length[32];
    FormatMinutes(EpisodeMilliseconds(&disc) / 1000, length, sizeof length);
    AppendText(out, cap, length);
    // The German is shortened where it says more, to fit the status line.
    if (offered < disc.EpisodeCount) {
        AppendFormattedInt(out, cap, Say(in, ", %i fit", ", %i passen"), offered);
        AppendText(out, cap, Say(in, " (last item under Title)", " (letzter Titel-Eintrag)"));
        return;
    }
    AppendText(out, cap, Say(in, " (last item under Title)", " (letzter Eintrag unter Titel)"));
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
    if (disc->EpisodeCount >= 2) {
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

int DiscPalMode(const Plan& plan)
{
    const DiscTitleSet* set = plan.Streams;
    if (set == NULL || set->Standard == kStandardUnknown)
        return -1;
    return set->Standard == kStandardPal ? 1 : 0;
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
    plan->EpisodesChosen = in.TitleInt == kEpisodesIndex && WithEpisodes(plan->Disc) != NULL;
    plan->OfferedEpisodes = 0;
    plan->OutputFile[0] = '\0';
    CopyText(plan->Label, sizeof plan->Label, in.Label);
    ComposeText(in, plan);
    PlanItems(plan);
    FormatEpisodesItem(WithEpisodes(plan->Disc), plan->OfferedEpisodes, PlanWords(in.German),
                       plan->EpisodesItem, sizeof plan->EpisodesItem);
    ComposeStatus(in, *plan, plan->Status, sizeof plan->Status);
    FindOffDiscTitle(in, plan);
    // The Episodes item plays from the first episode on, as a player does.
    const int playTitle = in.TitleInt == kEpisodesIndex ? plan->FollowedTitle + 1 : in.TitleInt;
    ComposePlaySource(in.VideoFile, plan->Drive, playTitle, plan->PlaySource,
                      sizeof plan->PlaySource);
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
    EpisodeOutputPath(plan.Method, folder, plan.Label, plan.Items[index].Title, out, cap);
}

int PlanItemOfTitle(const Plan& plan, int vlcTitle)
{
    for (int i = 0; i < plan.ItemCount && plan.ItemCount > 1; ++i) {
        if (plan.Items[i].Title == vlcTitle + 1)
            return i;
    }
    return -1;
}

int PlanPercent(const Plan& plan, int item, int itemPercent)
{
    int lengths[kMaxDiscTitles];
    for (int i = 0; i < plan.ItemCount; ++i)
        lengths[i] = plan.Items[i].Milliseconds;
    return SetPercent(lengths, plan.ItemCount, item, itemPercent);
}

bool PlanWritesMp4(const Plan& plan)
{
    return plan.Method == 2 || plan.Method == 3;
}
