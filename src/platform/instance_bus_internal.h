#pragma once

// The inside of the instance bus, shared by its pieces (the windows, the server, the client): the
// one bus object of the process and the wire format between processes. Nothing outside those
// files includes it.

#include "platform/instance_bus.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QEvent;
class QLocalServer;
class QSocketNotifier;

namespace instance_bus {

using TClock = std::chrono::steady_clock;

// Wire format: every frame is a 32-bit little-endian payload length (1 .. kMaxPayload) and the
// payload, whose first byte is the frame type. One request per connection: the client connects,
// writes its request and (except for a post) reads one reply; the server answers and closes.

inline constexpr std::size_t kMaxPayload = 64 * 1024;
inline constexpr std::size_t kMaxTitleChars = 127;
inline constexpr const char* kSocketPrefix = "bus-";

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

inline constexpr std::size_t kUserBody = 8 + 4 + 8 + 8;
inline constexpr std::size_t kFoundSize = 1 + 1 + 8 + 8;

void PutUint(std::string& out, std::uint64_t v, int bytes);
std::uint64_t GetUint(std::string_view in, std::size_t pos, int bytes);
std::string Frame(const std::string& payload);

enum class TFrameState { Incomplete, Complete, Bad };

TFrameState PeekFrame(const std::string& buffer, std::string_view& payload);
bool HasFrame(const std::string& buffer);

std::uint64_t NowStamp();

// A handle holds the process id in its high half and the window number in its low half.
std::uint32_t PidOf(TWindowHandle h);
std::uint32_t NumberOf(TWindowHandle h);
TWindowHandle MakeHandle(std::uint32_t pid, std::uint32_t number);

// Nothing is read from or answered to a socket of another user's process.
bool PeerIsThisUser(int fd);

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

} // namespace instance_bus
