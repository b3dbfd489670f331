// The bus's wire format and its window handles: how a frame is written and found in a buffer, how
// a handle packs a process and a window number, and whose peer a socket is.

#include "platform/instance_bus_internal.h"

#include <sys/socket.h>
#include <unistd.h>

namespace instance_bus {

void PutUint(std::string& out, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint64_t GetUint(std::string_view in, std::size_t pos, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[pos + i])) << (8 * i);
    return v;
}

std::string Frame(const std::string& payload)
{
    std::string out;
    PutUint(out, payload.size(), 4);
    return out + payload;
}

// The first frame of a buffer, without taking it; a peer's length is never trusted.
TFrameState PeekFrame(const std::string& buffer, std::string_view& payload)
{
    if (buffer.size() < 4) return TFrameState::Incomplete;
    const std::uint64_t length = GetUint(buffer, 0, 4);
    if (length == 0 || length > kMaxPayload) return TFrameState::Bad;
    if (buffer.size() < 4 + length) return TFrameState::Incomplete;
    payload = std::string_view(buffer).substr(4, length);
    return TFrameState::Complete;
}

bool HasFrame(const std::string& buffer)
{
    std::string_view payload;
    return PeekFrame(buffer, payload) != TFrameState::Incomplete;
}

std::uint64_t NowStamp()
{
    // The steady clock is the system's monotonic clock, so stamps compare across processes.
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(TClock::now().time_since_epoch()).count());
}

std::uint32_t PidOf(TWindowHandle h) { return static_cast<std::uint32_t>(h >> 32); }
std::uint32_t NumberOf(TWindowHandle h) { return static_cast<std::uint32_t>(h & 0xFFFFFFFFu); }
TWindowHandle MakeHandle(std::uint32_t pid, std::uint32_t number)
{
    return (static_cast<TWindowHandle>(pid) << 32) | number;
}

bool PeerIsThisUser(int fd)
{
    ucred cred{};
    socklen_t size = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return false;
    return size == sizeof(cred) && cred.uid == ::getuid();
}

} // namespace instance_bus
