// What a conversion shows while and after VLC runs: VLC's web interface on
// the loopback address for its position, and the size of what it wrote.
#pragma once
#include <stddef.h>

enum {
    // The options with a port of five digits and a password of 64 characters.
    kHttpOptionsCap = 160,
    // The request with the same port and password.
    kStatusRequestCap = 320,
    kSizeTextCap = 32,
    kIndexNoteCap = 256,  // the longest note, in UTF-8
    kMaxAnswerBody = 1 << 20,  // a Content-Length beyond any answer of VLC's
    kNoPercent = -1
};

// "--extraintf=http --http-host=127.0.0.1 --http-port=PORT --http-password=PASSWORD ",
// cut at cap; port is a TCP port, at most 65535. The password is put as it
// is: it must need no quoting.
void ComposeHttpOptions(unsigned port, const char* password, char* out, size_t cap);
// The HTTP request for VLC's status, with basic authentication of an empty
// user name and password.
void ComposeStatusRequest(unsigned port, const char* password, char* out, size_t cap);
// text in base64, cut at cap.
void EncodeBase64(const char* text, char* out, size_t cap);
// Base64's 64 digits: the letters, the decimal digits, '+' and '/'.
extern const char kBase64Digits[65];
// The percentage of the "position" (0 to 1) in VLC's answer to that request,
// its first length bytes: a status 200 and an object whose own "position"
// member is a number above 0. kNoPercent otherwise.
int ParseStatusPercent(const char* response, size_t length);
// The same in ten-thousandths (0 to 10000).
int ParseStatusPosition(const char* response, size_t length);
// How far a run of count items of the given lengths (any unit) has come, in
// percent, when item (from 0) is itemPercent done: the items before it whole,
// it in part. itemPercent as it is where the lengths or the item are not known.
int SetPercent(const int* lengths, int count, int item, int itemPercent);
// The title VLC plays, counted from 0 as its DVD reader counts them (title
// n of a disc is n - 1), from the "title" of the "information" object of
// its status answer; -1 when there is none.
int ParseStatusTitle(const char* response, size_t length);
// How long the answer that the first length bytes of response begin is, as
// its head and Content-Length say, when all of it is there; 0 otherwise.
size_t WholeAnswerLength(const char* response, size_t length);
// Whether the server leaves the connection open after this answer: HTTP/1.1
// without a Connection field (VLC 3 sends "close" when it will close).
bool AnswerKeepsConnection(const char* response, size_t length);
// "12.3 MB", "512.0 KB", "4.4 GB" (1,024 a step), with a decimal comma when
// asked; cut at cap.
void FormatByteSize(unsigned long long bytes, bool decimalComma, char* out, size_t cap);
// Appends to the "Written: ..." line, cut at cap, that the index of
// filesLeft of the files written (files) could not be completed, in English
// or German, in the code page that runs; nothing when filesLeft is 0.
void AppendIndexNote(int filesLeft, int files, bool german, char* text, size_t cap);
