// Placeholder until the reader lands: it reads nothing.
#include "dvdinfo/DiscInfo.h"

#include <string.h>

bool ReadDiscInfo(DiscFileReader, void*, DiscInfo* info)
{
    memset(info, 0, sizeof *info);
    return false;
}
