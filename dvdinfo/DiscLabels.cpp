/*
 * Turns the tables of a read disc into short list texts: titles, episodes, audio tracks and
 * subtitles. An item formatter first writes its bare number, or an empty text for the episodes,
 * then looks up what the disc tells and returns early where it tells nothing, so the caller's
 * buffer holds a usable item either way. The text grows by appending within cap. StreamsOfTitle
 * picks the title set whose streams the audio and subtitle items then describe. Nothing is kept
 * between calls.
 */
#include "dvdinfo/DiscLabels.h"

#include <string.h>

#include "text/TextOps.h"

namespace {

const char kNoLanguage[] = "--";

void FormatNumber(int number, char* out, size_t cap)
{
    // Empties the buffer first, since the append goes behind whatever text is there.
    CopyText(out, cap, "");
    AppendFormattedInt(out, cap, "%i", number);
}

void AppendLanguage(const char* language, char* out, size_t cap)
{
    AppendText(out, cap, "  ");
    AppendText(out, cap, language[0] != '\0' ? language : kNoLanguage);
}

const char* CodingName(int coding)
{
    switch (coding) {
    case kCodingAc3: return "AC-3";
    case kCodingMpeg1: return "MPEG-1";
    case kCodingMpeg2: return "MPEG-2";
    case kCodingLpcm: return "LPCM";
    case kCodingDts: return "DTS";
    case kCodingSdds: return "SDDS";
    // The reserved codings 1 and 5 end here.
    default: return "?";
    }
}

bool IsMpeg(int coding)
{
    return coding == kCodingMpeg1 || coding == kCodingMpeg2;
}

// The numbers, runs of three and more consecutive ones as "2-5", the others
// between separators; whole pieces only, the separator and "..." where the
// rest does not fit.
void AppendNumbers(const unsigned char* numbers, int count, const char* separator, char* out,
                   size_t cap)
{
    // The ending for a cut list, built once because its length also decides below whether a piece
    // still fits.
    char more[16];
    CopyText(more, sizeof more, separator);
    AppendText(more, sizeof more, "...");
    for (int i = 0; i < count;) {
        int run = 1;
        while (i + run < count && numbers[i + run] == numbers[i] + run)
            ++run;
        // A pair stays two numbers: 2, 3, 5, 6, 7 with "+" gives "2+3+5-7".
        if (run < 3)
            run = 1;
        char piece[32] = "";
        if (i > 0)
            AppendText(piece, sizeof piece, separator);
        AppendFormattedInt(piece, sizeof piece, "%i", numbers[i]);
        if (run > 1)
            AppendFormattedInt(piece, sizeof piece, "-%i", numbers[i + run - 1]);
        const bool last = i + run == count;
        // Unless it is the last, a piece must leave room for the separator and "..." behind it, so
        // a later piece that does not fit can still be replaced by them. With "+" that is 4
        // characters; the >= keeps one more for the NUL. Text already in out counts too.
        if (strlen(out) + strlen(piece) + (last ? 0 : strlen(more)) >= cap) {
            AppendText(out, cap, more);
            return;
        }
        AppendText(out, cap, piece);
        i += run;
    }
}

}  // namespace

// The pointer leads into disc itself, so it holds only as long as disc does.
const DiscTitle* KnownTitle(const DiscInfo* disc, int number)
{
    if (disc == NULL || !disc->Read || number < 1 || number > disc->TitleCount ||
        number > kMaxDiscTitles)
        return NULL;
    const DiscTitle& title = disc->Titles[number - 1];
    return title.Known ? &title : NULL;
}

void FormatLength(int seconds, char* out, size_t cap)
{
    if (seconds < 0)
        seconds = 0;
    // The hours are not padded, minutes and seconds get two digits: 3725 gives "1:02:05".
    CopyText(out, cap, "");
    AppendFormattedInt(out, cap, "%i:", seconds / 3600);
    int minutes = seconds / 60 % 60;
    int rest = seconds % 60;
    AppendFormattedInt(out, cap, minutes < 10 ? "0%i:" : "%i:", minutes);
    AppendFormattedInt(out, cap, rest < 10 ? "0%i" : "%i", rest);
}

void FormatMinutes(int seconds, char* out, size_t cap)
{
    if (seconds < 0)
        seconds = 0;
    // Rounds before splitting off the hours, so the carry reaches them: 3570 seconds make 60
    // minutes, "1:00", while 3569 make "0:59".
    const int minutes = (seconds + 30) / 60;
    CopyText(out, cap, "");
    AppendFormattedInt(out, cap, "%i:", minutes / 60);
    AppendFormattedInt(out, cap, minutes % 60 < 10 ? "0%i" : "%i", minutes % 60);
}

void FormatTitleItem(const DiscInfo* disc, int number, const DiscWords& words, char* out,
                     size_t cap)
{
    FormatNumber(number, out, cap);
    const DiscTitle* title = KnownTitle(disc, number);
    if (title == NULL)
        return;
    char length[32];
    FormatLength(title->Seconds, length, sizeof length);
    AppendText(out, cap, "  ");
    AppendText(out, cap, length);
    if (title->Partial) {
        AppendText(out, cap, " ");
        AppendText(out, cap, words.Part);
    }
    AppendFormattedInt(out, cap, "  %i", title->Chapters);
    AppendText(out, cap, words.Chapters);
    if (LongestDiscTitle(disc) == number) {
        AppendText(out, cap, "  ");
        AppendText(out, cap, words.Longest);
    }
    // A duplicate is named as such even if it also has parts; only one of the two endings is
    // written.
    if (title->DuplicateOf > 0) {
        AppendFormattedInt(out, cap, "  = %i", title->DuplicateOf);
    } else if (title->PartCount > 0) {
        AppendText(out, cap, "  = ");
        AppendNumbers(title->Parts, title->PartCount, "+", out, cap);
    }
}

void FormatEpisodesItem(const DiscInfo* disc, int count, const DiscWords& words, char* out,
                        size_t cap)
{
    CopyText(out, cap, "");
    if (disc == NULL || !disc->Read)
        return;
    // A series in one title numbers its episodes from 1.
    unsigned char numbers[kMaxChainChapters];
    const unsigned char* episodes = disc->Episodes;
    int total = disc->EpisodeCount;
    // Episodes that are whole titles take precedence; chapter episodes count only where there are
    // fewer than two of those. The upper bound of 255 keeps i + 1 within an unsigned char.
    if (total < 2 && disc->ChapterEpisodeCount >= 2 && disc->ChapterEpisodeCount <= kMaxChainChapters) {
        total = disc->ChapterEpisodeCount;
        for (int i = 0; i < total; ++i)
            numbers[i] = static_cast<unsigned char>(i + 1);
        episodes = numbers;
    }
    if (total < 2 || total > kMaxChainChapters)
        return;
    if (count > total)
        count = total;
    AppendText(out, cap, words.Episodes);
    AppendText(out, cap, " ");
    AppendNumbers(episodes, count, ", ", out, cap);
}

const DiscTitleSet* StreamsOfTitle(const DiscInfo* disc, int titleNumber)
{
    // No title chosen counts as title 1.
    if (titleNumber < 1)
        titleNumber = 1;
    if (disc == NULL || !disc->Read || titleNumber > disc->TitleCount ||
        titleNumber > kMaxDiscTitles)
        return NULL;
    // Known is not asked for: the set number holds even for a title whose own data was damaged, so
    // its streams can still be named.
    int set = disc->Titles[titleNumber - 1].TitleSet;
    if (set < 1 || set > kMaxTitleSets || !disc->TitleSets[set - 1].Read)
        return NULL;
    return &disc->TitleSets[set - 1];
}

int AudioStreamOfTrack(const DiscTitleSet* streams, int track)
{
    if (streams == NULL || track < 0)
        return -1;
    int count = streams->AudioCount < kMaxAudioStreams ? streams->AudioCount : kMaxAudioStreams;
    int counted = 0;
    // The other codings first, then the MPEG streams.
    for (int pass = 0; pass < 2; ++pass) {
        bool mpegPass = pass == 1;
        for (int stream = 0; stream < count; ++stream) {
            if (IsMpeg(streams->Audio[stream].Coding) != mpegPass)
                continue;
            if (counted == track)
                return stream;
            ++counted;
        }
    }
    return -1;
}

void FormatAudioItem(const DiscTitleSet* streams, int number, char* out, size_t cap)
{
    FormatNumber(number, out, cap);
    // The item shows the track number, but language, coding and channels come from the stream that
    // track maps to, which may have another index.
    int stream = AudioStreamOfTrack(streams, number);
    if (stream < 0)
        return;
    const DiscAudio& audio = streams->Audio[stream];
    AppendLanguage(audio.Language, out, cap);
    AppendText(out, cap, "  ");
    AppendText(out, cap, CodingName(audio.Coding));
    AppendFormattedInt(out, cap, "  %ich", audio.Channels);
}

void FormatSubtitleItem(const DiscTitleSet* streams, int number, char* out, size_t cap)
{
    FormatNumber(number, out, cap);
    // Unlike audio, the number is the index in the set's table, with no reordering.
    if (streams == NULL || number < 0 || number >= streams->SubpictureCount ||
        number >= kMaxSubpictureStreams)
        return;
    AppendLanguage(streams->Subpictures[number].Language, out, cap);
}
