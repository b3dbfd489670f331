#pragma once

// Every test process runs in a home of its own: HOME, the XDG folders and the temp folder point
// into one temporary folder made at start, so no test sees or touches the real user's files.

#include <string>

// The temporary home of this test process (native, no trailing "/").
const std::string& TestHome();

// A fresh empty folder below the test home (native, no trailing "/").
std::string MakeTestFolder(const std::string& name);

// Writes bytes to a native path, creating its folders.
void WriteNativeFile(const std::string& path, const std::string& bytes);
std::string ReadNativeFile(const std::string& path);
