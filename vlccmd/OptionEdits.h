// The text edits behind the four option controls. Each edits text in place,
// cut at cap, but for the 720p one, which writes a copy. Each edits the first
// chain of a text, or with everyItem the chain of every item of a text of
// several.
#pragma once
#include <stddef.h>

// What the NTSC state of the PAL box writes as the frame rate: 23.976 as it
// always has (methods 2 and 4), the source's own rate (no fps=, which keeps
// every frame of 29.97 video), or the film's 24000/1001 (every film frame
// once).
enum { kNtscRateAsBefore = 0, kNtscRateSource = 1, kNtscRateFilm = 2 };

// The picture's options, each with the blank that goes ahead of it.
extern const char kDeinterlacer[];     // the deinterlacer
extern const char kDeinterlaceMode[];  // its mode, named behind it
extern const char kKeptFields[];       // an MPEG-2's fields kept interlaced

// Inserts (on) or removes the deinterlacer of mode ("yadif", "ivtc") ahead
// of the transcode chain; where the chain keeps its fields interlaced
// (keepsFields), that option gives way to the deinterlacer and comes back.
void EditDeinterlace(char* text, size_t cap, bool on, bool everyItem = false,
                     const char* mode = "yadif", bool keepsFields = false);
// Exchanges the AAC audio settings for the AC-3 ones (on) or back.
void EditAc3(char* text, size_t cap, bool on, bool everyItem = false);
// Writes into out (kWorkTextCap bytes) text with the 720p pair exchanged.
void Toggle720p(const char* text, char* out, bool everyItem = false);
// Brings frame rate and picture size in line with palMode: 1 PAL, 0 NTSC
// (its frame rate as ntscRate says), 2 no frame rate; other values change
// nothing.
void EditPalMode(char* text, size_t cap, int palMode, bool everyItem = false,
                 int ntscRate = kNtscRateAsBefore);
// The audio settings that methods 2 and 3 write behind "acodec=".
const char* AudioCodecSpecFor(bool useAc3);
// True for an audio-only chain, which has no picture to deinterlace.
bool IsAudioOnlyText(const char* text);
