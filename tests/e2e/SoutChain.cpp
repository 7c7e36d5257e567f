#include "SoutChain.h"

#include <string.h>

#include "vlccmd/Compose.h"

namespace e2e {

namespace {

// Where a chain value that starts at p ends, as VLC's chain parser finds it:
// at a comma or brace, unless a quote or brace opens first; inside one a
// backslash hides the next character.
size_t ValueEnd(const std::string& text, size_t p)
{
    const size_t n = text.size();
    while (p < n && text[p] == ' ')
        ++p;
    for (;; ++p) {
        if (p >= n || text[p] == ',' || text[p] == '}')
            return p < n ? p : n;
        if (text[p] == '{' || text[p] == '"' || text[p] == '\'')
            break;
    }
    const char closing = text[p] == '{' ? '}' : text[p];
    for (++p; p < n; ++p) {
        if (text[p] == '\\') {
            if (++p >= n)
                return n;
        } else if (text[p] == closing) {
            return p + 1;
        } else if (text[p] == '{' && closing == '}') {
            p = ValueEnd(text, p) - 1;
        }
    }
    return n;
}

// VLC drops the backslash ahead of a backslash or a quote.
std::string Unescape(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() &&
            (value[i + 1] == '\\' || value[i + 1] == '\'' || value[i + 1] == '"'))
            ++i;
        out += value[i];
    }
    return out;
}

std::string Unquoted(std::string value)
{
    if (!value.empty() && (value[0] == '"' || value[0] == '\'')) {
        value.erase(0, 1);
        if (!value.empty() && (value.back() == '"' || value.back() == '\''))
            value.pop_back();
    }
    return value;
}

// text is the piece of the chain that starts at offset; a chain nested in
// dst=std{...} is searched in its escaped form, which keeps the offsets of
// the whole chain, and its value unescaped once more.
ChainDestination Find(const std::string& text, size_t offset, int nesting)
{
    ChainDestination found;
    size_t at = text.find("dst=");
    if (at == std::string::npos)
        return found;
    const size_t begin = at + 4;
    const size_t end = ValueEnd(text, begin);
    const std::string value = text.substr(begin, end - begin);
    if (value.compare(0, 4, "std{") == 0)
        return Find(value.substr(4), offset + begin + 4, nesting + 1);
    found.Found = true;
    found.Begin = offset + begin;
    found.End = offset + end;
    found.Nesting = nesting;
    found.Path = Unquoted(value);
    for (int level = 0; level < nesting; ++level)
        found.Path = Unescape(found.Path);
    return found;
}

}  // namespace

ChainDestination FindChainDestination(const std::string& chain)
{
    return Find(chain, 0, 1);
}

std::string WithChainDestination(const std::string& chain, const std::string& path)
{
    const ChainDestination destination = FindChainDestination(chain);
    if (!destination.Found)
        return chain;
    char composed[kEscapedPathCap + 8];
    ComposeDestination(path.c_str(), destination.Nesting, composed, sizeof composed);
    std::string value = composed + 4;  // after "dst="
    // Cut at the capacity, it would name another file.
    if (value.size() < 2 || value.back() != '"')
        return chain;
    // The composition's \" stays a quote after the split; a bare " goes.
    if (value.compare(0, 2, "\\\"") == 0)
        value = "\"" + value.substr(2, value.size() - 4) + "\"";
    else
        value = value.substr(1, value.size() - 2);
    return chain.substr(0, destination.Begin) + value + chain.substr(destination.End);
}

}  // namespace e2e
