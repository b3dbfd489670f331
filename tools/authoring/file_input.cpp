/*
 * Opens, reads and copies files through POSIX descriptors and turns a failure into a message for
 * the caller. ReadRegularFile relies on OpenRegularFile to refuse folders and devices, while
 * CopyToEnd takes two descriptors that its caller opened and still has to close. Reads, writes and
 * kernel copies that a signal interrupts are repeated.
 */
#include "authoring/file_input.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenRegularFile(const std::string& nativePath, std::string& error, long long* size)
{
    // Opening without blocking: a FIFO with no writer would otherwise hold the open forever. The
    // flag changes nothing for a regular file.
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno == EISDIR ? "is a folder, not a file" : std::strerror(errno);
        return -1;
    }
    struct stat st {};
    // The kind is taken from the open descriptor, not from the path, so the file tested is the one
    // read even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file";
        ::close(fd);
        return -1;
    }
    if (size) *size = static_cast<long long>(st.st_size);
    return fd;
}

bool ReadRegularFile(const std::string& nativePath, std::string& bytes, std::string& error)
{
    long long size = 0;
    const int fd = OpenRegularFile(nativePath, error, &size);
    if (fd < 0) return false;
    std::string out;
    // The size only saves reallocations: the loop stops at the end that read reports, so a file
    // that grows or shrinks meanwhile still works.
    out.reserve(static_cast<std::size_t>(size));
    char buffer[64 * 1024];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    bytes = std::move(out);
    return true;
}

bool CopyToEnd(int from, int to, std::uint64_t& copied, std::string& error)
{
    copied = 0;
    // The kernel copies without a trip through memory where both files allow it.
    while (true) {
        // Null offsets make the call use and advance both descriptors' own positions, so the loop
        // below can take over wherever this one stops.
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, std::size_t{1} << 30, 0);
        if (n > 0) {
            copied += static_cast<std::uint64_t>(n);
            continue;
        }
        if (n == 0) return true;
        if (errno == EINTR) continue;
        // These errors mean that this pair of files cannot be copied this way, EBADF among them
        // for a target opened for appending.
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF) break;
        error = std::strerror(errno);
        return false;
    }
    std::string piece(std::size_t{1} << 20, '\0');
    while (true) {
        const ssize_t n = ::read(from, piece.data(), piece.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (n == 0) return true;
        // write may take less than it is given, so the rest is offered again.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, piece.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                error = std::strerror(errno);
                return false;
            }
            done += w;
        }
        copied += static_cast<std::uint64_t>(n);
    }
}
