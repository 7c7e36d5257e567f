// The main window with nothing but the controls CreateControls makes, each
// creation of a control shown to the test as the platform was asked for it.
#pragma once
#include <windows.h>

typedef void (*ControlCreated)(const CREATESTRUCTA* request);

// The window from the template as it stands; the caller destroys it.
HWND CreateControlsOnly(ControlCreated created);
