// The bus's server side: the socket a process serves, and the requests of its peers read, carried
// out and answered on it.

#include "platform/instance_bus_internal.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QSocketNotifier>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace instance_bus {

namespace {

constexpr std::size_t kMaxIncoming = 64;

// Writes a short frame whole; the peer's buffer takes it at once, a bounded wait otherwise.
void WriteWhole(int fd, const std::string& data)
{
    std::size_t sent = 0;
    const auto deadline = TClock::now() + std::chrono::milliseconds(kBusReplyTimeoutMs);
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
            if (left.count() <= 0) return;
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, static_cast<int>(left.count()));
            continue;
        }
        return;
    }
}

} // namespace

void TInstanceBus::EnsureServer()
{
    if (m_server || Folder().empty() || !QCoreApplication::instance()) return;
    const QString path = QFile::decodeName(QByteArray::fromStdString(InstanceBusSocketPath(m_pid)));
    // A file of ours can only be left by an earlier process that had our process id.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The server's own accepting stays off: it would close the server on a connection this bus
    // has already taken while it waited. The bus accepts on the descriptor itself.
    m_server->setMaxPendingConnections(0);
    if (!m_server->listen(path)) {
        delete m_server;
        m_server = nullptr;
        return;
    }
    m_listenFd = static_cast<int>(m_server->socketDescriptor());
    // Accepting drains the queue until it is empty, which a blocking socket would wait on.
    ::fcntl(m_listenFd, F_SETFL, ::fcntl(m_listenFd, F_GETFL) | O_NONBLOCK);
    m_listenNotifier = new QSocketNotifier(m_listenFd, QSocketNotifier::Read, this);
    connect(m_listenNotifier, &QSocketNotifier::activated, this, [this] { AcceptAll(); });
}

void TInstanceBus::AcceptAll()
{
    if (m_listenFd < 0) return;
    std::vector<std::shared_ptr<TIncoming>> accepted;
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Nothing from another user is read or answered.
        if (!PeerIsThisUser(fd) || m_incoming.size() >= kMaxIncoming) {
            ::close(fd);
            continue;
        }
        auto conn = std::make_shared<TIncoming>();
        conn->fd = fd;
        conn->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        const std::weak_ptr<TIncoming> weak = conn;
        connect(conn->notifier, &QSocketNotifier::activated, this, [this, weak] {
            if (const auto c = weak.lock()) {
                ReadIncoming(c);
                Serve(c);
            }
        });
        m_incoming.push_back(conn);
        accepted.push_back(conn);
    }
    // In the order of connecting, so that posts of one sender keep their order.
    for (const auto& conn : accepted) {
        ReadIncoming(conn);
        Serve(conn);
    }
}

void TInstanceBus::ReadIncoming(const std::shared_ptr<TIncoming>& conn)
{
    char buffer[4096];
    while (!conn->closed && !conn->handling && !conn->eof && !HasFrame(conn->in)) {
        const std::size_t room = 4 + kMaxPayload - conn->in.size();
        const ssize_t n = ::recv(conn->fd, buffer, std::min(sizeof(buffer), room), MSG_DONTWAIT);
        if (n > 0) {
            conn->in.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        conn->eof = true;
    }
}

void TInstanceBus::Serve(const std::shared_ptr<TIncoming>& conn)
{
    if (conn->closed || conn->handling) return;
    std::string_view view;
    switch (PeekFrame(conn->in, view)) {
    case TFrameState::Bad:
        Drop(conn);
        return;
    case TFrameState::Incomplete:
        if (conn->eof) Drop(conn);
        return;
    case TFrameState::Complete:
        break;
    }
    if (conn->notifier) conn->notifier->setEnabled(false);
    const auto type = static_cast<unsigned char>(view[0]);
    if (m_findDepth > 0 && type != kFrameFind && type != kFramePostUser) {
        m_deferred = true;
        return;
    }
    const std::string payload(view);
    conn->handling = true;
    std::string reply;
    const bool good = Answer(payload, reply);
    conn->handling = false;
    if (good && !reply.empty() && !conn->closed) WriteWhole(conn->fd, Frame(reply));
    Drop(conn);
}

void TInstanceBus::ServeBuffered()
{
    const auto snapshot = m_incoming;
    for (const auto& conn : snapshot) Serve(conn);
}

void TInstanceBus::Drop(const std::shared_ptr<TIncoming>& conn)
{
    if (conn->closed) return;
    conn->closed = true;
    if (conn->notifier) {
        conn->notifier->setEnabled(false);
        conn->notifier->deleteLater();
        conn->notifier = nullptr;
    }
    if (conn->fd >= 0) ::close(conn->fd);
    conn->fd = -1;
    m_incoming.erase(std::remove(m_incoming.begin(), m_incoming.end(), conn), m_incoming.end());
}

// Carries out one request; false for a malformed one, which is dropped unanswered. An empty
// reply (a post) is not answered either.
bool TInstanceBus::Answer(std::string_view payload, std::string& reply)
{
    const auto type = static_cast<unsigned char>(payload[0]);
    const std::string_view body = payload.substr(1);
    const auto done = [&reply](bool delivered) {
        reply = static_cast<char>(kFrameDone);
        reply += delivered ? '\1' : '\0';
        return true;
    };
    switch (type) {
    case kFrameFind: {
        const TMatch match = FindLocal(std::string(body));
        reply = static_cast<char>(kFrameFound);
        reply += match.found ? '\1' : '\0';
        PutUint(reply, match.handle, 8);
        PutUint(reply, match.stamp, 8);
        return true;
    }
    case kFrameCopyData:
        if (body.size() < 16) return false;
        return done(DeliverCopyData(GetUint(body, 0, 8), GetUint(body, 8, 8), std::string(body.substr(16))));
    case kFrameSendUser:
    case kFramePostUser: {
        if (body.size() != kUserBody) return false;
        const TWindowHandle target = GetUint(body, 0, 8);
        const auto msg = static_cast<unsigned>(GetUint(body, 8, 4));
        const std::uint64_t wParam = GetUint(body, 12, 8);
        const std::uint64_t lParam = GetUint(body, 20, 8);
        if (type == kFramePostUser) {
            QueueUser(target, msg, wParam, lParam);
            return true;
        }
        return done(DeliverUser(target, msg, wParam, lParam));
    }
    case kFrameClose:
        if (body.size() != 8) return false;
        return done(CloseLocal(GetUint(body, 0, 8)));
    case kFrameRestore:
        if (body.size() != 8) return false;
        return done(RestoreLocal(GetUint(body, 0, 8)));
    default:
        return false;
    }
}

} // namespace instance_bus
