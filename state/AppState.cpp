/*
 * Holds the program's shared record, fills its codec text at start-up and picks texts by language.
 */
#include "state/AppState.h"

#include "text/TextOps.h"
#include "vlccmd/OptionEdits.h"

AppStateRecord AppState;

void InitAppState()
{
    CopyText(AppState.AudioCodecSpec, sizeof AppState.AudioCodecSpec, AudioCodecSpecFor(false));
}

const char* Localized(const char* english, const char* german)
{
    return BuiltInText(AppState.IsGerman ? german : english);
}
