#include "state/AppState.h"

#include "text/TextOps.h"
#include "vlccmd/OptionEdits.h"

AppStateRecord AppState;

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

void InitAppState()
{
    CopyText(AppState.AudioCodecSpec, sizeof AppState.AudioCodecSpec, AudioCodecSpecFor(false));
}

const char* BuiltInText(const char* text)
{
    if (!TextsAreUtf8() || IsAscii(text))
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

const char* Localized(const char* english, const char* german)
{
    return BuiltInText(AppState.IsGerman ? german : english);
}
