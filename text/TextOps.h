// Text primitives over NUL-terminated 8-bit texts in fixed-capacity buffers,
// used by every layer. A capacity counts bytes including the NUL; every write
// is cut at it, and while texts are UTF-8 a cut never splits a character.
#pragma once
#include <stddef.h>

enum {
    kWorkTextCap = 8192,  // the work buffer of ReplaceText and of the 720p edit
    kTextNotFound = -1,
    // MAX_PATH less its NUL: the longest path, in UTF-16 units.
    kMaxPathUnits = 259,
    // A path in whatever code page runs: 259 units are at most 777 bytes of
    // UTF-8 (three a unit; a pair of units, for a character beyond the Basic
    // Multilingual Plane, is four), with room for a backslash or a file name
    // behind it, and the NUL.
    kPathTextCap = 1025
};

// Whether texts are UTF-8 (the program runs with that code page) or in a
// code page of one byte a character. Set once at start-up.
void SetTextsAreUtf8(bool utf8);
bool TextsAreUtf8();
// How many of text's first length bytes to keep so that no UTF-8 character
// is cut in two: length, or less when the bytes end inside a character.
size_t WholeCharacters(const char* text, size_t length);
// text, a Windows-1252 text, in UTF-8, cut at cap; returns the bytes the
// whole of it needs without the NUL.
size_t Cp1252ToUtf8(const char* text, char* out, size_t cap);
// A built-in text, written in the code in Windows-1252, in the code page that
// runs: the text itself, or while texts are UTF-8 its UTF-8 form. Only for
// texts of static storage that never change: each form is made once, on the
// thread of the window.
const char* BuiltInText(const char* text);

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
// The same for every occurrence in the text as it was: a replacement is
// never searched again.
void ReplaceAllText(char* text, size_t cap, const char* find, const char* replacement);
// path without its last backslash and what follows it, cut at cap.
void FolderOfPath(const char* path, char* out, size_t cap);
// ReplaceAllText where every is set, ReplaceText otherwise.
void ReplaceOccurrences(char* text, size_t cap, const char* find, const char* replacement,
                        bool every);
