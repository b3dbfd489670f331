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

// Writes an executable script that records its current folder and its arguments, one per line in
// brackets, in a report beside it (renamed into place when complete), after the extra lines it is
// given; returns the report's path.
std::string WriteReportingProgram(const std::string& nativePath, const std::string& extraLines = {});
// The report of a program started without waiting, once it is there (or "no report").
std::string AwaitReport(const std::string& reportPath);

// Takes the manual of a run folder as the running one: its paths, its container and the value
// terminators of its description, as the program's start does.
void OpenManual(const std::string& nativeRunDir);
// OpenManual on the generated demo manual.
void OpenDemoManual(const std::string& nativeRunDir);

// The folder for pictures a person looks at, named by MANUAL_SHOTS_DIR (native, created); empty
// when none is named, and then no test writes a picture.
std::string ShotsFolder();
