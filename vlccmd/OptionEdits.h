// The text edits behind the four option controls. Each edits text in place,
// cut at cap, but for the 720p one, which writes a copy. Each edits the first
// chain of a text, or with everyItem the chain of every item of a text of
// several.
#pragma once
#include <stddef.h>

// Inserts (on) or removes the deinterlace option ahead of the transcode chain.
void EditDeinterlace(char* text, size_t cap, bool on, bool everyItem = false);
// Exchanges the AAC audio settings for the AC-3 ones (on) or back.
void EditAc3(char* text, size_t cap, bool on, bool everyItem = false);
// Writes into out (kWorkTextCap bytes) text with the 720p pair exchanged.
void Toggle720p(const char* text, char* out, bool everyItem = false);
// Brings frame rate and picture size in line with palMode: 1 PAL, 0 NTSC,
// 2 no frame rate; other values change nothing.
void EditPalMode(char* text, size_t cap, int palMode, bool everyItem = false);
// The audio settings that methods 2 and 3 write behind "acodec=".
const char* AudioCodecSpecFor(bool useAc3);
// True for an audio-only chain, which has no picture to deinterlace.
bool IsAudioOnlyText(const char* text);
