#pragma once
#include <stdlib.h>

#include <string>

// The built Tesmora.exe as Wine sees it (Z: is the Linux root).
inline std::string TesmoraExePath()
{
    const char* build = getenv("TESMORA_BUILD");
    std::string path = std::string("Z:") + (build ? build : "/work/main/build") + "/Tesmora.exe";
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}
