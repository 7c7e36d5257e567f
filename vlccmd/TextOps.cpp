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

char* AppendFormattedInt(char* dst, size_t cap, const char* pattern, int value)
{
    char number[64];
    snprintf(number, sizeof number, pattern, value);
    return AppendText(dst, cap, number);
}
