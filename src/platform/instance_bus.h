#pragma once

// The instance bus: the system's processes of one user find each other's top-level windows by
// title and send them copy-data blocks and private messages, as windows of one desktop do.
// Every process that registers a window serves a local socket in a private per-user runtime
// folder; a window handle names a window of any live process. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class QWidget;

// A window of any of the user's processes: the process id and a window number packed into 64
// bits, so it fits a message parameter. 0 is no window.
using TWindowHandle = std::uint64_t;

// The first private message number, as on Windows.
inline constexpr unsigned kWmUser = 0x400;

// A peer that has not answered a send in this time counts as gone.
inline constexpr int kBusReplyTimeoutMs = 5000;

// A search for a window waits this long for all peers together; a peer that has not answered by
// then counts as not having the window, and is not waited for again until it answers.
inline constexpr int kBusFindTimeoutMs = 500;

// The largest copy-data block a send carries.
inline constexpr std::size_t kBusMaxCopyData = 60 * 1024;

// What a registered window does with the messages sent or posted to it. The defaults ignore
// them; the receiver runs on the main thread of the window's process.
class TBusReceiver {
public:
    virtual ~TBusReceiver() = default;
    virtual void OnCopyData(TWindowHandle /*sender*/, const std::string& /*bytes*/) {}
    virtual void OnUserMessage(unsigned /*msg*/, std::uint64_t /*wParam*/, std::uint64_t /*lParam*/) {}
};

// Registration of the process's top-level windows. A registered window is published with its
// live title and visibility until it is destroyed or unregistered; the receiver (may be null)
// must outlive the registration. Registering a window again only replaces its receiver.
TWindowHandle RegisterWindow(QWidget* window, TBusReceiver* receiver);
void UnregisterWindow(QWidget* window);
// The handle of a registered window of this process; 0 for any other.
TWindowHandle WindowHandleOf(const QWidget* window);

// The first visible window with a non-empty title equal to the given one (Windows-1251, letter
// case folded by LocaleSameText; a window's title counts up to 127 characters), the most
// recently shown or activated first, among the registered windows of every live process of the
// user, this one included. A server left by a dead process is skipped and its file removed. The
// peers are asked at once and waited for at most kBusFindTimeoutMs.
bool FindWindowByTitle(const std::string& title, TWindowHandle& handle);
// Every such window, one per process (each process answers with its own first), the first that
// FindWindowByTitle gives first.
std::vector<TWindowHandle> FindWindowsByTitle(const std::string& title);

// Synchronous sends: they return after the receiver's handler has ended, false when the window
// does not exist or its process does not answer within kBusReplyTimeoutMs. While a send to
// another process waits, this process serves only incoming bus messages (no input, no timers,
// no posted events), so a message the receiver sends back during its handling arrives before
// the send returns. A send to a window of this process calls the receiver directly.
bool SendCopyData(TWindowHandle target, TWindowHandle sender, const std::string& bytes);
bool SendUserMessage(TWindowHandle target, unsigned msg, std::uint64_t wParam, std::uint64_t lParam);

// Asynchronous: the receiver gets the message later from its own event loop, never inside this
// call. True when the window is this process's or its process took the message.
bool PostUserMessage(TWindowHandle target, unsigned msg, std::uint64_t wParam, std::uint64_t lParam);

// What closing a window from outside does: the window's process closes it as if the user did.
bool CloseWindow(TWindowHandle target);
// Closes the window FindWindowByTitle gives; false when there is none.
bool CloseWindowByTitle(const std::string& title);
// Restores the window to its normal state, shows it, brings it to the front and activates it.
bool RestoreWindow(TWindowHandle target);

// The folder of the bus sockets (native), chosen once per process; empty when no private folder
// could be had, and then only this process's windows are reachable.
const std::string& InstanceBusFolder();
// The socket a process serves, bus-<pid> in that folder; empty without a folder.
std::string InstanceBusSocketPath(std::uint32_t pid);

// The private runtime folder rules. EnsurePrivateFolder makes the folder with mode 0700 when it is
// missing and accepts it only when it is a real folder (no link) of this user with mode 0700.
// ChooseInstanceBusFolder takes "manual-bus" below the runtime folder when that is absolute, this
// user's and closed to others, else "manual-bus-<uid>" below the temp folder; empty when the
// folder it takes is not private.
bool EnsurePrivateFolder(const std::string& nativePath);
std::string ChooseInstanceBusFolder(const char* xdgRuntimeDir, const std::string& tempDir);
