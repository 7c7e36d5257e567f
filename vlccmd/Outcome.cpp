/*
 * Judges a finished conversion by the size of its file and by finding the destination, composed
 * anew for the method, byte for byte in the text.
 */
#include "vlccmd/Outcome.h"

#include "text/TextOps.h"
#include "vlccmd/Compose.h"

bool IsUsableOutput(bool exists, unsigned long long bytes)
{
    return exists && bytes >= kMinOutputBytes;
}

bool HoldsComposedDestination(const char* text, int method, const char* outputFile)
{
    if (outputFile[0] == '\0' || method < 0 || method >= kMethodCount)
        return false;
    char destination[kEscapedPathCap + 8];
    ComposeDestination(outputFile, DestinationNesting(method), destination, sizeof destination);
    return FindText(text, destination) != kTextNotFound;
}
