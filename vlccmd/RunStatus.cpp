#include "vlccmd/RunStatus.h"

#include <string.h>

#include "text/TextOps.h"

const char kBase64Digits[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

size_t SkipBlanks(const char* text, size_t at, size_t length)
{
    while (at < length && IsBlank(text[at]))
        ++at;
    return at;
}

// Saturating, for counts of digits and exponents from outside.
int Bounded(int value)
{
    // With values held to 100,000, exponent * 10 + 9 reaches 1,000,009 at most before it is cut
    // again, so a long run of digits cannot overflow an int.
    return value > 100000 ? 100000 : (value < -100000 ? -100000 : value);
}

// The JSON number at text[at] in hundredths (decimals 2) or ten-thousandths
// (4), floored and at most the whole; kNoPercent when it is not above 0, or
// not a number ended within length (a cut answer would read a shorter one).
// Worked out in decimal digits: the value is 0.D times 10 to the power
// point, D its first significant digits.
int ReadScaled(const char* text, size_t at, size_t length, int decimals)
{
    const bool negative = at < length && text[at] == '-';
    if (negative)
        ++at;
    if (at >= length || !IsDigit(text[at]))
        return kNoPercent;
    char digits[5] = {'0', '0', '0', '0', '0'};
    const int most = decimals + 1;  // the digits of the whole, 1 at most
    int kept = 0;
    int point = 0;
    bool fraction = false;
    for (; at < length; ++at) {
        const char c = text[at];
        if (c == '.' && !fraction) {
            fraction = true;
            if (at + 1 >= length || !IsDigit(text[at + 1]))
                return kNoPercent;
            continue;
        }
        if (!IsDigit(c))
            break;
        const bool leadingZero = kept == 0 && c == '0';
        if (!leadingZero && kept < most)
            digits[kept++] = c;
        // A leading zero of the fraction moves the point down, a digit of
        // the whole up.
        if (fraction == leadingZero)
            point = Bounded(point + (fraction ? -1 : 1));
    }
    if (at < length && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        const bool down = at < length && text[at] == '-';
        if (at < length && (text[at] == '-' || text[at] == '+'))
            ++at;
        if (at >= length || !IsDigit(text[at]))
            return kNoPercent;
        int exponent = 0;
        for (; at < length && IsDigit(text[at]); ++at)
            exponent = Bounded(exponent * 10 + (text[at] - '0'));
        point = Bounded(point + (down ? -exponent : exponent));
    }
    if (at >= length || !(IsBlank(text[at]) || text[at] == ',' || text[at] == '}'))
        return kNoPercent;
    if (negative || kept == 0)
        return kNoPercent;
    // The hundredths (ten-thousandths) are the first point + decimals digits of D.
    int full = 1;
    for (int i = 0; i < decimals; ++i)
        full *= 10;
    const int whole = point + decimals;
    if (whole <= 0)
        return 0;
    if (whole > most)
        return full;
    int scaled = 0;
    for (int i = 0; i < whole; ++i)
        scaled = scaled * 10 + (digits[i] - '0');
    return scaled > full ? full : scaled;
}

// The index after the string that starts with the quote at text[at], or
// length when it is not closed.
size_t SkipString(const char* text, size_t at, size_t length)
{
    // The character after a backslash is passed over, so an escaped quote does not end the string.
    for (++at; at < length; ++at) {
        if (text[at] == '\\')
            ++at;
        else if (text[at] == '"')
            return at + 1;
    }
    return length;
}

// Where the body of a "200" answer starts, or length.
size_t BodyOfOkAnswer(const char* response, size_t length)
{
    const char status[] = "HTTP/1.";
    const size_t statusLength = sizeof status - 1;
    // "HTTP/1.1 200" is 12 bytes; the byte at index 12 must end the code, so 2000 is not taken for
    // 200.
    const size_t codeEnd = statusLength + 5;
    if (length <= codeEnd || memcmp(response, status, statusLength) != 0 ||
        !IsDigit(response[statusLength]) || memcmp(response + statusLength + 1, " 200", 4) != 0 ||
        (response[codeEnd] != ' ' && response[codeEnd] != '\r'))
        return length;
    for (size_t at = codeEnd; at + 4 <= length; ++at) {
        if (memcmp(response + at, "\r\n\r\n", 4) == 0)
            return at + 4;
    }
    return length;
}

// Where the value of the member name (quoted) of the object at text[at]
// starts: its own member, not one of an object inside it, nor a string's
// words; length when it has none.
size_t MemberValue(const char* text, size_t at, size_t length, const char* name)
{
    if (at >= length || text[at] != '{')
        return length;
    const size_t nameLength = strlen(name);
    int depth = 0;
    while (at < length) {
        const char c = text[at];
        if (c == '"') {
            const size_t end = SkipString(text, at, length);
            // name carries its quotes, so equal length and bytes mean that the whole string
            // matches. A string value with the same words is told from a member name by the colon,
            // which only a name has behind it.
            const bool named = depth == 1 && end - at == nameLength && memcmp(text + at, name, nameLength) == 0;
            at = SkipBlanks(text, end, length);
            if (named && at < length && text[at] == ':')
                return SkipBlanks(text, at + 1, length);
            continue;
        }
        if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']')
            --depth;
        if (depth <= 0)
            return length;
        ++at;
    }
    return length;
}

// Folds text only: lower must already be in lower case, and text must have count bytes to read.
bool SameNoCase(const char* text, const char* lower, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

// Where the value of the header field name (lower case, with its colon)
// starts in the head of head bytes; 0 when the head has no such field.
size_t HeaderValue(const char* response, size_t head, const char* name)
{
    const size_t nameLength = strlen(name);
    for (size_t at = 0; at + 2 + nameLength <= head; ++at) {
        // Matching from the line break on keeps a name from being found inside another field's
        // name or value. No value can start at 0, which leaves 0 free to mean none.
        if (response[at] == '\r' && response[at + 1] == '\n' &&
            SameNoCase(response + at + 2, name, nameLength))
            return SkipBlanks(response, at + 2 + nameLength, head);
    }
    return 0;
}

}  // namespace

void ComposeHttpOptions(unsigned port, const char* password, char* out, size_t cap)
{
    CopyText(out, cap, "--extraintf=http --http-host=127.0.0.1 --http-port=");
    AppendFormattedInt(out, cap, "%i", static_cast<int>(port));
    AppendText(out, cap, " --http-password=");
    AppendText(out, cap, password);
    AppendText(out, cap, " ");
}

void EncodeBase64(const char* text, char* out, size_t cap)
{
    CopyText(out, cap, "");
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    const size_t length = strlen(text);
    for (size_t at = 0; at < length; at += 3) {
        const size_t left = length - at;
        const unsigned bits = (in[at] << 16) | (left > 1 ? in[at + 1] << 8 : 0) |
                              (left > 2 ? in[at + 2] : 0);
        char group[5];
        group[0] = kBase64Digits[(bits >> 18) & 63];
        group[1] = kBase64Digits[(bits >> 12) & 63];
        group[2] = left > 1 ? kBase64Digits[(bits >> 6) & 63] : '=';
        group[3] = left > 2 ? kBase64Digits[bits & 63] : '=';
        group[4] = '\0';
        AppendText(out, cap, group);
    }
}

void ComposeStatusRequest(unsigned port, const char* password, char* out, size_t cap)
{
    char credentials[kStatusRequestCap];
    CopyText(credentials, sizeof credentials, ":");
    AppendText(credentials, sizeof credentials, password);
    char encoded[kStatusRequestCap];
    EncodeBase64(credentials, encoded, sizeof encoded);
    // HTTP/1.1 without a Connection header is the one request VLC 3 answers
    // without closing the connection.
    CopyText(out, cap, "GET /requests/status.json HTTP/1.1\r\nHost: 127.0.0.1:");
    AppendFormattedInt(out, cap, "%i", static_cast<int>(port));
    AppendText(out, cap, "\r\nAuthorization: Basic ");
    AppendText(out, cap, encoded);
    AppendText(out, cap, "\r\n\r\n");
}

namespace {

int ParsePosition(const char* response, size_t length, int decimals)
{
    const size_t body = SkipBlanks(response, BodyOfOkAnswer(response, length), length);
    const size_t at = MemberValue(response, body, length, "\"position\"");
    return at < length ? ReadScaled(response, at, length, decimals) : kNoPercent;
}

}  // namespace

int ParseStatusPercent(const char* response, size_t length)
{
    return ParsePosition(response, length, 2);
}

int ParseStatusPosition(const char* response, size_t length)
{
    return ParsePosition(response, length, 4);
}

int ParseStatusTitle(const char* response, size_t length)
{
    const size_t body = SkipBlanks(response, BodyOfOkAnswer(response, length), length);
    // Two lookups, as MemberValue sees only an object's own members: first the inner object, then
    // its title. A title elsewhere in the answer is not taken.
    const size_t information = MemberValue(response, body, length, "\"information\"");
    size_t at = MemberValue(response, information, length, "\"title\"");
    int title = 0;
    const size_t first = at;
    // Stops once the value reaches 100,000, long before an int overflows; a digit still standing
    // there fails the check below and gives -1. So does a title in quotes, where no digit is read.
    for (; at < length && IsDigit(response[at]) && title < 100000; ++at)
        title = title * 10 + (response[at] - '0');
    if (at == first || at >= length || !(IsBlank(response[at]) || response[at] == ',' ||
                                         response[at] == '}'))
        return -1;
    return title;
}

size_t WholeAnswerLength(const char* response, size_t length)
{
    size_t head = 0;
    for (size_t at = 0; at + 4 <= length && head == 0; ++at) {
        if (memcmp(response + at, "\r\n\r\n", 4) == 0)
            head = at + 4;
    }
    const size_t field = HeaderValue(response, head, "content-length:");
    if (head == 0 || field == 0)
        return 0;
    size_t body = 0;
    size_t at = field;
    // The limit keeps the sum small; a digit left over is not the CR asked for below, so an
    // overlong length gives 0.
    for (; at < head && IsDigit(response[at]) && body < kMaxAnswerBody; ++at)
        body = body * 10 + static_cast<size_t>(response[at] - '0');
    // Bytes beyond the answer are allowed. A head of 100 bytes with Content-Length 300 gives 0 up
    // to 399 bytes received and 400 from then on.
    if (at == field || response[at] != '\r' || head + body > length)
        return 0;
    return head + body;
}

bool AnswerKeepsConnection(const char* response, size_t length)
{
    size_t head = 0;
    for (size_t at = 0; at + 4 <= length && head == 0; ++at) {
        if (memcmp(response + at, "\r\n\r\n", 4) == 0)
            head = at + 4;
    }
    return head > 8 && memcmp(response, "HTTP/1.1 ", 9) == 0 &&
           HeaderValue(response, head, "connection:") == 0;
}

// Weights each item by its length: for lengths 60, 30, 30 and item 1 half done, 60 + 15 of 120 is
// 62.5, cut to 62. A single length that is not above 0 makes the total useless, so the item's own
// percentage is returned.
int SetPercent(const int* lengths, int count, int item, int itemPercent)
{
    if (itemPercent == kNoPercent || item < 0 || item >= count)
        return itemPercent;
    double total = 0, done = 0;
    for (int i = 0; i < count; ++i) {
        if (lengths[i] <= 0)
            return itemPercent;
        total += lengths[i];
        if (i < item)
            done += lengths[i];
    }
    done += lengths[item] * (itemPercent / 100.0);
    const int percent = static_cast<int>(done * 100 / total);
    return percent > 100 ? 100 : percent;
}

void FormatByteSize(unsigned long long bytes, bool decimalComma, char* out, size_t cap)
{
    const char* const units[] = {" KB", " MB", " GB"};
    const int lastUnit = 2;
    // Shifts, as each unit is a power of two: no 64-bit division is needed.
    int index = 0;
    unsigned long long tenths = 0;
    // Each pass works from bytes again, not from the rounded tenths, so rounding happens once.
    // 1,536 bytes are 1 KB and a rest of 512: 10 + 5 tenths, "1.5 KB".
    for (;; ++index) {
        const int shift = 10 * (index + 1);
        const unsigned long long whole = bytes >> shift;
        const unsigned long long rest = bytes & ((1ull << shift) - 1);
        tenths = whole * 10 + ((rest * 10 + (1ull << (shift - 1))) >> shift);
        // 1,023.96 KB rounds to 1,024.0: that is 1.0 MB.
        if (tenths < 10240 || index == lastUnit)
            break;
    }
    // Held to 32 bits so that a tenth of it fits the int that is formatted.
    const unsigned shown = tenths > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned>(tenths);
    CopyText(out, cap, "");
    AppendFormattedInt(out, cap, "%i", static_cast<int>(shown / 10));
    AppendText(out, cap, decimalComma ? "," : ".");
    AppendFormattedInt(out, cap, "%i", static_cast<int>(shown % 10));
    AppendText(out, cap, units[index]);
}

void AppendIndexNote(int filesLeft, int files, bool german, char* text, size_t cap)
{
    if (filesLeft <= 0)
        return;
    // Windows-1252, as the program's built-in texts are written.
    char note[kIndexNoteCap] = "";
    if (files > 1)
        AppendFormattedInt(note, sizeof note,
                           german ? " (bei %i davon konnte der Index nicht erg\xE4nzt werden: "
                                  : " (the index of %i of them could not be completed: ",
                           filesLeft);
    else
        CopyText(note, sizeof note,
                 german ? " (der Index der Datei konnte nicht erg\xE4nzt werden: "
                        : " (its index could not be completed: ");
    AppendText(note, sizeof note,
               german ? "ein Browser kann beim Springen an eine Stelle ein falsches Bild zeigen)"
                      : "seeking in a browser may show the wrong picture)");
    char utf8[kIndexNoteCap];
    if (TextsAreUtf8())
        Cp1252ToUtf8(note, utf8, sizeof utf8);
    AppendText(text, cap, TextsAreUtf8() ? utf8 : note);
}
