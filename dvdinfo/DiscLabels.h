// The texts that tell what each number of the title, audio and subtitle
// lists is on a disc that has been read. Without a disc (NULL), or for a
// number the disc does not describe, an item is the bare number.
#pragma once
#include <stddef.h>

#include "dvdinfo/DiscInfo.h"

enum {
    kListItemCap = 64,  // the longest item, "64  99:59:59  99 Kap.  längster" in UTF-8, fits
    kDiscStatusCap = 128
};

// The words of the interface language: " ch." and "longest", or " Kap." and
// "längster", in the code page that runs.
struct DiscWords {
    const char* Chapters;
    const char* Longest;
};

// seconds as h:mm:ss.
void FormatLength(int seconds, char* out, size_t cap);
// The title list's item of number: "n  h:mm:ss  c ch." for a known title,
// with "  longest" behind for the longest.
void FormatTitleItem(const DiscInfo* disc, int number, const DiscWords& words, char* out,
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
