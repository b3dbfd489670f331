/*
 * Reads a whole file into memory once its open descriptor has proved to be a regular file, and
 * gives the reason as text when it fails. The descriptor is tested, not the path, so the file
 * tested is the file read.
 */
#include "authoring/file_input.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ReadRegularFile(const std::string& nativePath, std::string& bytes, std::string& error)
{
    // Opening without blocking: a FIFO with no writer would otherwise hold the open forever. The
    // flag changes nothing for a regular file.
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno == EISDIR ? "is a folder, not a file" : std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file";
        ::close(fd);
        return false;
    }
    std::string out;
    // The size only saves regrowth; the loop reads until the end, whatever was announced.
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[64 * 1024];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // The message is taken before close, which may set errno anew.
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // The caller's bytes change only on success.
    bytes = std::move(out);
    return true;
}
