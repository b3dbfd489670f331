// The registry of the process's windows on the bus, and what a message or a request does when it
// reaches one of them.

#include "platform/instance_bus_internal.h"

#include "data/qt_text.h"
#include "data/text.h"

#include <QEvent>

namespace instance_bus {

namespace {

// A title over the limit keeps its first 127 chars, so one of 130 loses its last 3.
std::string CutTitle(const std::string& title)
{
    return title.size() > kMaxTitleChars ? title.substr(0, kMaxTitleChars) : title;
}

} // namespace

TWindowHandle TInstanceBus::Register(QWidget* window, TBusReceiver* receiver)
{
    if (!window) return 0;
    // Registering a window again only swaps its receiver; its number, its stamp and the handles
    // already given out stay valid.
    for (auto& [number, entry] : m_windows)
        if (entry.window.data() == window) {
            entry.receiver = receiver;
            return MakeHandle(m_pid, number);
        }
    EnsureServer();
    // Numbers start at 1 and are not taken back when a window leaves, so an old handle does not
    // reach a later window.
    const std::uint32_t number = m_nextNumber++;
    m_windows[number] = TEntry{window, receiver, NowStamp()};
    window->installEventFilter(this);
    // Erasing by number stays harmless after Unregister: the number is gone from the map, and a
    // window registered again has a new one.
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
    // Showing or activating a window renews its stamp, which makes it the preferred match in
    // FindLocal; returning false lets the event go on to the window.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
        for (auto& [number, entry] : m_windows)
            if (entry.window.data() == watched) entry.stamp = NowStamp();
    return false;
}

// The pointer is into m_windows and dangles once the entry is erased, so callers must look up
// again after running window or receiver code.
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
        // The latest stamp wins; on equal stamps the lower number stays, as the map is walked in
        // ascending order.
        if (!best.found || entry.stamp > best.stamp) best = TMatch{true, MakeHandle(m_pid, number), entry.stamp};
    }
    return best;
}

bool TInstanceBus::DeliverCopyData(TWindowHandle target, TWindowHandle sender, const std::string& bytes)
{
    const TEntry* entry = Lookup(target);
    if (!entry) return false;
    // The entry is not touched after the call, since the receiver may unregister the window. A
    // window without a receiver still counts as delivered.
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

// True means queued, not delivered: DeliverUser looks the target up again when the event loop runs
// it, and the message is lost if the window has gone by then.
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
    // True even if the window refuses to close.
    return true;
}

bool TInstanceBus::RestoreLocal(TWindowHandle target)
{
    const TEntry* entry = Lookup(target);
    if (!entry) return false;
    const QPointer<QWidget> window = entry->window;
    window->showNormal();
    // Showing or raising can run handlers that destroy the window, so the guarded pointer is
    // tested before each step and the entry is looked up afresh for the stamp.
    if (window) window->raise();
    if (window) window->activateWindow();
    if (TEntry* still = Lookup(target)) still->stamp = NowStamp();
    return true;
}

} // namespace instance_bus
