#pragma once

// The shell's "open" verb and process creation. A program (an executable file, whatever its
// name: the data's programs are native executables under the names the data give) is started
// with its parameters in a given current folder, without waiting; anything else (a document, a
// folder, a web or mail address) goes to the desktop's handler. Files are Windows-form,
// Windows-1251 paths. Nothing passes through a command interpreter: arguments travel as a list.
// Every call reports failure by its result.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QUrl;

// A whole Windows command line split as CommandLineToArgvW splits it: the program name ends at
// the first blank, or at the closing quote when it begins with one (backslashes are plain
// there); then arguments are separated by blanks and tabs outside quotes, 2n backslashes before
// a quote give n backslashes and the quote opens or closes a quoted part, 2n + 1 give n and a
// literal quote, other backslashes are plain, a doubled quote inside a quoted part gives a
// literal quote and ends the part, and an unclosed quote runs to the end.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);
// Parameters alone (no program name in front), by the rules for arguments above.
std::vector<std::string> SplitParameters(std::string_view parameters);

// Opens a file, a folder or an address as the shell's "open" verb does. A program starts with
// the parameters in folder as its current folder (empty: ours); an address (a scheme such as
// http: or mailto:, or a name beginning with "www.") and any other file or folder go to the
// desktop's handler, which gets no parameters. False when the file does not exist, the folder
// is missing or nothing could be started.
bool ShellOpen(std::string_view file, std::string_view parameters = {}, std::string_view folder = {});

// Starts the program of a command line given as one Windows string, without waiting.
bool StartCommandLine(std::string_view commandLine);
// Starts the program of a command line and waits without limit until it ends (the games'
// uninstaller); the caller's thread is blocked meanwhile. True when it ran and ended.
bool RunCommandLineAndWait(std::string_view commandLine);

// The desktop's handler for documents, folders and addresses; a test puts its own in place so
// that nothing is really opened. An empty handler puts the desktop's back.
using TUrlOpener = std::function<bool(const QUrl&)>;
TUrlOpener SetUrlOpener(TUrlOpener opener);
