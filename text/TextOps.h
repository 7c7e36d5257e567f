// Text primitives over NUL-terminated 8-bit texts in fixed-capacity buffers,
// used by every layer. A capacity counts bytes including the NUL; every write
// is cut at it.
#pragma once
#include <stddef.h>

enum {
    kWorkTextCap = 8192,  // the work buffer of ReplaceText and of the 720p edit
    kTextNotFound = -1
};

// Copies or appends src, cut at the capacity of dst. Both return dst.
char* CopyText(char* dst, size_t cap, const char* src);
char* AppendText(char* dst, size_t cap, const char* src);
// Appends pattern with its one "%i" replaced by value in decimal.
char* AppendFormattedInt(char* dst, size_t cap, const char* pattern, int value);

// Position of the first occurrence of sub in text, or kTextNotFound.
int FindText(const char* text, const char* sub);
// The same with the 26 ASCII letters folded; every other byte compared as it is.
int FindTextNoCase(const char* text, const char* sub);
// Replaces the first occurrence of find (ASCII letters folded) by replacement,
// in place; the result is cut at cap.
void ReplaceText(char* text, size_t cap, const char* find, const char* replacement);
