#include "text/TextOps.h"

#include <string.h>

namespace {

bool Utf8Texts = false;

bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Unicode of the bytes 0x80 to 0x9F; the five the code page leaves
// undefined stand for themselves, as Windows maps them.
const unsigned short kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The UTF-8 bytes of a character of the Basic Multilingual Plane; their count.
size_t EncodeUtf8(unsigned code, char* bytes)
{
    // Writes no NUL. For example 0x20AC takes the last branch and becomes E2 82 AC.
    if (code < 0x80) {
        bytes[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (code >> 6));
        bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    bytes[0] = static_cast<char>(0xE0 | (code >> 12));
    bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
}

}  // namespace

void SetTextsAreUtf8(bool utf8)
{
    Utf8Texts = utf8;
}

bool TextsAreUtf8()
{
    return Utf8Texts;
}

size_t WholeCharacters(const char* text, size_t length)
{
    if (!Utf8Texts || length == 0)
        return length;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    // Steps back over the continuation bytes at the end to the lead byte, then drops that
    // character if it is incomplete. For 61 E2 82 AC cut at 3, start stops at 2; the lead E2 needs
    // 3 bytes but only 2 are there, so the result is 1. Cut at 4 it is complete and stays.
    size_t start = length;
    while (start > 0 && length - start < 4 && IsContinuation(bytes[start - 1]))
        --start;
    // Continuation bytes alone are no UTF-8 to keep whole.
    if (start == 0 || IsContinuation(bytes[start - 1]))
        return length;
    unsigned char lead = bytes[start - 1];
    size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return length - (start - 1) < need ? start - 1 : length;
}

size_t Cp1252ToUtf8(const char* text, char* out, size_t cap)
{
    // need counts the whole result without its NUL, even when out is too small, so a caller can
    // measure with cap 0, where out is not touched.
    size_t need = 0;
    size_t used = 0;
    bool full = cap == 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c) {
        unsigned code = *c >= 0x80 && *c < 0xA0 ? kCp1252High[*c - 0x80] : *c;
        char bytes[3];
        size_t n = EncodeUtf8(code, bytes);
        need += n;
        if (!full && used + n <= cap - 1) {
            memcpy(out + used, bytes, n);
            used += n;
        } else {
            // Stays set, so a later, shorter character cannot slip in behind a dropped one: 80 61
            // with cap 3 gives an empty text and returns 4.
            full = true;
        }
    }
    if (cap > 0)
        out[used] = '\0';
    return need;
}

char* CopyText(char* dst, size_t cap, const char* src)
{
    if (cap == 0)
        return dst;
    size_t n = strlen(src);
    if (n > cap - 1)
        n = WholeCharacters(src, cap - 1);
    // memmove, because src may overlap dst.
    memmove(dst, src, n);
    dst[n] = '\0';
    return dst;
}

namespace {

// strnlen, which MinGW takes from a library whose unwinding table alone
// would cost the exe a section of 512 bytes.
size_t BoundedLength(const char* text, size_t cap)
{
    size_t length = 0;
    while (length < cap && text[length] != '\0')
        ++length;
    return length;
}

}  // namespace

char* AppendText(char* dst, size_t cap, const char* src)
{
    size_t used = BoundedLength(dst, cap);
    if (used >= cap)
        return dst;
    CopyText(dst + used, cap - used, src);
    return dst;
}

namespace {

// value in decimal; unsigned arithmetic keeps INT_MIN whole.
void FormatDecimal(int value, char* out)
{
    // The longest value, -2147483648, has 10 digits; out needs 12 bytes for it, with sign and NUL.
    char digits[12];
    size_t n = 0;
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    size_t at = 0;
    if (value < 0)
        out[at++] = '-';
    while (n > 0)
        out[at++] = digits[--n];
    out[at] = '\0';
}

}  // namespace

char* AppendFormattedInt(char* dst, size_t cap, const char* pattern, int value)
{
    const char* mark = strstr(pattern, "%i");
    if (mark == NULL)
        return AppendText(dst, cap, pattern);
    char number[12];
    FormatDecimal(value, number);
    size_t used = BoundedLength(dst, cap);
    size_t head = static_cast<size_t>(mark - pattern);
    if (used >= cap)
        return dst;
    size_t room = cap - 1 - used;
    if (head > room) {
        // Nothing after a cut: the text stays a beginning of the whole.
        size_t n = WholeCharacters(pattern, room);
        memcpy(dst + used, pattern, n);
        dst[used + n] = '\0';
        return dst;
    }
    memcpy(dst + used, pattern, head);
    dst[used + head] = '\0';
    AppendText(dst, cap, number);
    return AppendText(dst, cap, mark + 2);
}

namespace {

char FoldAscii(char c)
{
    // Bytes above 0x7F stay as they are, so accented letters match only in the same case.
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// One search for both variants, so that they can never drift apart.
int FindFirst(const char* text, const char* sub, bool foldCase)
{
    size_t n = strlen(text);
    size_t m = strlen(sub);
    // Also keeps n - m below from wrapping around.
    if (m > n)
        return kTextNotFound;
    for (size_t i = 0; i < n - m + 1; ++i) {
        size_t k = 0;
        if (foldCase) {
            while (k < m && FoldAscii(text[i + k]) == FoldAscii(sub[k]))
                ++k;
        } else {
            while (k < m && text[i + k] == sub[k])
                ++k;
        }
        // An empty sub matches only where the NUL stands, at position n.
        if (k == m && (m > 0 || text[i] == '\0'))
            return static_cast<int>(i);
    }
    return kTextNotFound;
}

}  // namespace

int FindText(const char* text, const char* sub)
{
    return FindFirst(text, sub, false);
}

int FindTextNoCase(const char* text, const char* sub)
{
    return FindFirst(text, sub, true);
}

namespace {

// Appends the first length bytes of text, cut at cap between characters.
void AppendHead(char* dst, size_t cap, const char* text, size_t length)
{
    size_t used = strlen(dst);
    if (used + length > cap - 1)
        length = WholeCharacters(text, cap - 1 - used);
    memcpy(dst + used, text, length);
    dst[used + length] = '\0';
}

}  // namespace

void ReplaceOccurrences(char* text, size_t cap, const char* find, const char* replacement,
                        bool every)
{
    const size_t findLength = strlen(find);
    if (cap == 0 || FindTextNoCase(text, find) == kTextNotFound)
        return;
    // Built aside because rest still reads from text. The search goes on behind each match in the
    // original, so a replacement is never searched itself: "aXbx" with "x" replaced by "xx" gives
    // "axxbxx", or "axxbx" if every is false. An empty find appends the replacement once; without
    // the break it would match there forever.
    char work[kWorkTextCap] = "";
    const char* rest = text;
    for (int at; (at = FindTextNoCase(rest, find)) != kTextNotFound;) {
        AppendHead(work, kWorkTextCap, rest, static_cast<size_t>(at));
        AppendText(work, kWorkTextCap, replacement);
        rest += static_cast<size_t>(at) + findLength;
        // An empty find stands only at the end.
        if (!every || findLength == 0)
            break;
    }
    AppendText(work, kWorkTextCap, rest);
    CopyText(text, cap, work);
}

void ReplaceText(char* text, size_t cap, const char* find, const char* replacement)
{
    ReplaceOccurrences(text, cap, find, replacement, false);
}

void ReplaceAllText(char* text, size_t cap, const char* find, const char* replacement)
{
    ReplaceOccurrences(text, cap, find, replacement, true);
}

void FolderOfPath(const char* path, char* out, size_t cap)
{
    char work[kPathTextCap];
    CopyText(work, sizeof work, path);
    // A backslash in the first place is kept: "\\Film.vob" stays whole.
    for (size_t i = strlen(work); i > 1; --i) {
        if (work[i - 1] == '\\') {
            work[i - 1] = '\0';
            break;
        }
    }
    CopyText(out, cap, work);
}

namespace {

// The UTF-8 forms of the built-in texts, each made once, when first wanted.
enum { kFormSlots = 128, kFormBytes = 16384 };

struct TextForms {
    const char* Original[kFormSlots];
    const char* Utf8[kFormSlots];
    int Count;
    size_t Used;
    char Bytes[kFormBytes];
};

TextForms Forms;

bool IsAscii(const char* text)
{
    for (const char* c = text; *c != '\0'; ++c)
        if (static_cast<unsigned char>(*c) >= 0x80)
            return false;
    return true;
}

}  // namespace

const char* BuiltInText(const char* text)
{
    if (!Utf8Texts || IsAscii(text))
        return text;
    for (int i = 0; i < Forms.Count; ++i)
        if (Forms.Original[i] == text)
            return Forms.Utf8[i];
    size_t need = Cp1252ToUtf8(text, NULL, 0) + 1;
    // Never reached by the program's own texts; the Windows-1252 bytes are
    // then the best there is.
    if (Forms.Count == kFormSlots || need > kFormBytes - Forms.Used)
        return text;
    char* form = Forms.Bytes + Forms.Used;
    Cp1252ToUtf8(text, form, need);
    Forms.Used += need;
    Forms.Original[Forms.Count] = text;
    Forms.Utf8[Forms.Count] = form;
    ++Forms.Count;
    return form;
}
