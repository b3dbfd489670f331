#include "platform/instance_bus.h"

#include "data/qt_text.h"
#include "data/text.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLocalServer>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

// Wire format: every frame is a 32-bit little-endian payload length (1 .. kMaxPayload) and the
// payload, whose first byte is the frame type. One request per connection: the client connects,
// writes its request and (except for a post) reads one reply; the server answers and closes.

namespace {

using TClock = std::chrono::steady_clock;

constexpr std::size_t kMaxPayload = 64 * 1024;
constexpr std::size_t kMaxTitleChars = 127;
constexpr std::size_t kMaxIncoming = 64;
constexpr const char* kSocketPrefix = "bus-";

enum TFrameType : unsigned char {
    kFrameFind = 1,      // title
    kFrameCopyData = 2,  // target u64, sender u64, bytes
    kFrameSendUser = 3,  // target u64, msg u32, wParam u64, lParam u64
    kFramePostUser = 4,  // as kFrameSendUser; no reply
    kFrameClose = 5,     // target u64
    kFrameRestore = 6,   // target u64
    kFrameDone = 0x81,   // delivered u8
    kFrameFound = 0x82,  // found u8, handle u64, stamp u64
};

constexpr std::size_t kUserBody = 8 + 4 + 8 + 8;
constexpr std::size_t kFoundSize = 1 + 1 + 8 + 8;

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

enum class TFrameState { Incomplete, Complete, Bad };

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

bool PidAlive(std::uint32_t pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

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

std::string CutTitle(const std::string& title)
{
    return title.size() > kMaxTitleChars ? title.substr(0, kMaxTitleChars) : title;
}

// One outgoing request and its reply.
struct TCall {
    int fd = -1;
    std::uint32_t pid = 0;
    bool wantReply = true;
    std::string out;
    std::string in;
    bool finished = false;
    bool ok = false;
    std::string reply;

    TCall() = default;
    TCall(const TCall&) = delete;
    TCall& operator=(const TCall&) = delete;
    ~TCall()
    {
        if (fd >= 0) ::close(fd);
    }
    void Finish(bool success)
    {
        finished = true;
        ok = success;
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// One accepted connection of a peer.
struct TIncoming {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    std::string in;
    bool eof = false;
    bool handling = false;
    bool closed = false;
};

// The process's side of the bus: its registered windows, its server and its waits.
class TInstanceBus final : public QObject {
public:
    static TInstanceBus& Get();
    ~TInstanceBus() override;

    TWindowHandle Register(QWidget* window, TBusReceiver* receiver);
    void Unregister(QWidget* window);
    TWindowHandle HandleOf(const QWidget* window) const;
    bool Find(const std::string& title, TWindowHandle& handle);
    std::vector<TWindowHandle> FindAll(const std::string& title);
    bool CopyData(TWindowHandle target, TWindowHandle sender, const std::string& bytes);
    bool SendUser(TWindowHandle target, unsigned msg, std::uint64_t wParam, std::uint64_t lParam);
    bool PostUser(TWindowHandle target, unsigned msg, std::uint64_t wParam, std::uint64_t lParam);
    bool Close(TWindowHandle target);
    bool Restore(TWindowHandle target);
    const std::string& Folder();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TEntry {
        QPointer<QWidget> window;
        TBusReceiver* receiver = nullptr;
        std::uint64_t stamp = 0;
    };
    struct TMatch {
        bool found = false;
        TWindowHandle handle = 0;
        std::uint64_t stamp = 0;
    };

    TInstanceBus();

    TEntry* Lookup(TWindowHandle handle);
    TMatch FindLocal(const std::string& title);
    bool DeliverCopyData(TWindowHandle target, TWindowHandle sender, const std::string& bytes);
    bool DeliverUser(TWindowHandle target, unsigned msg, std::uint64_t wParam, std::uint64_t lParam);
    bool QueueUser(TWindowHandle target, unsigned msg, std::uint64_t wParam, std::uint64_t lParam);
    bool CloseLocal(TWindowHandle target);
    bool RestoreLocal(TWindowHandle target);

    void EnsureServer();
    std::vector<std::uint32_t> Peers();
    bool Open(TCall& call, std::uint32_t pid, const std::string& payload, bool wantReply);
    bool Request(std::uint32_t pid, const std::string& payload, bool wantReply);
    void Pump(const std::vector<TCall*>& calls, TClock::time_point deadline);
    void Flush(TCall& call);
    void ReadReply(TCall& call);

    void AcceptAll();
    void ReadIncoming(const std::shared_ptr<TIncoming>& conn);
    void Serve(const std::shared_ptr<TIncoming>& conn);
    void ServeBuffered();
    void Drop(const std::shared_ptr<TIncoming>& conn);
    bool Answer(std::string_view payload, std::string& reply);

    std::uint32_t m_pid = 0;
    std::uint32_t m_nextNumber = 1;
    std::map<std::uint32_t, TEntry> m_windows;
    bool m_folderChosen = false;
    std::string m_folder;
    QLocalServer* m_server = nullptr;
    QSocketNotifier* m_listenNotifier = nullptr;
    int m_listenFd = -1;
    std::vector<std::shared_ptr<TIncoming>> m_incoming;
    // Above 0 while a search waits: only searches and posts are served then.
    int m_findDepth = 0;
    bool m_deferred = false;
    // Searches a peer has not answered in time, kept open to see when it answers again.
    std::map<std::uint32_t, std::unique_ptr<TCall>> m_unanswered;
};

TInstanceBus* g_bus = nullptr;

TInstanceBus& TInstanceBus::Get()
{
    if (!g_bus) g_bus = new TInstanceBus();
    return *g_bus;
}

TInstanceBus::TInstanceBus() : QObject(QCoreApplication::instance())
{
    m_pid = static_cast<std::uint32_t>(::getpid());
}

TInstanceBus::~TInstanceBus()
{
    for (const auto& conn : m_incoming) {
        if (conn->fd >= 0) ::close(conn->fd);
        conn->fd = -1;
        conn->closed = true;
    }
    m_incoming.clear();
    if (m_server) m_server->close();
    if (g_bus == this) g_bus = nullptr;
}

const std::string& TInstanceBus::Folder()
{
    if (!m_folderChosen) {
        m_folderChosen = true;
        std::error_code error;
        std::string temp = std::filesystem::temp_directory_path(error).string();
        if (error) temp = "/tmp";
        m_folder = ChooseInstanceBusFolder(std::getenv("XDG_RUNTIME_DIR"), temp);
    }
    return m_folder;
}

TWindowHandle TInstanceBus::Register(QWidget* window, TBusReceiver* receiver)
{
    if (!window) return 0;
    for (auto& [number, entry] : m_windows)
        if (entry.window.data() == window) {
            entry.receiver = receiver;
            return MakeHandle(m_pid, number);
        }
    EnsureServer();
    const std::uint32_t number = m_nextNumber++;
    m_windows[number] = TEntry{window, receiver, NowStamp()};
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, [this, number] { m_windows.erase(number); });
    return MakeHandle(m_pid, number);
}

void TInstanceBus::Unregister(QWidget* window)
{
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it)
        if (it->second.window.data() == window) {
            window->removeEventFilter(this);
            m_windows.erase(it);
            return;
        }
}

TWindowHandle TInstanceBus::HandleOf(const QWidget* window) const
{
    if (!window) return 0;
    for (const auto& [number, entry] : m_windows)
        if (entry.window.data() == window) return MakeHandle(m_pid, number);
    return 0;
}

bool TInstanceBus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
        for (auto& [number, entry] : m_windows)
            if (entry.window.data() == watched) entry.stamp = NowStamp();
    return false;
}

TInstanceBus::TEntry* TInstanceBus::Lookup(TWindowHandle handle)
{
    if (handle == 0 || PidOf(handle) != m_pid) return nullptr;
    const auto it = m_windows.find(NumberOf(handle));
    if (it == m_windows.end()) return nullptr;
    if (!it->second.window) {
        m_windows.erase(it);
        return nullptr;
    }
    return &it->second;
}

TInstanceBus::TMatch TInstanceBus::FindLocal(const std::string& title)
{
    TMatch best;
    if (title.empty()) return best;
    for (const auto& [number, entry] : m_windows) {
        QWidget* window = entry.window;
        if (!window || !window->isVisible()) continue;
        const std::string own = CutTitle(FromQString(window->windowTitle()));
        if (own.empty() || !LocaleSameText(own, title)) continue;
        if (!best.found || entry.stamp > best.stamp) best = TMatch{true, MakeHandle(m_pid, number), entry.stamp};
    }
    return best;
}

bool TInstanceBus::DeliverCopyData(TWindowHandle target, TWindowHandle sender, const std::string& bytes)
{
    const TEntry* entry = Lookup(target);
    if (!entry) return false;
    if (TBusReceiver* receiver = entry->receiver) receiver->OnCopyData(sender, bytes);
    return true;
}

bool TInstanceBus::DeliverUser(TWindowHandle target, unsigned msg, std::uint64_t wParam, std::uint64_t lParam)
{
    const TEntry* entry = Lookup(target);
    if (!entry) return false;
    if (TBusReceiver* receiver = entry->receiver) receiver->OnUserMessage(msg, wParam, lParam);
    return true;
}

bool TInstanceBus::QueueUser(TWindowHandle target, unsigned msg, std::uint64_t wParam, std::uint64_t lParam)
{
    if (!Lookup(target)) return false;
    QMetaObject::invokeMethod(
        this, [this, target, msg, wParam, lParam] { DeliverUser(target, msg, wParam, lParam); },
        Qt::QueuedConnection);
    return true;
}

bool TInstanceBus::CloseLocal(TWindowHandle target)
{
    const TEntry* entry = Lookup(target);
    if (!entry) return false;
    const QPointer<QWidget> window = entry->window;
    window->close();
    return true;
}

bool TInstanceBus::RestoreLocal(TWindowHandle target)
{
    const TEntry* entry = Lookup(target);
    if (!entry) return false;
    const QPointer<QWidget> window = entry->window;
    window->showNormal();
    if (window) window->raise();
    if (window) window->activateWindow();
    if (TEntry* still = Lookup(target)) still->stamp = NowStamp();
    return true;
}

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

std::vector<std::uint32_t> TInstanceBus::Peers()
{
    std::vector<std::uint32_t> pids;
    if (Folder().empty()) return pids;
    const std::string prefix = kSocketPrefix;
    std::error_code error;
    for (std::filesystem::directory_iterator it(Folder(), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.size() > prefix.size() + 10 ||
            name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size());
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        const unsigned long long pid = std::stoull(digits);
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
    if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        const int error = errno;
        ::close(fd);
        // A socket file without a listener is what a dead process leaves behind.
        if (error == ECONNREFUSED && !PidAlive(pid)) ::unlink(path.c_str());
        return false;
    }
    if (!PeerIsThisUser(fd)) {
        ::close(fd);
        return false;
    }
    call.fd = fd;
    call.out = Frame(payload);
    Flush(call);
    return true;
}

bool TInstanceBus::Request(std::uint32_t pid, const std::string& payload, bool wantReply)
{
    TCall call;
    if (!Open(call, pid, payload, wantReply)) return false;
    Pump({&call}, TClock::now() + std::chrono::milliseconds(kBusReplyTimeoutMs));
    if (!wantReply) return call.ok;
    return call.ok && call.reply.size() == 2 && static_cast<unsigned char>(call.reply[0]) == kFrameDone &&
           call.reply[1] == 1;
}

void TInstanceBus::Flush(TCall& call)
{
    while (!call.finished && !call.out.empty()) {
        const ssize_t n = ::send(call.fd, call.out.data(), call.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            call.out.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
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
        for (const auto& conn : m_incoming)
            if (!conn->closed && !conn->handling && !conn->eof && !HasFrame(conn->in)) {
                fds.push_back({conn->fd, POLLIN, 0});
                connAt.push_back(conn);
            }

        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, left)));
        if (ready < 0 && errno != EINTR) {
            for (TCall* call : callAt) call->Finish(false);
            return;
        }
        if (ready > 0) {
            for (std::size_t i = 0; i < callAt.size(); ++i) {
                if (fds[i].revents & (POLLOUT | POLLERR | POLLHUP)) Flush(*callAt[i]);
                if (!callAt[i]->finished && (fds[i].revents & (POLLIN | POLLERR | POLLHUP)))
                    ReadReply(*callAt[i]);
            }
            if (m_listenFd >= 0 && listenAt < fds.size() && fds[listenAt].revents) AcceptAll();
            for (std::size_t i = 0; i < connAt.size(); ++i)
                if (fds[connFrom + i].revents) {
                    ReadIncoming(connAt[i]);
                    Serve(connAt[i]);
                }
        }
        if (TClock::now() >= deadline) return;
    }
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
            m_unanswered.erase(it);
        }
        auto call = std::make_unique<TCall>();
        if (Open(*call, pid, payload, true)) calls.push_back(std::move(call));
    }
    std::vector<TCall*> waiting;
    for (const auto& call : calls) waiting.push_back(call.get());
    ++m_findDepth;
    Pump(waiting, TClock::now() + std::chrono::milliseconds(kBusFindTimeoutMs));
    --m_findDepth;
    for (auto& call : calls)
        if (!call->finished) m_unanswered[call->pid] = std::move(call);
    std::erase(calls, nullptr);
    if (m_findDepth == 0 && m_deferred) {
        m_deferred = false;
        QTimer::singleShot(0, this, [this] { ServeBuffered(); });
    }

    for (const auto& call : calls) {
        const std::string& r = call->reply;
        if (!call->ok || r.size() != kFoundSize || static_cast<unsigned char>(r[0]) != kFrameFound || r[1] != 1)
            continue;
        const TWindowHandle found = GetUint(r, 2, 8);
        const std::uint64_t stamp = GetUint(r, 10, 8);
        // A peer answers for its own windows only.
        if (PidOf(found) != call->pid || NumberOf(found) == 0) continue;
        matches.push_back(TMatch{true, found, stamp});
    }
    std::stable_sort(matches.begin(), matches.end(), [](const TMatch& a, const TMatch& b) { return a.stamp > b.stamp; });
    std::vector<TWindowHandle> handles;
    for (const TMatch& match : matches) handles.push_back(match.handle);
    return handles;
}

bool TInstanceBus::CopyData(TWindowHandle target, TWindowHandle sender, const std::string& bytes)
{
    if (target == 0 || bytes.size() > kBusMaxCopyData) return false;
    if (PidOf(target) == m_pid) return DeliverCopyData(target, sender, bytes);
    std::string payload(1, static_cast<char>(kFrameCopyData));
    PutUint(payload, target, 8);
    PutUint(payload, sender, 8);
    payload += bytes;
    return Request(PidOf(target), payload, true);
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

bool TInstanceBus::SendUser(TWindowHandle target, unsigned msg, std::uint64_t wParam, std::uint64_t lParam)
{
    if (target == 0) return false;
    if (PidOf(target) == m_pid) return DeliverUser(target, msg, wParam, lParam);
    return Request(PidOf(target), UserPayload(kFrameSendUser, target, msg, wParam, lParam), true);
}

bool TInstanceBus::PostUser(TWindowHandle target, unsigned msg, std::uint64_t wParam, std::uint64_t lParam)
{
    if (target == 0) return false;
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

bool IsPrivateRuntimeBase(const char* path)
{
    if (!path || path[0] != '/') return false;
    struct stat st{};
    if (::stat(path, &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

} // namespace

TWindowHandle RegisterWindow(QWidget* window, TBusReceiver* receiver)
{
    return TInstanceBus::Get().Register(window, receiver);
}

void UnregisterWindow(QWidget* window) { TInstanceBus::Get().Unregister(window); }

TWindowHandle WindowHandleOf(const QWidget* window) { return TInstanceBus::Get().HandleOf(window); }

bool FindWindowByTitle(const std::string& title, TWindowHandle& handle)
{
    return TInstanceBus::Get().Find(title, handle);
}

std::vector<TWindowHandle> FindWindowsByTitle(const std::string& title) { return TInstanceBus::Get().FindAll(title); }

bool SendCopyData(TWindowHandle target, TWindowHandle sender, const std::string& bytes)
{
    return TInstanceBus::Get().CopyData(target, sender, bytes);
}

bool SendUserMessage(TWindowHandle target, unsigned msg, std::uint64_t wParam, std::uint64_t lParam)
{
    return TInstanceBus::Get().SendUser(target, msg, wParam, lParam);
}

bool PostUserMessage(TWindowHandle target, unsigned msg, std::uint64_t wParam, std::uint64_t lParam)
{
    return TInstanceBus::Get().PostUser(target, msg, wParam, lParam);
}

bool CloseWindow(TWindowHandle target) { return TInstanceBus::Get().Close(target); }

bool CloseWindowByTitle(const std::string& title)
{
    TWindowHandle handle = 0;
    return FindWindowByTitle(title, handle) && CloseWindow(handle);
}

bool RestoreWindow(TWindowHandle target) { return TInstanceBus::Get().Restore(target); }

const std::string& InstanceBusFolder() { return TInstanceBus::Get().Folder(); }

std::string InstanceBusSocketPath(std::uint32_t pid)
{
    const std::string& folder = InstanceBusFolder();
    if (folder.empty() || pid == 0) return {};
    return folder + "/" + kSocketPrefix + std::to_string(pid);
}

bool EnsurePrivateFolder(const std::string& nativePath)
{
    if (nativePath.empty()) return false;
    if (::mkdir(nativePath.c_str(), 0700) == 0) {
        // The umask may have taken bits the folder needs.
        ::chmod(nativePath.c_str(), 0700);
    } else if (errno != EEXIST) {
        return false;
    }
    struct stat st{};
    if (::lstat(nativePath.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 07777) == 0700;
}

std::string ChooseInstanceBusFolder(const char* xdgRuntimeDir, const std::string& tempDir)
{
    std::string folder;
    if (IsPrivateRuntimeBase(xdgRuntimeDir))
        folder = std::string(xdgRuntimeDir) + "/manual-bus";
    else if (!tempDir.empty() && tempDir[0] == '/')
        folder = tempDir + "/manual-bus-" + std::to_string(::getuid());
    else
        return {};
    return EnsurePrivateFolder(folder) ? folder : std::string();
}
