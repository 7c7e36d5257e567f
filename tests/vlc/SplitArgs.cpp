// Splits command lines by Windows' rules (CommandLineToArgvW, as VLC does).
// Input lines: name TAB command line, in UTF-8. Output lines: name, then each
// argument in hexadecimal bytes of UTF-8, TAB-separated.
#include <windows.h>

#include <shellapi.h>
#include <stdio.h>
#include <string.h>

#include <string>

namespace {

std::string Utf8(const wchar_t* text)
{
    // The length -1 makes the count include the terminating zero: "é" gives n = 3, and the resize
    // below leaves 2 bytes. If the conversion fails, n is 0 and the result is empty.
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
    std::string out(n > 0 ? n : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, NULL, NULL);
    out.resize(strlen(out.c_str()));
    return out;
}

// The tab comes first, so an empty argument still shows as a tab with nothing after it. Unsigned
// bytes keep c3 from printing as ffffffc3.
void WriteHex(FILE* out, const std::string& bytes)
{
    fputc('\t', out);
    for (unsigned char c : bytes)
        fprintf(out, "%02x", c);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    FILE* in = fopen(argv[1], "rb");
    FILE* out = fopen(argv[2], "wb");
    if (in == NULL || out == NULL)
        return 2;
    static char line[16384];
    while (fgets(line, sizeof line, in) != NULL) {
        std::string text = line;
        // The file is opened in binary mode, so a carriage return arrives with the line and would
        // end up in the last argument.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        size_t tab = text.find('\t');
        if (tab == std::string::npos)
            continue;
        std::string command = text.substr(tab + 1);
        int n = MultiByteToWideChar(CP_UTF8, 0, command.c_str(), -1, NULL, 0);
        std::wstring wide(n, L'\0');
        MultiByteToWideChar(CP_UTF8, 0, command.c_str(), -1, &wide[0], n);
        int count = 0;
        wchar_t** args = CommandLineToArgvW(wide.c_str(), &count);
        fputs(text.substr(0, tab).c_str(), out);
        // When splitting fails, args is NULL and the line holds the name alone.
        for (int i = 0; args != NULL && i < count; ++i)
            WriteHex(out, Utf8(args[i]));
        fputc('\n', out);
        // One block holds the array and its strings, so one call frees both; LocalFree accepts
        // NULL.
        LocalFree(args);
    }
    fclose(out);
    return 0;
}
