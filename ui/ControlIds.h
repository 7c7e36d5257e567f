// Identifiers of the main window's controls. Labels carry 0.
#pragma once
#include <windows.h>

// The platform names a cursor IDC_ICON; here it is the icon control.
#undef IDC_ICON

enum {
    IDC_CONVERT = 6,
    IDC_ICON = 100,
    IDC_DRIVE = 101,
    IDC_OPEN = 102,
    IDC_TITLE = 103,
    IDC_AUDIO = 104,
    IDC_SUBTITLE = 105,
    IDC_METHOD = 106,
    IDC_PARAMS = 107,
    IDC_STATUS = 108,
    IDC_DEINT = 109,
    IDC_720P = 110,
    IDC_AC3 = 111,
    IDC_PAL = 112
};
