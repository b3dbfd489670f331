/*
 * Gives the commands their messages, text conversion and file output. Output goes through layers:
 * content is written to a hidden temporary file beside its target, given its permissions and
 * flushed, and a rename then puts it in place. For a set of files the old ones are first kept
 * under second names, so that finished renames can be undone. The file and conversion functions
 * print nothing themselves: they return false with a reason, and the caller reports it.
 */
#include "cli.h"

#include "authoring/file_input.h"
#include "data/text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool WantsHelp(const TArgs& args)
{
    for (const auto& a : args)
        if (a == "-h" || a == "--help") return true;
    return false;
}

int Fail(const std::string& file, const std::string& problem)
{
    std::fprintf(stderr, "manual-tool: %s: %s\n", file.c_str(), problem.c_str());
    return 1;
}

int UsageError(const std::string& problem, const std::string& help)
{
    std::fprintf(stderr, "manual-tool: %s\n\n%s", problem.c_str(), help.c_str());
    return 2;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error)
{
    return ReadRegularFile(path, bytes, error);
}

namespace {

// The permissions the written file gets: those of the file it replaces, else those of a file
// created in the ordinary way (mkstemp's 0600 would shut out everyone else).
mode_t ModeForOutput(const std::string& path)
{
    struct stat st {};
    // stat follows a symbolic link, so the permissions are those of the file it leads to. The mask
    // keeps the nine read, write and execute bits and drops set-user-ID, set-group-ID and sticky.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
    // umask has no call that only reads it, so it is set to 0 and put back at once. With a mask of
    // 022 a new file gets 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes a new file beside path through write, with the permissions that path's file is to
// have, and gives its name; false with the reason and no name, leaving nothing behind, also when
// write throws.
bool WriteTempBesideBy(const std::string& path, const TWriteInto& write, std::string& temp, std::string& error)
{
    namespace fs = std::filesystem;
    const fs::path target(path);
    // The temporary file must share the target's folder, because rename cannot move a file between
    // file systems. A bare name has no parent path and means the current folder; "a/b.idx" gives
    // "a/.b.idx.XXXXXX".
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkstemp replaces the six X in place, so temp holds the real name from here on.
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = std::strerror(errno);
        temp.clear();
        return false;
    }
    bool written = false;
    try {
        written = write(fd, error);
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        temp.clear();
        throw;
    }
    // The flush comes before any rename by the caller, so that the target's name is not given to
    // content still on its way to the disk. When write failed, neither call runs and its own
    // reason stays in error. errno is read before close, which may change it.
    if (written && (::fchmod(fd, ModeForOutput(path)) != 0 || ::fsync(fd) != 0)) {
        error = std::strerror(errno);
        written = false;
    }
    ::close(fd);
    if (!written) {
        ::unlink(temp.c_str());
        temp.clear();
        return false;
    }
    return true;
}

bool WriteTempBeside(const std::string& path, const std::string& bytes, std::string& temp, std::string& error)
{
    return WriteTempBesideBy(
        path,
        [&](int fd, std::string& why) {
            std::size_t done = 0;
            // One write may take fewer bytes than asked: of 10 bytes the first call may take 6,
            // and the next then starts at offset 6 with 4 left. A call interrupted by a signal
            // before it wrote anything is repeated.
            while (done < bytes.size()) {
                const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    why = std::strerror(errno);
                    return false;
                }
                done += static_cast<std::size_t>(n);
            }
            return true;
        },
        temp, error);
}

// A second name for the file at path, beside it, so that it can be put back after it has been
// replaced; a copy where the file system has no hard links. Empty when path holds no file.
bool KeepOldFile(const std::string& path, std::string& kept, std::string& error)
{
    kept.clear();
    struct stat st {};
    // A path that cannot be looked up counts as holding no file. A folder has nothing to keep
    // either, and the later rename of a file onto it fails by itself.
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return true;
    std::string scratch;
    // The empty file serves only to find an unused name. It is removed again because link refuses
    // a name that exists.
    if (!WriteTempBeside(path, {}, scratch, error)) return false;
    ::unlink(scratch.c_str());
    if (::link(path.c_str(), scratch.c_str()) == 0) {
        kept = scratch;
        return true;
    }
    std::string bytes;
    if (!ReadRegularFile(path, bytes, error) || !WriteTempBeside(path, bytes, kept, error)) {
        kept.clear();
        return false;
    }
    return true;
}

} // namespace

bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string& error)
{
    std::string temp;
    if (!WriteTempBeside(path, bytes, temp, error)) return false;
    // rename swaps the new file in as one step, so a reader sees the old content or the new, not a
    // mixture. On failure errno is saved before unlink can overwrite it.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool WriteFileAtomicBy(const std::string& path, const TWriteInto& write, std::string& error)
{
    std::string temp;
    if (!WriteTempBesideBy(path, write, temp, error)) return false;
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool WriteFilesTogether(const std::vector<std::pair<std::string, std::string>>& files, std::string& failedPath,
                        std::string& error)
{
    // The state of one file of the set: temp names the new file, kept the old one (empty when
    // there was none), and renamed tells whether temp has already taken the target's name.
    struct RStep {
        std::string temp;
        std::string kept;
        bool renamed = false;
    };
    std::vector<RStep> steps(files.size());
    // Works from any point of the sequence. If the third of three renames fails, the first two
    // targets get their kept files back, or are removed where none stood before, while the third
    // loses only its temp and kept names, its target being untouched.
    const auto undo = [&] {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            RStep& step = steps[i];
            if (step.renamed) {
                if (!step.kept.empty()) std::rename(step.kept.c_str(), files[i].first.c_str());
                else ::unlink(files[i].first.c_str());
            } else if (!step.temp.empty()) {
                ::unlink(step.temp.c_str());
            }
            if (!step.kept.empty() && !step.renamed) ::unlink(step.kept.c_str());
        }
    };
    // No target changes in this loop, so running out of space or lacking a permission here costs
    // only the temporary names.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!WriteTempBeside(files[i].first, files[i].second, steps[i].temp, error) ||
            !KeepOldFile(files[i].first, steps[i].kept, error)) {
            failedPath = files[i].first;
            undo();
            return false;
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (std::rename(steps[i].temp.c_str(), files[i].first.c_str()) != 0) {
            error = std::strerror(errno);
            failedPath = files[i].first;
            undo();
            return false;
        }
        steps[i].renamed = true;
    }
    // The kept names are dropped only after the last rename, since until then undo may need them.
    for (const RStep& step : steps)
        if (!step.kept.empty()) ::unlink(step.kept.c_str());
    return true;
}

std::string ListedName(std::string_view cp1251, bool escapeBackslash)
{
    std::string shown;
    shown.reserve(cp1251.size());
    for (const char c : cp1251) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes from 0x80 up, except 0x98, pass unchanged and are converted together at the end.
        // The escapes are plain ASCII, which that conversion leaves alone; a tab becomes \x09.
        if (b < 0x20 || b == 0x7F || b == 0x98) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", b);
            shown += code;
        } else if (c == '\\' && escapeBackslash) {
            shown += "\\\\";
        } else {
            shown += c;
        }
    }
    return Cp1251ToUtf8(shown);
}

void WriteStdout(const std::string& bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

bool Utf8ToCp1251WithReason(std::string_view line, std::string& out, std::string& problem)
{
    out.clear();
    for (std::size_t i = 0; i < line.size();) {
        // NextUtf8 moves i past the character it reads, which is why the loop has no step of its
        // own.
        const char32_t u = cp1251::NextUtf8(line, i);
        if (u == 0xFFFFFFFF) {
            problem = "not valid UTF-8";
            return false;
        }
        const int b = cp1251::FromUnicode(u);
        if (b < 0) {
            // Names the character by its code point, with at least four digits: U+4E2D, for
            // example. On either failure out keeps the part converted so far.
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(u));
            problem = std::string("holds a character that Windows-1251 lacks (") + code + ")";
            return false;
        }
        out += static_cast<char>(b);
    }
    return true;
}
