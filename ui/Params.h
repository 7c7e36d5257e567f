// The window's choices read into the plan's inputs, once per event, and the
// plan's Parameters text and output shown; the command lines of Play and
// Convert.
#pragma once
#include <windows.h>

#include "plan/Plan.h"

// The plan of the window's choices as they stand now; it stays until the
// next call.
const Plan& PlanNow(HWND window);
// Composes AppState.CommandLine for the Play button.
void BuildPlayCommand(HWND window);
// AppState.CommandLine for parameterText: the VLC found now, quoted, a blank
// and the text.
void BuildCommandLine(const char* parameterText);
// Sets AppState.OutputFile and writes the method's text into IDC_PARAMS.
void BuildMethodParams(HWND window);
// The same for a plan made now.
void ShowComposedParams(HWND window, const Plan& plan);
// The same after a new source or method: the De-int. box as its picture
// wants it first.
void BuildSourceParams(HWND window);
// The plan with the De-int. box following its picture.
const Plan& PlanFollowingSource(HWND window);
// The De-int. box as plan's picture wants it for its method; whether it
// changed.
bool FollowDeinterlace(HWND window, const Plan& plan);
// After a new read of the source drive's disc: the PAL box takes the
// standard of the followed title's set and the De-int. box its picture, and
// the Parameters text is composed anew where they or the set's aspect
// change it, unless the user has edited it since it was last composed. The
// plan as the box now has it.
const Plan& FollowDiscVideo(HWND window);
