/*
 * Turns Windows-style command lines and "open" requests into detached processes, a waited-for
 * process or a call to the desktop's handler. Both splitters share one argument scanner; the
 * command-line one first takes the program name by simpler rules. ShellOpen tries its text as an
 * address, then as an existing path, and only an executable regular file is started as a process.
 * The two command-line starters go through the same split and program check, and differ in whether
 * they wait. The replaceable URL handler is process-wide state, read each time something goes to
 * the desktop.
 */
#include "platform/shell.h"

#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"

#include <QDesktopServices>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returned by reference so that SetUrlOpener can swap the handler in place. It starts empty, which
// OpenWithDesktop takes as the desktop's own service.
TUrlOpener& UrlOpener()
{
    static TUrlOpener opener;
    return opener;
}

bool OpenWithDesktop(const QUrl& url)
{
    if (!url.isValid()) return false;
    const TUrlOpener& opener = UrlOpener();
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The arguments of a command line from position i on.
void SplitArgumentsFrom(std::string_view s, std::size_t i, std::vector<std::string>& out)
{
    // Each round yields one argument; the scan ends when only blanks remain.
    for (;;) {
        while (i < s.size() && IsBlank(s[i])) ++i;
        if (i >= s.size()) return;
        std::string arg;
        bool quoted = false;
        while (i < s.size() && (quoted || !IsBlank(s[i]))) {
            if (s[i] == '\\') {
                std::size_t end = i;
                while (end < s.size() && s[end] == '\\') ++end;
                const std::size_t count = end - i;
                // Backslashes count as escapes only when a quote ends their run. Three and a quote
                // give one backslash and a literal quote; two and a quote give one backslash, and
                // the quote is left for the branch below.
                if (end < s.size() && s[end] == '"') {
                    arg.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        arg += '"';
                        i = end + 1;
                    } else {
                        i = end; // the quote opens or closes a quoted part below
                    }
                } else {
                    arg.append(count, '\\');
                    i = end;
                }
                continue;
            }
            if (s[i] == '"') {
                // A run of quotes: every third one, counting the open part's own, is literal.
                int count = quoted ? 2 : 1;
                ++i;
                while (i < s.size() && s[i] == '"') {
                    if (++count == 3) {
                        arg += '"';
                        count = 0;
                    }
                    ++i;
                }
                // From outside quotes, "" counts 1, 2 and leaves the part closed. Inside, a
                // doubled quote counts 2, 3: one literal quote, the count back to 0, and the part
                // closed. So "a""b c" gives a"b and then c.
                quoted = count == 1;
                continue;
            }
            arg += s[i++];
        }
        // Pushed even when empty, so a bare "" still arrives as an empty argument.
        out.push_back(std::move(arg));
    }
}

QStringList ToQStrings(const std::vector<std::string>& args, std::size_t from)
{
    QStringList out;
    for (std::size_t i = from; i < args.size(); ++i) out << ToQString(args[i]);
    return out;
}

bool IsProgram(const std::string& native)
{
    // The regular-file test is needed because folders usually carry the execute bit too.
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(native.c_str(), X_OK) == 0;
}

// An address rather than a file: a scheme of two letters or more (one letter is a drive), or a
// host name beginning with "www.", which the shell takes for a web address.
std::optional<QUrl> AddressOf(std::string_view text)
{
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto isSchemeChar = [&](char c) {
        return isLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    };
    std::size_t i = 0;
    if (!text.empty() && isLetter(text[0]))
        while (i < text.size() && isSchemeChar(text[i])) ++i;
    // C:\x stops with i at 1 and stays a path; mailto:x stops at 6 and is an address.
    if (i >= 2 && i < text.size() && text[i] == ':') return QUrl(ToQString(text), QUrl::TolerantMode);
    if (AsciiLower(text.substr(0, std::min<std::size_t>(4, text.size()))) == "www.")
        return QUrl(QStringLiteral("http://") + ToQString(text), QUrl::TolerantMode);
    return std::nullopt;
}

// The native program of a command line's first piece, when it is an executable file.
std::optional<QString> ProgramOf(const std::vector<std::string>& args)
{
    if (args.empty() || args[0].empty()) return std::nullopt;
    const auto native = WinToNative(args[0]);
    if (!native || !IsProgram(*native)) return std::nullopt;
    return QString::fromStdString(*native);
}

} // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < commandLine.size() && IsBlank(commandLine[i])) ++i;
    if (i >= commandLine.size()) return out;
    std::string program;
    if (commandLine[i] == '"') {
        ++i;
        while (i < commandLine.size() && commandLine[i] != '"') program += commandLine[i++];
        // Steps over the closing quote if there is one. Text right behind it becomes the first
        // argument: "a"b gives a and b.
        if (i < commandLine.size()) ++i;
    } else {
        while (i < commandLine.size() && !IsBlank(commandLine[i])) program += commandLine[i++];
    }
    out.push_back(std::move(program));
    SplitArgumentsFrom(commandLine, i, out);
    return out;
}

std::vector<std::string> SplitParameters(std::string_view parameters)
{
    std::vector<std::string> out;
    SplitArgumentsFrom(parameters, 0, out);
    return out;
}

bool ShellOpen(std::string_view file, std::string_view parameters, std::string_view folder)
{
    if (file.empty()) return false;
    if (const auto address = AddressOf(file)) return OpenWithDesktop(*address);
    const auto native = WinToNative(file);
    struct stat st {};
    if (!native || ::stat(native->c_str(), &st) != 0) return false;
    // Parameters and folder are ignored on this path, so a missing folder fails the call only for
    // a program.
    if (!IsProgram(*native)) return OpenWithDesktop(QUrl::fromLocalFile(QString::fromStdString(*native)));

    QString workingFolder;
    if (!folder.empty()) {
        const auto nativeFolder = WinToNative(folder);
        if (!nativeFolder || !WinDirectoryExists(folder)) return false;
        workingFolder = QString::fromStdString(*nativeFolder);
    }
    return QProcess::startDetached(QString::fromStdString(*native), ToQStrings(SplitParameters(parameters), 0),
                                   workingFolder);
}

bool StartCommandLine(std::string_view commandLine)
{
    const auto args = SplitCommandLine(commandLine);
    const auto program = ProgramOf(args);
    // Only the program's path is converted to native form; the arguments keep their Windows form.
    return program && QProcess::startDetached(*program, ToQStrings(args, 1));
}

bool RunCommandLineAndWait(std::string_view commandLine)
{
    const auto args = SplitCommandLine(commandLine);
    const auto program = ProgramOf(args);
    if (!program) return false;
    QProcess process;
    process.setProgram(*program);
    process.setArguments(ToQStrings(args, 1));
    // It inherits no handles of ours.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1)) return false;
    // The exit code is not examined: a program that starts and then ends with an error still gives
    // true.
    process.waitForFinished(-1);
    return true;
}

// Hands back the previous handler, so a caller can restore it later.
TUrlOpener SetUrlOpener(TUrlOpener opener) { return std::exchange(UrlOpener(), std::move(opener)); }
