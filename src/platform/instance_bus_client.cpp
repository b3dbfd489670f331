// The bus's client side: the peers found in the folder, requests sent to them, and the waits for
// their replies with time limits, during which the process still serves its own peers.

#include "platform/instance_bus_internal.h"

#include <QTimer>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace instance_bus {

namespace {

// Finds the user's other processes by the socket files in the bus folder, sends them framed
// requests and waits for their replies with poll instead of the event loop. A message for a window
// of this process is delivered directly; any other goes through Request, which opens a TCall and
// lets Pump drive its writes and reads until it finishes or the deadline passes. A search opens
// one call per peer and pumps them together under one deadline. Pump also serves this process's
// own incoming connections, so two processes sending to each other do not both wait in vain.
bool PidAlive(std::uint32_t pid)
{
    // Signal 0 sends nothing and only tests for the process; EPERM means that it exists but may
    // not be signalled.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::string UserPayload(unsigned char type, TWindowHandle target, unsigned msg, std::uint64_t wParam,
                        std::uint64_t lParam)
{
    std::string payload(1, static_cast<char>(type));
    PutUint(payload, target, 8);
    PutUint(payload, msg, 4);
    PutUint(payload, wParam, 8);
    PutUint(payload, lParam, 8);
    return payload;
}

std::string TargetPayload(unsigned char type, TWindowHandle target)
{
    std::string payload(1, static_cast<char>(type));
    PutUint(payload, target, 8);
    return payload;
}

} // namespace

std::vector<std::uint32_t> TInstanceBus::Peers()
{
    std::vector<std::uint32_t> pids;
    if (Folder().empty()) return pids;
    const std::string prefix = kSocketPrefix;
    std::error_code error;
    // A folder that cannot be read ends the loop through the error code instead of an exception,
    // and the peers found so far are returned.
    for (std::filesystem::directory_iterator it(Folder(), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // At most ten digits may follow the prefix, as in 4294967295, the largest 32-bit id, so
        // stoull below cannot overflow.
        if (name.size() <= prefix.size() || name.size() > prefix.size() + 10 ||
            name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size());
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        const unsigned long long pid = std::stoull(digits);
        // Ten digits can still exceed 32 bits, as 9999999999 does. This process is left out
        // because FindAll searches its windows directly.
        if (pid == 0 || pid > 0xFFFFFFFFull || pid == m_pid) continue;
        pids.push_back(static_cast<std::uint32_t>(pid));
    }
    return pids;
}

bool TInstanceBus::Open(TCall& call, std::uint32_t pid, const std::string& payload, bool wantReply)
{
    call.pid = pid;
    call.wantReply = wantReply;
    const std::string path = InstanceBusSocketPath(pid);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing zero byte, which the memcpy below copies too.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Even a non-blocking Unix socket connects at once or fails here; a peer whose queue is full
    // is given up, not waited for.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // Saved first, because close may change errno.
        const int error = errno;
        ::close(fd);
        // A socket file without a listener is what a dead process leaves behind.
        if (error == ECONNREFUSED && !PidAlive(pid)) ::unlink(path.c_str());
        return false;
    }
    // Checked before the payload is queued, so a process of another user never receives the
    // request.
    if (!PeerIsThisUser(fd)) {
        ::close(fd);
        return false;
    }
    call.fd = fd;
    call.out = Frame(payload);
    // Sends what the socket takes now and leaves the rest in call.out for Pump. Open returns true
    // even if this write fails, so callers must look at the call's result.
    Flush(call);
    return true;
}

bool TInstanceBus::Request(std::uint32_t pid, const std::string& payload, bool wantReply)
{
    TCall call;
    if (!Open(call, pid, payload, wantReply)) return false;
    Pump({&call}, TClock::now() + std::chrono::milliseconds(kBusReplyTimeoutMs));
    // Without a reply, success means only that the whole frame was written to the socket.
    // Otherwise the peer must answer with exactly two bytes, kFrameDone and 1.
    if (!wantReply) return call.ok;
    return call.ok && call.reply.size() == 2 && static_cast<unsigned char>(call.reply[0]) == kFrameDone &&
           call.reply[1] == 1;
}

void TInstanceBus::Flush(TCall& call)
{
    while (!call.finished && !call.out.empty()) {
        // MSG_NOSIGNAL turns a peer that has hung up into an error return, where SIGPIPE would by
        // default end this process.
        const ssize_t n = ::send(call.fd, call.out.data(), call.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            call.out.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The socket buffer is full; the unsent rest stays in call.out, which makes Pump wait for
        // POLLOUT.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        call.Finish(false);
        return;
    }
    if (!call.finished && call.out.empty() && !call.wantReply) call.Finish(true);
}

void TInstanceBus::ReadReply(TCall& call)
{
    char buffer[4096];
    while (!call.finished) {
        const ssize_t n = ::recv(call.fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n > 0) call.in.append(buffer, static_cast<std::size_t>(n));
        std::string_view payload;
        switch (PeekFrame(call.in, payload)) {
        case TFrameState::Complete:
            call.reply.assign(payload);
            call.Finish(true);
            return;
        case TFrameState::Bad:
            call.Finish(false);
            return;
        case TFrameState::Incomplete:
            // The stream has ended or failed in the middle of a frame, so no complete reply can
            // come any more.
            if (n <= 0) call.Finish(false);
            break;
        }
    }
}

// Waits for the calls without the event loop, serving meanwhile only what reaches the bus: new
// connections and their requests, handlers included unless a search is waiting. A call still
// waiting at the deadline is left open and unfinished.
void TInstanceBus::Pump(const std::vector<TCall*>& calls, TClock::time_point deadline)
{
    for (;;) {
        // Frames already read into a buffer must be served before the wait, since poll sees only
        // bytes still in the socket. The lists below are rebuilt each round because serving can
        // add or close connections.
        ServeBuffered();
        std::vector<pollfd> fds;
        std::vector<TCall*> callAt;
        for (TCall* call : calls)
            if (!call->finished) {
                fds.push_back({call->fd, static_cast<short>(POLLIN | (call->out.empty() ? 0 : POLLOUT)), 0});
                callAt.push_back(call);
            }
        if (callAt.empty()) return;
        const std::size_t listenAt = fds.size();
        if (m_listenFd >= 0) fds.push_back({m_listenFd, POLLIN, 0});
        const std::size_t connFrom = fds.size();
        std::vector<std::shared_ptr<TIncoming>> connAt;
        // Connections at their end or with a whole frame still unserved are left out, as poll
        // would report them at once each round and the loop would spin.
        for (const auto& conn : m_incoming)
            if (!conn->closed && !conn->handling && !conn->eof && !HasFrame(conn->in)) {
                fds.push_back({conn->fd, POLLIN, 0});
                connAt.push_back(conn);
            }

        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
        // A negative timeout would make poll wait for ever. If a handler ran 6000 ms within a 5000
        // ms send, left is -1000 and becomes 0, so replies already there are still collected
        // before the deadline test ends the loop.
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, left)));
        if (ready < 0 && errno != EINTR) {
            for (TCall* call : callAt) call->Finish(false);
            return;
        }
        if (ready > 0) {
            for (std::size_t i = 0; i < callAt.size(); ++i) {
                if (fds[i].revents & (POLLOUT | POLLERR | POLLHUP)) Flush(*callAt[i]);
                // A hang-up is read as well, because a peer may answer and close at once, leaving
                // its reply in the socket.
                if (!callAt[i]->finished && (fds[i].revents & (POLLIN | POLLERR | POLLHUP)))
                    ReadReply(*callAt[i]);
            }
            if (m_listenFd >= 0 && listenAt < fds.size() && fds[listenAt].revents) AcceptAll();
            for (std::size_t i = 0; i < connAt.size(); ++i)
                if (fds[connFrom + i].revents) {
                    // connAt shares ownership, so the connection stays valid even if serving
                    // removes it from m_incoming.
                    ReadIncoming(connAt[i]);
                    Serve(connAt[i]);
                }
        }
        if (TClock::now() >= deadline) return;
    }
}

bool TInstanceBus::Find(const std::string& title, TWindowHandle& handle)
{
    const std::vector<TWindowHandle> found = FindAll(title);
    if (found.empty()) return false;
    handle = found.front();
    return true;
}

std::vector<TWindowHandle> TInstanceBus::FindAll(const std::string& title)
{
    if (title.empty() || title.size() > kMaxTitleChars) return {};
    std::vector<TMatch> matches;
    if (const TMatch local = FindLocal(title); local.found) matches.push_back(local);

    const std::vector<std::uint32_t> peers = Peers();
    // Forgets peers whose socket file is gone, so that a later process with the same id is not
    // taken for hung.
    std::erase_if(m_unanswered, [&peers](const auto& entry) {
        return std::find(peers.begin(), peers.end(), entry.first) == peers.end();
    });
    std::vector<std::unique_ptr<TCall>> calls;
    const std::string payload = static_cast<char>(kFrameFind) + title;
    for (const std::uint32_t pid : peers) {
        if (const auto it = m_unanswered.find(pid); it != m_unanswered.end()) {
            // Stopped or hung: it would keep every search waiting, so it counts as having nothing.
            pollfd p{it->second->fd, POLLIN, 0};
            if (::poll(&p, 1, 0) == 0) continue;
            // The socket has become readable, by a late reply or a hang-up. That reply belongs to
            // an earlier search, so it is dropped and the peer is asked afresh.
            m_unanswered.erase(it);
        }
        auto call = std::make_unique<TCall>();
        if (Open(*call, pid, payload, true)) calls.push_back(std::move(call));
    }
    std::vector<TCall*> waiting;
    for (const auto& call : calls) waiting.push_back(call.get());
    // While the depth is above zero, requests from peers are held back, so no handler runs inside
    // a search.
    ++m_findDepth;
    Pump(waiting, TClock::now() + std::chrono::milliseconds(kBusFindTimeoutMs));
    --m_findDepth;
    // The late call keeps its connection open, so that a later search can see whether the peer has
    // answered. Moving it out leaves a null pointer, which the erase below removes before the
    // replies are read.
    for (auto& call : calls)
        if (!call->finished) m_unanswered[call->pid] = std::move(call);
    std::erase(calls, nullptr);
    if (m_findDepth == 0 && m_deferred) {
        m_deferred = false;
        // Requests held back are served from the event loop, after the search has returned to its
        // caller.
        QTimer::singleShot(0, this, [this] { ServeBuffered(); });
    }

    for (const auto& call : calls) {
        const std::string& r = call->reply;
        if (!call->ok || r.size() != kFoundSize || static_cast<unsigned char>(r[0]) != kFrameFound || r[1] != 1)
            continue;
        // The handle starts at byte 2, after the frame type and the found flag, and the stamp
        // follows at byte 10.
        const TWindowHandle found = GetUint(r, 2, 8);
        const std::uint64_t stamp = GetUint(r, 10, 8);
        // A peer answers for its own windows only.
        if (PidOf(found) != call->pid || NumberOf(found) == 0) continue;
        matches.push_back(TMatch{true, found, stamp});
    }
    // The highest stamp comes first. The sort is stable and the local match was added first, so it
    // wins a tie: local 40, peers 90 and 40 give 90, local 40, peer 40.
    std::stable_sort(matches.begin(), matches.end(), [](const TMatch& a, const TMatch& b) { return a.stamp > b.stamp; });
    std::vector<TWindowHandle> handles;
    for (const TMatch& match : matches) handles.push_back(match.handle);
    return handles;
}

bool TInstanceBus::CopyData(TWindowHandle target, TWindowHandle sender, const std::string& bytes)
{
    // The size limit is tested before the split, so it holds for windows of this process too.
    if (target == 0 || bytes.size() > kBusMaxCopyData) return false;
    if (PidOf(target) == m_pid) return DeliverCopyData(target, sender, bytes);
    std::string payload(1, static_cast<char>(kFrameCopyData));
    PutUint(payload, target, 8);
    PutUint(payload, sender, 8);
    payload += bytes;
    return Request(PidOf(target), payload, true);
}

bool TInstanceBus::SendUser(TWindowHandle target, unsigned msg, std::uint64_t wParam, std::uint64_t lParam)
{
    if (target == 0) return false;
    if (PidOf(target) == m_pid) return DeliverUser(target, msg, wParam, lParam);
    return Request(PidOf(target), UserPayload(kFrameSendUser, target, msg, wParam, lParam), true);
}

bool TInstanceBus::PostUser(TWindowHandle target, unsigned msg, std::uint64_t wParam, std::uint64_t lParam)
{
    if (target == 0) return false;
    // Queued even for a window of this process, so the receiver is not called inside the post.
    if (PidOf(target) == m_pid) return QueueUser(target, msg, wParam, lParam);
    return Request(PidOf(target), UserPayload(kFramePostUser, target, msg, wParam, lParam), false);
}

bool TInstanceBus::Close(TWindowHandle target)
{
    if (target == 0) return false;
    if (PidOf(target) == m_pid) return CloseLocal(target);
    return Request(PidOf(target), TargetPayload(kFrameClose, target), true);
}

bool TInstanceBus::Restore(TWindowHandle target)
{
    if (target == 0) return false;
    if (PidOf(target) == m_pid) return RestoreLocal(target);
    return Request(PidOf(target), TargetPayload(kFrameRestore, target), true);
}

} // namespace instance_bus
