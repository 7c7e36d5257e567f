#include "text/TextOps.h"

#include <string.h>

char* CopyText(char* dst, size_t cap, const char* src)
{
    if (cap == 0)
        return dst;
    size_t n = strlen(src);
    if (n > cap - 1)
        n = cap - 1;
    memmove(dst, src, n);
    dst[n] = '\0';
    return dst;
}

char* AppendText(char* dst, size_t cap, const char* src)
{
    size_t used = strnlen(dst, cap);
    if (used >= cap)
        return dst;
    CopyText(dst + used, cap - used, src);
    return dst;
}

namespace {

// value in decimal; unsigned arithmetic keeps INT_MIN whole.
void FormatDecimal(int value, char* out)
{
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
    size_t used = strnlen(dst, cap);
    size_t head = static_cast<size_t>(mark - pattern);
    if (used < cap) {
        size_t room = cap - 1 - used;
        size_t n = head < room ? head : room;
        memcpy(dst + used, pattern, n);
        dst[used + n] = '\0';
    }
    AppendText(dst, cap, number);
    return AppendText(dst, cap, mark + 2);
}

namespace {

char FoldAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// One search for both variants, so that they can never drift apart.
int FindFirst(const char* text, const char* sub, bool foldCase)
{
    size_t n = strlen(text);
    size_t m = strlen(sub);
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

void ReplaceText(char* text, size_t cap, const char* find, const char* replacement)
{
    int at = FindTextNoCase(text, find);
    if (at == kTextNotFound || cap == 0)
        return;
    char work[kWorkTextCap];
    size_t head = static_cast<size_t>(at);
    if (head > kWorkTextCap - 1)
        head = kWorkTextCap - 1;
    memcpy(work, text, head);
    work[head] = '\0';
    AppendText(work, kWorkTextCap, replacement);
    AppendText(work, kWorkTextCap, text + at + strlen(find));
    CopyText(text, cap, work);
}
