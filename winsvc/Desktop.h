#pragma once

// Whether folder is the user's desktop folder, wherever Windows keeps it
// (moved to another drive, say); a trailing backslash does not count.
bool IsDesktopFolder(const char* folder);
