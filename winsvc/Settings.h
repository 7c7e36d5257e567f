#pragma once
#include <windows.h>

// The key under HKEY_CURRENT_USER that holds the five saved selections.
extern const char kSettingsKey[];

// The stored number, or 0 when the key or value is missing or unreadable.
int ReadSettingInt(HKEY root, const char* keyPath, const char* valueName);
// True when the key could be opened or created.
bool WriteSettingInt(HKEY root, const char* keyPath, const char* valueName, int value);
