// The destination of a stream-output chain as VLC's chain parser reads it,
// shared by the fake VLC (which writes there) and the hand-over VLC (which
// maps it to a Linux path). Portable: a chain is 8-bit text, UTF-8 or not.
#pragma once
#include <stddef.h>

#include <string>

namespace e2e {

// A chain as it arrives after the command-line split: the quotes of the
// composed text's dst=\"...\" are left, those of dst="..." are gone.
struct ChainDestination {
    bool Found = false;
    // The value in the chain's text, its quotes included.
    size_t Begin = 0;
    size_t End = 0;
    // How often VLC unescapes it: 1 in the chain itself (#standard{...}),
    // 2 in a chain nested in duplicate{dst=std{...}}.
    int Nesting = 0;
    std::string Path;  // unescaped as often as VLC unescapes it
};

// The first dst of the chain whose value is a file (a dst=std{...} is
// looked into).
ChainDestination FindChainDestination(const std::string& chain);

// The chain with its destination's value replaced by path, written as the
// composition writes it (quoted where it must be, escaped once for each
// nesting) and then split as Windows splits it; chain unchanged when it has
// no destination.
std::string WithChainDestination(const std::string& chain, const std::string& path);

}  // namespace e2e
