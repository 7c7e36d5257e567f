// The texts that tell what each number of the title, audio and subtitle
// lists is on a disc that has been read. Without a disc (NULL), or for a
// number the disc does not describe, an item is the bare number.
#pragma once
#include <stddef.h>

#include "dvdinfo/DiscInfo.h"

enum {
    // The longest item, "64  99:59:59  999 Kap.  längster" in UTF-8, fits with
    // room for what it plays of other titles.
    kListItemCap = 96,
    kDiscStatusCap = 128
};

// The words of the interface language: " ch.", "longest", "Episodes" and
// "(part)", or " Kap.", "längster", "Folgen" and "(Teil)", in the code page
// that runs.
struct DiscWords {
    const char* Chapters;
    const char* Longest;
    const char* Episodes;
    const char* Part;
};

// Title number (from 1) of a read disc, where the disc describes it; NULL
// otherwise.
const DiscTitle* KnownTitle(const DiscInfo* disc, int number);
// seconds as h:mm:ss.
void FormatLength(int seconds, char* out, size_t cap);
// seconds as h:mm, rounded to the minute.
void FormatMinutes(int seconds, char* out, size_t cap);
// The title list's item of number: "n  h:mm:ss  c ch." for a known title
// ("n  h:mm:ss (part)  c ch." for one whose chapters lie in several program
// chains: the length and what VLC converts are its first chain's), with
// "  longest" behind for the longest, and what it repeats: "  = 2" for a
// duplicate of title 2, "  = 2-5" (or "  = 2+4+7") for a "play all".
void FormatTitleItem(const DiscInfo* disc, int number, const DiscWords& words, char* out,
                     size_t cap);
// The title list's last item on a disc with episodes: "Episodes 2-5" (runs
// of three and more as ranges, "Episodes 2, 4, 7" otherwise) for the first
// count of them, a series in one title's "Episodes 1-6"; empty where there
// are none.
void FormatEpisodesItem(const DiscInfo* disc, int count, const DiscWords& words, char* out,
                        size_t cap);
// The title set whose streams the audio and subtitle lists name: that of
// the chosen title (titleNumber from 1), or title 1's when none is chosen;
// NULL when the disc does not describe it.
const DiscTitleSet* StreamsOfTitle(const DiscInfo* disc, int titleNumber);
// Which of the set's audio streams VLC takes for :audio-track=track: VLC 3
// counts the streams of other codings (AC-3, LPCM, DTS...) first and the
// MPEG ones after them, each in the set's order. -1 for none.
int AudioStreamOfTrack(const DiscTitleSet* streams, int track);
// "k  de  AC-3  6ch": the stream that :audio-track=k takes.
void FormatAudioItem(const DiscTitleSet* streams, int number, char* out, size_t cap);
// "k  de" for subpicture stream k of the set.
void FormatSubtitleItem(const DiscTitleSet* streams, int number, char* out, size_t cap);
