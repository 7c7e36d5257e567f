/* The program's version, once: the version resource and the help box use it. */
#pragma once

#define TESMORA_VERSION_MAJOR 2
#define TESMORA_VERSION_MINOR 6
#define TESMORA_VERSION_PATCH 0
#define TESMORA_VERSION_BUILD 1
#define TESMORA_VERSION_TEXT "2.6.0.1"
