#pragma once

// Reading the authors' input files: only regular files are read, so a FIFO never blocks the tool
// and a device such as /dev/zero is never read until memory runs out.

#include <cstdint>
#include <string>

// The whole content of a regular file named by a native path; false with the reason ("is a
// folder, not a file", "is not a regular file", or the system's message) otherwise.
bool ReadRegularFile(const std::string& nativePath, std::string& bytes, std::string& error);

// A regular file opened for reading (a descriptor the caller closes), for reading in pieces; -1
// with the reason as ReadRegularFile gives it otherwise. size: its size when opened.
int OpenRegularFile(const std::string& nativePath, std::string& error, long long* size = nullptr);

// Copies from's bytes from its position to its end onto to at its position, in pieces, so that a
// file of any size costs no memory; false with the system's message otherwise. copied: the bytes
// copied, also when it fails.
bool CopyToEnd(int from, int to, std::uint64_t& copied, std::string& error);
