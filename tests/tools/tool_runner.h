#pragma once

// Runs the built manual-tool as a user would, and gives back what it printed.

#include <string>
#include <vector>

struct RToolRun {
    int exitCode = -1;
    std::string out; // bytes written to standard output
    std::string err; // bytes written to standard error
};

RToolRun RunTool(const std::vector<std::string>& args, const std::string& input = {});
// The same with a copy of the tool placed elsewhere.
RToolRun RunToolAt(const std::string& program, const std::vector<std::string>& args, const std::string& input = {});
// The tool started in the given current folder.
RToolRun RunToolIn(const std::string& folder, const std::vector<std::string>& args);
