#pragma once

// Shared pieces of manual-tool's commands: argument handling, messages and safe output files.
// Arguments and messages are UTF-8, as the terminal has them.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using TArgs = std::vector<std::string>;

// Each command group takes the arguments after its own name and returns the exit code.
int RunCfsCommand(const TArgs& args);
int RunBundleCommand(const TArgs& args);
int RunPackCommand(const TArgs& args);
int RunIndexCommand(const TArgs& args);
int RunRegistryCommand(const TArgs& args);
int RunCheckCommand(const TArgs& args);
int RunMakeCommand(const TArgs& args);

// True when the arguments ask for help ("-h" or "--help" anywhere).
bool WantsHelp(const TArgs& args);

// Prints "manual-tool: <file>: <problem>" on standard error; returns the exit code 1.
int Fail(const std::string& file, const std::string& problem);
// Prints a usage error with the group's help on standard error; returns the exit code 2.
int UsageError(const std::string& problem, const std::string& help);

// Reads a whole file; false with a reason when it cannot.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);
// Writes a file through a temporary neighbour renamed into place, so a failure never leaves a
// half-written file where a good one stood.
bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string& error);
// WriteFileAtomic with the content written by write into the new file open as fd (false with the
// reason when it cannot); when write throws, nothing is left behind and the exception goes on.
using TWriteInto = std::function<bool(int fd, std::string& error)>;
bool WriteFileAtomicBy(const std::string& path, const TWriteInto& write, std::string& error);
// Writes several files as one set: every new file is written beside its target first, then each
// is renamed into place, and when one rename fails those already renamed get their old files
// back, so that a failure leaves the old set whole. False with the file and the reason.
bool WriteFilesTogether(const std::vector<std::pair<std::string, std::string>>& files, std::string& failedPath,
                        std::string& error);
// The Windows-1251 form of UTF-8 text; false with the reason (bad UTF-8, or the character that
// Windows-1251 lacks) when it has none.
bool Utf8ToCp1251WithReason(std::string_view text, std::string& out, std::string& problem);
// The UTF-8 form of a stored Windows-1251 name for a listing: control characters (a line end, a
// tab, the code page's one undefined byte) are shown as \xHH, so that one name stays on one line; with escapeBackslash a "\" is
// doubled, so that the escapes cannot be mistaken for the name's own text.
std::string ListedName(std::string_view cp1251, bool escapeBackslash);
// Writes bytes to standard output exactly as they are.
void WriteStdout(const std::string& bytes);
