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
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string& error)
{
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    const bool written = done == bytes.size() && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ::close(fd);
    if (!written) {
        error = std::strerror(savedErrno);
        ::unlink(temp.c_str());
        return false;
    }
    ::chmod(temp.c_str(), ModeForOutput(path));
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::string ListedName(std::string_view cp1251, bool escapeBackslash)
{
    std::string shown;
    shown.reserve(cp1251.size());
    for (const char c : cp1251) {
        const auto b = static_cast<unsigned char>(c);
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
        const char32_t u = cp1251::NextUtf8(line, i);
        if (u == 0xFFFFFFFF) {
            problem = "not valid UTF-8";
            return false;
        }
        const int b = cp1251::FromUnicode(u);
        if (b < 0) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(u));
            problem = std::string("holds a character that Windows-1251 lacks (") + code + ")";
            return false;
        }
        out += static_cast<char>(b);
    }
    return true;
}
