// Pure text functions over NUL-terminated 8-bit texts in fixed-capacity buffers.
// A capacity counts bytes including the NUL; every write is cut at it.
#pragma once
#include <stddef.h>

enum {
    kWorkTextCap = 8192,  // the work buffers of ReplaceText and Toggle720p
    kTextNotFound = -1
};

// Copies or appends src, cut at the capacity of dst. Both return dst.
char* CopyText(char* dst, size_t cap, const char* src);
char* AppendText(char* dst, size_t cap, const char* src);
// Appends value formatted with a pattern holding one "%i".
char* AppendFormattedInt(char* dst, size_t cap, const char* pattern, int value);

// Position of the first occurrence of sub in text, or kTextNotFound.
int FindText(const char* text, const char* sub);
// The same with the 26 ASCII letters folded; every other byte compared as it is.
int FindTextNoCase(const char* text, const char* sub);
// Replaces the first occurrence of find (ASCII letters folded) by replacement,
// in place; the result is cut at cap.
void ReplaceText(char* text, size_t cap, const char* find, const char* replacement);
// Writes into out (kWorkTextCap bytes) text with the 720p pair exchanged.
void Toggle720p(const char* text, char* out);
