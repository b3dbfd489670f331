/*
 * Splits a line at its leading tabs and first two ";", leaving absent parts empty.
 */
#include "data/tree_line.h"

#include "data/text.h"

#include <algorithm>
#include <climits>

RTreeLine ParseTreeLine(const std::string& line)
{
    RTreeLine parsed;
    // A line of tabs alone finds nothing; min then gives its length, which keeps substr in range.
    const std::size_t tabs = std::min(line.find_first_not_of('\t'), line.size());
    parsed.Depth = static_cast<int>(std::min<std::size_t>(tabs, INT_MAX));
    const std::string rest = line.substr(tabs);
    const std::size_t end = rest.find(';');
    parsed.Page = TrimBlanks(rest.substr(0, end));
    if (end != std::string::npos) {
        const std::string after = rest.substr(end + 1);
        parsed.Caption = TrimBlanks(after.substr(0, after.find(';')));
    }
    return parsed;
}
