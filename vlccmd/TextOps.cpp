/*
 * Copies, appends, searches and replaces in fixed buffers. Results reach their destination through
 * CopyText, which cuts at the capacity and sets the NUL, so they end properly whatever the input's
 * length, unless the capacity is 0. Both searches share FindFirst; ReplaceText and Toggle720p use
 * the folded one.
 */
#include "vlccmd/TextOps.h"

#include <stdio.h>
#include <string.h>

char* CopyText(char* dst, size_t cap, const char* src)
{
    if (cap == 0)
        return dst;
    size_t n = strlen(src);
    if (n > cap - 1)
        n = cap - 1;
    // memmove, as src may overlap dst.
    memmove(dst, src, n);
    dst[n] = '\0';
    return dst;
}

char* AppendText(char* dst, size_t cap, const char* src)
{
    // strnlen stops at cap, so a dst without a NUL is left as it is and not read beyond its end.
    size_t used = strnlen(dst, cap);
    if (used >= cap)
        return dst;
    CopyText(dst + used, cap - used, src);
    return dst;
}

char* AppendFormattedInt(char* dst, size_t cap, const char* pattern, int value)
{
    char number[64];
    snprintf(number, sizeof number, pattern, value);
    return AppendText(dst, cap, number);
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
    // Must come first: n - m is unsigned and would wrap for a sub longer than text.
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

const char k720pOff[] = "scale=1,";
const char k720pOn[] = "width=1280,height=720,vfilter=canvas{width=1280,height=720,aspect=16:9},";
const char k720pProbe[] = "width=1280,height=720,";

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
    // Built apart, since the tail is still read from text after the replacement has been placed.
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

void Toggle720p(const char* text, char* out)
{
    CopyText(out, kWorkTextCap, text);
    // One exchange a call: without the else, the form just written would be turned straight back.
    if (FindTextNoCase(out, k720pOff) != kTextNotFound)
        ReplaceText(out, kWorkTextCap, k720pOff, k720pOn);
    else if (FindTextNoCase(out, k720pProbe) != kTextNotFound)
        ReplaceText(out, kWorkTextCap, k720pOn, k720pOff);
}
