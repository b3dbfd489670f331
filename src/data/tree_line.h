#pragma once

// One line of a content tree as the trees read it: leading tabs give its depth, then come the
// page and the caption, each running to the next ";" or to the end of the line, blanks trimmed.

#include <string>

struct RTreeLine {
    int Depth = 0;
    std::string Page;
    std::string Caption;
};

RTreeLine ParseTreeLine(const std::string& line);
