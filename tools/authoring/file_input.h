#pragma once

// Reading the authors' input files: only regular files are read, so a FIFO never blocks the tool
// and a device such as /dev/zero is never read until memory runs out.

#include <string>

// The whole content of a regular file named by a native path; false with the reason ("is a
// folder, not a file", "is not a regular file", or the system's message) otherwise.
bool ReadRegularFile(const std::string& nativePath, std::string& bytes, std::string& error);
